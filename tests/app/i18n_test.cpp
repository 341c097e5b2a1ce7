// The English second language: the windows' Czech texts come out in English once the program's own
// translation is installed, and in Czech again without it.
#include "app/ui/uAbout.h"
#include "app/ui/uStartup.h"
#include "config/ui/uSetup.h"
#include "formats/ui/uCompress.h"
#include "imaging/ui/uAdjust.h"
#include "imaging/ui/uResize.h"
#include "platform/core/ProgramMessage.h"
#include "platform/ui/uAuxUtils.h"
#include "printing/ui/uPrintSetup.h"
#include "tools/ui/uSetupWizard.h"
#include "workspace/ui/uInfo.h"
#include "workspace/ui/uMain.h"

#include "tests/support/TempHome.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lumivo::app {
namespace {

// One text to compare. Where is the key ReadWindowTexts stores the text under; Czech and English
// are the UTF-8 texts expected without and with the English translation.
struct TTextCase {
    const char* Where;
    const char* Czech;
    const char* English;
};

// Every Where here must be a key that ReadWindowTexts fills, otherwise ExpectTexts stops at its
// ASSERT_NE for that row.
const TTextCase kCases[] = {
    {"main window title", "Lumivo - Úprava a ukládání obrázku", "Lumivo - Image Editing and Saving"},
    {"acFileOpen caption", "&Otevřít", "&Open"},
    {"acFileOpen hint", "Otevřít obrázek", "Open image"},
    {"acEditRotate90 hint", "Otočit doleva o 90°", "Rotate counter-clockwise"},
    {"first menu", "&Soubor", "&File"},
    {"help menu", "&Nápověda", "&Help"},
    {"about command", "O programu...", "About..."},
    {"preview label", "Náhled", "Preview"},
    {"about box caption", "O programu:", "About"},
    {"about box version", "Verze: 1.0", "Version: 1.0"},
    {"information caption", "Informace", "Information"},
    {"information first tab", "Obrázek", "Image"},
    {"metadata first column", "Položka", "Tag"},
    {"resize caption", "Velikost obrázku", "Resize"},
    {"adjust caption", "Upravit", "Adjust"},
    {"compress cancel button", "&Storno", "&Cancel"},
    {"settings caption", "Nastavení", "Settings"},
    {"settings folder note", "Provedená nastavení se projeví až při dalším spuštění programu.",
     "Changes will take affect at next start of the program."},
    {"settings wizard button", "Průvodce", "Wizard"},
    {"print setup caption", "Nastavení tisku", "Print setup"},
    {"print setup proportions", "Zachovat proporce", "Constrain proportions"},
    {"print setup landscape", "na šířku", "Landscape"},
    {"set-up wizard caption", "Lumivo - průvodce nastavením", "Lumivo - Setup Wizard"},
    {"set-up wizard next button", "&Další >", "&Next >"},
};

// Builds each window afresh, as start-up does, and reads the texts the table names.
std::map<std::string, QString> ReadWindowTexts()
{
    std::map<std::string, QString> texts;
    // Built with NoCamera so no camera is looked for. Because every window is made inside this
    // call, its texts come from whichever translation is installed at that moment.
    workspace::TfrmTwain main{workspace::TStartRequest{.NoCamera = true}};
    texts["main window title"] = main.windowTitle();
    texts["acFileOpen caption"] = main.acFileOpen->text();
    texts["acFileOpen hint"] = main.acFileOpen->toolTip();
    texts["acEditRotate90 hint"] = main.acEditRotate90->statusTip();
    // The first and last menu-bar actions are read as the File and Help menus, so these rows
    // depend on the menu order.
    const QList<QAction*> menus = main.menuBar()->actions();
    texts["first menu"] = menus.first()->text();
    texts["help menu"] = menus.last()->text();
    texts["about command"] = main.Oproduktu1->text();
    texts["preview label"] = main.Label8->text();

    TfrmAbout about;
    texts["about box caption"] = about.windowTitle();
    texts["about box version"] = about.Label2->text();

    workspace::TfrmInfo info;
    texts["information caption"] = info.windowTitle();
    texts["information first tab"] = info.pcInfo->tabText(0);
    texts["metadata first column"] = info.lvExif->headerItem()->text(0);

    imaging::TfrmResize resize;
    texts["resize caption"] = resize.windowTitle();
    imaging::TfrmAdjust adjust;
    texts["adjust caption"] = adjust.windowTitle();
    formats::TfrmCompress compress;
    texts["compress cancel button"] = compress.Button2->text();
    printing::TfrmPrintSetup printSetup;
    texts["print setup caption"] = printSetup.windowTitle();
    texts["print setup proportions"] = printSetup.lblAspectRatio->text();
    texts["print setup landscape"] = printSetup.rbLanscape->text();

    config::TfrmSetup setup;
    texts["settings caption"] = setup.windowTitle();
    texts["settings folder note"] = setup.lblFolderNote->text();
    texts["settings wizard button"] = setup.btnWizard->text();

    tools::TfrmSetupWizard wizard(false);
    texts["set-up wizard caption"] = wizard.windowTitle();
    texts["set-up wizard next button"] = wizard.buttonText(QWizard::NextButton);
    return texts;
}

void ExpectTexts(bool english)
{
    // All texts are read once per call, then each row of kCases is looked up in the map.
    const std::map<std::string, QString> texts = ReadWindowTexts();
    for (const TTextCase& c : kCases) {
        SCOPED_TRACE(c.Where);
        const auto found = texts.find(c.Where);
        // A key missing from the map ends the test here rather than dereferencing end().
        ASSERT_NE(found, texts.end());
        // fromUtf8 because the table holds UTF-8 literals with Czech diacritics and symbols such
        // as the degree sign.
        EXPECT_EQ(found->second, QString::fromUtf8(english ? c.English : c.Czech));
    }
}

// Leaves the program Czech for the tests that follow, whatever a test did.
class I18n : public ::testing::Test {
protected:
    // Runs after every test of this fixture, including one stopped early by an ASSERT, so a failed
    // test cannot leave English behind.
    void TearDown() override { platform::InstallLanguage(platform::TLanguage::Czech); }
};

TEST_F(I18n, WindowsAreCzechWithoutTheTranslation) { ExpectTexts(false); }

TEST_F(I18n, WindowsAreEnglishWithTheTranslationAndCzechAgainWithoutIt)
{
    // InstallTranslation reports success for en; windows built after it must show the English
    // column.
    ASSERT_TRUE(platform::InstallTranslation(QStringLiteral("en")));
    ExpectTexts(true);
    // Installing again replaces the first translator rather than stacking a second one.
    ASSERT_TRUE(platform::InstallTranslation(QStringLiteral("en")));
    // After RemoveTranslation, windows built afresh show the Czech texts again.
    platform::RemoveTranslation();
    ExpectTexts(false);
}

TEST_F(I18n, UnknownLanguageIsRefusedAndChangesNothing)
{
    // Only en is accepted here. The empty name, cs (the language the windows are already written
    // in) and upper-case EN are all refused, and the windows stay Czech afterwards.
    for (const char* language : {"de", "", "cs", "EN"}) {
        SCOPED_TRACE(language);
        EXPECT_FALSE(platform::InstallTranslation(QString::fromLatin1(language)));
    }
    ExpectTexts(false);
}

// Sets the locale variables for one start and puts the previous values back.
class TLocaleVariables {
public:
    // For each of the four locale variables, the current value and whether it was set at all are
    // saved. The variable is then set from values or unset, so a variable a case does not name
    // cannot leak in from the test's own environment.
    explicit TLocaleVariables(const std::map<const char*, const char*>& values)
    {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            m_saved[name] = qgetenv(name);
            // Kept apart from the value because qgetenv reads an empty value and an unset variable
            // the same way.
            m_had[name] = qEnvironmentVariableIsSet(name);
            const auto found = values.find(name);
            if (found != values.end())
                qputenv(name, found->second);
            else
                qunsetenv(name);
        }
    }
    // Puts each variable back: those that were set get their old value, and those that were unset
    // are unset again.
    ~TLocaleVariables()
    {
        for (const auto& [name, value] : m_saved) {
            if (m_had[name])
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

private:
    std::map<const char*, QByteArray> m_saved;
    std::map<const char*, bool> m_had;
};

TEST_F(I18n, StartUpTakesTheLanguageFromTheCommandLineOrTheLocale)
{
    struct TCase {
        const char* Where;
        std::map<const char*, const char*> Variables;
        QStringList Args;
        bool English;
    };
    // LANGUAGE's first entry (en_GB) outranks a Czech LANG, and --lang in either form outranks the
    // locale. With no locale variables at all, the result is Czech.
    const TCase cases[] = {
        {"English LANG", {{"LANG", "en_US.UTF-8"}}, {}, true},
        {"Czech LANG", {{"LANG", "cs_CZ.UTF-8"}}, {}, false},
        {"no locale at all", {}, {}, false},
        {"English first in LANGUAGE", {{"LANGUAGE", "en_GB:cs"}, {"LANG", "cs_CZ.UTF-8"}}, {}, true},
        {"--lang cs over an English locale", {{"LANG", "en_US.UTF-8"}}, {"--lang", "cs"}, false},
        {"--lang=en over a Czech locale", {{"LANG", "cs_CZ.UTF-8"}}, {"--lang=en"}, true},
    };
    // A config.ini with a camera type gives start-up a configuration, so it runs the program
    // instead of handing over to the set-up program.
    test::TTempHome home;
    home.write(QStringLiteral("config.ini"), "[Lumivo]\r\nCameraType=0\r\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Where);
        // Lives until the end of the loop body, so the variables stay set through LumivoMain and
        // are restored before the next case.
        TLocaleVariables locale(c.Variables);
        QStringList menus;
        QString cancel;
        QLocale::Language numbers = QLocale::AnyLanguage;
        TStartupHooks hooks;
        // LumivoMain returns after OnRunning instead of entering the event loop, so each case ends
        // on its own.
        hooks.RunMessageLoop = false;
        hooks.OnRunning = [&](const TProgramWindows& run) {
            for (QAction* a : run.frmTwain->menuBar()->actions())
                menus << a->text();
            // Qt's own standard buttons follow the same choice.
            QDialogButtonBox box(QDialogButtonBox::Cancel);
            // A Qt standard button is made after start-up chose the language, so its text shows
            // whether Qt's own translations followed that choice.
            cancel = box.button(QDialogButtonBox::Cancel)->text();
            // A default-constructed QLocale is the default locale, so this checks that start-up
            // set it too, not only the window texts.
            numbers = QLocale().language();
        };
        // -NOCAMERA is always put first, then the case's own arguments.
        EXPECT_EQ(LumivoMain(QStringList{QStringLiteral("-NOCAMERA")} + c.Args, hooks), 0);
        EXPECT_EQ(menus, c.English ? QStringList({"&File", "&Edit", "&View", "&Help"})
                                   : QStringList({"&Soubor", "&Upravit", "&Zobrazit", "&Nápověda"}));
        // remove strips any mnemonic ampersand before comparing.
        EXPECT_EQ(cancel.remove('&'), c.English ? "Cancel" : "Zrušit");
        EXPECT_EQ(numbers, c.English ? QLocale::English : QLocale::Czech);
    }
}

TEST_F(I18n, LanguageGivenOnTheCommandLineIsHandedToTheSetUpProgram)
{
    // No configuration: the set-up program takes over, and records how it was started.
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given);
        // A fresh home each pass, with no configuration file, so start-up hands over to the set-up
        // program.
        test::TTempHome home;
        const QString record = home.file(QStringLiteral("wizard-args"));
        // The script writes its argument count and arguments to a .tmp file and then renames it,
        // so the record only appears once it is complete.
        const QString wizard = home.write(
            QStringLiteral("SetupWizard"),
            QStringLiteral("#!/bin/sh\necho \"$#:$*\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(record).toUtf8());
        // Owner read, write and execute, so the script can be started as a program.
        QFile::setPermissions(wizard, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        TStartOutcome outcome{};
        EXPECT_EQ(LumivoMain(given ? QStringList{"--lang", "en"} : QStringList{}, {}, &outcome), 0);
        EXPECT_EQ(outcome, TStartOutcome::HandedToWizard);
        // Polls at most 1000 times 10 ms, about ten seconds, because the set-up program may still
        // be running when LumivoMain returns.
        for (int i = 0; i < 1000 && !QFileInfo::exists(record); ++i)
            QThread::msleep(10);
        // "2:--lang en" means two arguments were passed on. Without the option, the record is "0:"
        // with nothing after the colon.
        EXPECT_EQ(home.read(QStringLiteral("wizard-args")), given ? QByteArray("2:--lang en\n") : QByteArray("0:\n"));
    }
}

TEST_F(I18n, UnknownLanguageOptionIsABadArgument)
{
    test::TTempHome home;
    // A configuration exists, so only the bad --lang value can stop the start.
    home.write(QStringLiteral("config.ini"), "[Lumivo]\r\nCameraType=0\r\n");
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    int windowsMade = 0;
    TStartupHooks hooks;
    hooks.OnWindowMade = [&](QWidget&) { ++windowsMade; };
    TStartOutcome outcome{};
    // Exit code 2 marks a bad command line. The check comes before any window is made, so
    // OnWindowMade never fires.
    EXPECT_EQ(LumivoMain({QStringLiteral("--lang"), QStringLiteral("de")}, hooks, &outcome), 2);
    EXPECT_EQ(outcome, TStartOutcome::BadArguments);
    EXPECT_EQ(windowsMade, 0);
    // Exactly one message, whose text begins with the parser's reason.
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_TRUE(rec.Messages[0].Text.startsWith(QStringLiteral("Neznámý jazyk: de"))) << rec.Messages[0].Text.toStdString();
}

} // namespace
} // namespace lumivo::app
