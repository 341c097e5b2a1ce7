/*
 * Exercises three things: the auto-save flag stored in lumivo.ini, the per-run switch that turns
 * auto-save on without writing it, and the folder each file dialog remembers. Every test builds a
 * TTempHome first, so ProgramSettingsFile resolves into a temporary home that starts without a
 * settings file. The flag is checked through WriteAutoSave and ReadAutoSave, including a write
 * that fails and a file that cannot be parsed. The folder is checked through
 * RememberFileDialogFolder and FileDialogFolder.
 */
#include "platform/core/ProgramSettings.h"

#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace lumivo::platform {
namespace {

TEST(ProgramSettings, AutoSaveIsOffUntilWrittenAndSurvivesReopening)
{
    test::TTempHome home;
    EXPECT_EQ(ProgramSettingsFile(), home.file(QStringLiteral("lumivo.ini")));
    // With no file yet, the flag reads as off.
    EXPECT_FALSE(ReadAutoSave());
    ASSERT_TRUE(WriteAutoSave(true));
    EXPECT_TRUE(ReadAutoSave());
    // The flag is stored under a [Capture] section of the file.
    EXPECT_TRUE(home.read(QStringLiteral("lumivo.ini")).contains("[Capture]"));
    ASSERT_TRUE(WriteAutoSave(false));
    EXPECT_FALSE(ReadAutoSave());
}

TEST(ProgramSettings, OtherKeysOfTheFileSurviveAnAutoSaveWrite)
{
    test::TTempHome home;
    // Content written before the auto-save write must still be there after it.
    home.write(QStringLiteral("lumivo.ini"), "[MainWindow]\nMaximized=true\n");
    ASSERT_TRUE(WriteAutoSave(true));
    const auto settings = OpenProgramSettings();
    EXPECT_TRUE(settings->value(QStringLiteral("MainWindow/Maximized")).toBool());
    EXPECT_TRUE(settings->value(QStringLiteral("Capture/AutoSave")).toBool());
}

TEST(ProgramSettings, AFileThatCannotBeWrittenReportsFailureAndKeepsTheDefault)
{
    test::TTempHome home;
    // A folder in the file's place cannot be written, not even by root.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("lumivo.ini")));
    // The failure is reported through the return value, not an exception, and the read that
    // follows still gives the default.
    EXPECT_FALSE(WriteAutoSave(true));
    EXPECT_FALSE(ReadAutoSave());
}

TEST(ProgramSettings, AGarbledFileReadsAsTheDefault)
{
    test::TTempHome home;
    // The 26 bytes hold a NUL, a byte that is not valid UTF-8, an unclosed section header and a
    // value that is not a boolean.
    home.write(QStringLiteral("lumivo.ini"), QByteArray("\x00\xff[Capture\nAutoSave=maybe\n", 26));
    EXPECT_FALSE(ReadAutoSave());
}

TEST(ProgramSettings, TheRunSwitchTurnsAutoSaveOnWithoutStoringIt)
{
    test::TTempHome home;
    EXPECT_FALSE(AutoSaveOn());
    // AutoSaveOn is on when either the run switch or the stored value is on; the switch must not
    // create the file, as the next lines check.
    SetAutoSaveForRun(true);
    EXPECT_TRUE(AutoSaveOn());
    EXPECT_FALSE(ReadAutoSave());
    EXPECT_FALSE(QFile::exists(ProgramSettingsFile()));
    SetAutoSaveForRun(false);
    // With the switch off again, the stored value alone turns it on.
    ASSERT_TRUE(WriteAutoSave(true));
    EXPECT_TRUE(AutoSaveOn());
}

TEST(ProgramSettings, AFileDialogStartsWhereAFileWasLastChosenWhileThatStillFits)
{
    test::TTempHome home;
    const QString saves = home.file(QStringLiteral("saves"));
    const QString elsewhere = home.file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(saves));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // With nothing remembered, the save folder passed in is returned as it is.
    EXPECT_EQ(FileDialogFolder(TFileDialogKind::Open, saves), saves) << "nothing chosen yet";

    // The third argument is the save folder in force when the choice is made. Later lookups offer
    // the chosen folder only while they pass that same save folder, with or without a trailing
    // slash, and the trailing slash on the chosen folder does not come back.
    ASSERT_TRUE(RememberFileDialogFolder(TFileDialogKind::Open, elsewhere + QStringLiteral("/"), saves));
    EXPECT_EQ(FileDialogFolder(TFileDialogKind::Open, saves), elsewhere);
    EXPECT_EQ(FileDialogFolder(TFileDialogKind::Save, saves), saves) << "each dialog keeps its own folder";
    EXPECT_EQ(FileDialogFolder(TFileDialogKind::Open, saves + QStringLiteral("/")), elsewhere);

    const QString moved = home.file(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().mkpath(moved));
    EXPECT_EQ(FileDialogFolder(TFileDialogKind::Open, moved), moved) << "a save folder changed since wins";

    ASSERT_TRUE(QDir(elsewhere).removeRecursively());
    // Once the remembered folder is deleted, the lookup falls back to the save folder.
    EXPECT_EQ(FileDialogFolder(TFileDialogKind::Open, saves), saves) << "a folder gone since is not offered";

    // A relative folder in a hand-edited file would depend on the working folder: it is not offered either.
    ASSERT_TRUE(RememberFileDialogFolder(TFileDialogKind::Save, QStringLiteral("saves"), saves));
    const QString previous = QDir::currentPath();
    // The working folder is set so that "saves" would resolve to a real folder, yet the relative
    // entry is still not offered.
    QDir::setCurrent(home.path());
    EXPECT_EQ(FileDialogFolder(TFileDialogKind::Save, saves), saves);
    QDir::setCurrent(previous);
}

} // namespace
} // namespace lumivo::platform
