/*
 * Takes the --lang option out of the command line and remembers it in a function-local static for
 * the set-up program. It also picks the run's language from that option or from the locale
 * variables. LanguageOption returns empty until SetLanguageOption has been called.
 */
#include "platform/core/Language.h"

#include "platform/core/Error.h"

namespace lumivo::platform {
namespace {

// "en_US.UTF-8" -> "en", "cs_CZ@euro" -> "cs", "C.UTF-8" -> "c".
QString LanguageOf(const QString& locale)
{
    // Only the leading letters are kept, so an empty locale, or one that starts with a non-letter,
    // gives an empty code.
    qsizetype end = 0;
    while (end < locale.size() && locale[end].isLetter())
        ++end;
    return locale.left(end).toLower();
}

QString& ChosenOption()
{
    static QString option;
    return option;
}

} // namespace

QString CheckedLanguageCode(const QString& code)
{
    if (code != QLatin1String("cs") && code != QLatin1String("en"))
        throw Error(QStringLiteral("Neznámý jazyk: %1 (možnosti: cs, en)").arg(code));
    return code;
}

QString TakeLanguageOption(QStringList& args)
{
    QString option;
    QStringList rest;
    // Each occurrence is checked and removed, and each later one overwrites option, so the last
    // counts; all other arguments keep their order.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString value;
        if (arg == QLatin1String("--lang")) {
            if (i + 1 >= args.size())
                throw Error(QStringLiteral("Volba --lang vyžaduje hodnotu cs nebo en."));
            value = args[++i];
        } else if (arg.startsWith(QLatin1String("--lang="))) {
            // Seven is the length of "--lang="; "--lang=" with nothing after it gives an empty
            // value, which CheckedLanguageCode refuses.
            value = arg.mid(7);
        } else {
            rest << arg;
            continue;
        }
        option = CheckedLanguageCode(value);
    }
    args = rest;
    return option;
}

TLocaleEnvironment TLocaleEnvironment::Current()
{
    return {qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
            qEnvironmentVariable("LANG")};
}

TLanguage ChooseLanguage(const QString& option, const TLocaleEnvironment& environment)
{
    auto known = [](const QString& code, TLanguage& language) {
        if (code == QLatin1String("cs"))
            language = TLanguage::Czech;
        else if (code == QLatin1String("en"))
            language = TLanguage::English;
        else
            return false;
        return true;
    };
    TLanguage language = TLanguage::Czech;
    // An empty or unknown option falls through to the environment.
    if (known(option, language))
        return language;
    for (const QString& entry : environment.Language.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (known(LanguageOf(entry), language))
            return language;
    }
    // Unlike the LANGUAGE entries, the first non-empty variable here decides even when it names
    // another language: LC_ALL "de_DE" gives Czech without reading LANG.
    for (const QString* locale : {&environment.LcAll, &environment.LcMessages, &environment.Lang}) {
        if (!locale->isEmpty())
            return LanguageOf(*locale) == QLatin1String("en") ? TLanguage::English : TLanguage::Czech;
    }
    return TLanguage::Czech;
}

QString LanguageCode(TLanguage language)
{
    return language == TLanguage::English ? QStringLiteral("en") : QStringLiteral("cs");
}

void SetLanguageOption(const QString& option) { ChosenOption() = option; }

QString LanguageOption() { return ChosenOption(); }

} // namespace lumivo::platform
