// Which language a run takes: the command line first, then the locale variables, Czech otherwise.
#include "platform/core/Language.h"

#include "platform/core/Error.h"

#include <gtest/gtest.h>

namespace lumivo::platform {
namespace {

TEST(Language, OptionIsTakenOutOfTheArgumentsAndChecked)
{
    struct TCase {
        QStringList Args;
        QString Option;
        QStringList Rest;
    };
    // The option comes either as two arguments or as --lang=value. It is removed from the list
    // while the other arguments keep their order, and when given twice the last one wins.
    const TCase cases[] = {
        {{"-NOCAMERA", "pic.jpg"}, "", {"-NOCAMERA", "pic.jpg"}},
        {{"--lang", "en", "pic.jpg"}, "en", {"pic.jpg"}},
        {{"-NOCAMERA", "--lang=cs"}, "cs", {"-NOCAMERA"}},
        {{"--lang", "cs", "--lang", "en"}, "en", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        QStringList args = c.Args;
        EXPECT_EQ(TakeLanguageOption(args), c.Option);
        EXPECT_EQ(args, c.Rest);
    }
    // A missing value, a language the program doesn't carry, an uppercase code and an empty value
    // each throw Error.
    for (const QStringList& bad : {QStringList{"--lang"}, QStringList{"--lang", "de"}, QStringList{"--lang=EN"},
                                   QStringList{"--lang="}}) {
        SCOPED_TRACE(bad.join(' ').toStdString());
        QStringList args = bad;
        EXPECT_THROW(TakeLanguageOption(args), Error);
    }
}

TEST(Language, ChoiceFollowsOptionThenLanguageListThenLocale)
{
    struct TCase {
        const char* Where;
        QString Option;
        TLocaleEnvironment Environment; // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        TLanguage Expected;
    };
    // The option comes first, then the first carried entry of LANGUAGE, then the locale variables,
    // with LC_ALL and LC_MESSAGES over LANG, and Czech when nothing names a carried language.
    // "de:sk:cs:en" gives Czech because cs is its first carried entry. "de:fr" carries none, so
    // LANG decides and gives English. A C or German locale falls to Czech.
    const TCase cases[] = {
        {"nothing set", "", {}, TLanguage::Czech},
        {"English LANG", "", {"", "", "", "en_US.UTF-8"}, TLanguage::English},
        {"Czech LANG", "", {"", "", "", "cs_CZ.UTF-8"}, TLanguage::Czech},
        {"plain en", "", {"", "", "", "en"}, TLanguage::English},
        {"C locale", "", {"", "", "", "C.UTF-8"}, TLanguage::Czech},
        {"a language the program does not carry", "", {"", "", "", "de_DE.UTF-8"}, TLanguage::Czech},
        {"LC_ALL over LANG", "", {"", "cs_CZ.UTF-8", "", "en_US.UTF-8"}, TLanguage::Czech},
        {"LC_MESSAGES over LANG", "", {"", "", "en_GB.UTF-8", "cs_CZ.UTF-8"}, TLanguage::English},
        {"LANGUAGE over the locale", "", {"en_GB:cs", "", "", "cs_CZ.UTF-8"}, TLanguage::English},
        {"LANGUAGE alone", "", {"en", "", "", ""}, TLanguage::English},
        {"first carried entry of LANGUAGE", "", {"de:sk:cs:en", "", "", "en_US.UTF-8"}, TLanguage::Czech},
        {"LANGUAGE without a carried entry", "", {"de:fr", "", "", "en_US.UTF-8"}, TLanguage::English},
        {"option over everything", "cs", {"en", "en_US.UTF-8", "", "en_US.UTF-8"}, TLanguage::Czech},
        {"English option", "en", {"cs", "", "", "cs_CZ.UTF-8"}, TLanguage::English},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Where);
        // The environment is passed in as a value, so the cases run without touching the process's
        // real locale variables.
        EXPECT_EQ(ChooseLanguage(c.Option, c.Environment), c.Expected);
    }
}

} // namespace
} // namespace lumivo::platform
