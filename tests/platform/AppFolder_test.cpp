// Where settings live: LUMIVO_HOME first, then the user's configuration folder for an installed program, else
// the executable's own folder.
#include "platform/core/AppFolder.h"

#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumivo::platform {
namespace {

TEST(AppFolder, SettingsFolderFollowsTheLayoutAndTheEnvironment)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString r = root.path();
    // An installed prefix, a build folder, a lone "bin", a share/lumivo beside a folder not named bin, and a
    // share/lumivo that is a file rather than a folder.
    for (const char* folder : {"usr/bin", "usr/share/lumivo", "build/bin", "lone/bin", "odd/libexec",
                               "odd/share/lumivo", "flat/bin", "flat/share"})
        ASSERT_TRUE(QDir().mkpath(r + '/' + folder));
    QFile marker(r + "/flat/share/lumivo");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    struct TCase {
        const char* Where;
        QString Program;
        TFolderEnvironment Environment;
        QString Expected;
    };
    const QString home = r + "/home/u";
    const TCase cases[] = {
        {"build folder", r + "/build/bin", {"", "/x/cfg", home}, r + "/build/bin"},
        {"build folder with LUMIVO_HOME", r + "/build/bin", {"/data/lh/", "/x/cfg", home}, "/data/lh"},
        {"installed", r + "/usr/bin", {"", "/x/cfg", home}, "/x/cfg/lumivo"},
        {"installed, folder given with a trailing slash", r + "/usr/bin/", {"", "/x/cfg/", home}, "/x/cfg/lumivo"},
        {"installed without XDG_CONFIG_HOME", r + "/usr/bin", {"", "", home}, home + "/.config/lumivo"},
        {"installed with a relative XDG_CONFIG_HOME", r + "/usr/bin", {"", "cfg", home}, home + "/.config/lumivo"},
        {"installed with LUMIVO_HOME", r + "/usr/bin", {"/data/lh", "/x/cfg", home}, "/data/lh"},
        {"a bin folder without share/lumivo", r + "/lone/bin", {"", "/x/cfg", home}, r + "/lone/bin"},
        {"share/lumivo beside a folder not named bin", r + "/odd/libexec", {"", "/x/cfg", home}, r + "/odd/libexec"},
        {"share/lumivo that is a file", r + "/flat/bin", {"", "/x/cfg", home}, r + "/flat/bin"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Where);
        EXPECT_EQ(SettingsFolderFor(c.Program, c.Environment), c.Expected);
    }
    EXPECT_TRUE(IsInstalledProgramFolder(r + "/usr/bin"));
    EXPECT_FALSE(IsInstalledProgramFolder(r + "/build/bin"));
}

TEST(AppFolder, LumivoHomeHoldsSettingsAndItsOwnSetUpProgram)
{
    test::TTempHome home;
    EXPECT_EQ(AppFolder(), QDir::cleanPath(home.path()));
    EXPECT_EQ(AppFile("config.xml"), QDir::cleanPath(home.path()) + "/config.xml");
    // Without a set-up program of its own the home leaves it to the one beside the executable.
    EXPECT_EQ(SetupWizardPath(), ProgramFolder() + "/SetupWizard");
    home.write("SetupWizard", "#!/bin/sh\n");
    EXPECT_EQ(SetupWizardPath(), QDir::cleanPath(home.path()) + "/SetupWizard");
}

// New pictures go to the user's pictures folder however the program runs; LUMIVO_HOME moves the settings only.
TEST(AppFolder, DefaultPicturesFolderIsLumivoInTheUsersPicturesFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString config = root.path() + "/config";
    const QString pictures = root.path() + "/Obrázky";
    ASSERT_TRUE(QDir().mkpath(config));
    QFile dirs(config + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\n");
    dirs.close();
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray previousHome = qgetenv("LUMIVO_HOME");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());

    ASSERT_FALSE(IsInstalledProgramFolder(ProgramFolder())) << "the tests run from the build folder";
    qunsetenv("LUMIVO_HOME");
    EXPECT_EQ(DefaultPicturesFolder(), pictures + "/Lumivo") << "a run from the build folder";
    {
        test::TTempHome home;
        EXPECT_EQ(DefaultPicturesFolder(), pictures + "/Lumivo") << "with LUMIVO_HOME";
        EXPECT_EQ(AppFolder(), QDir::cleanPath(home.path()));
    }
    qputenv("XDG_CONFIG_HOME", previousConfig);
    qputenv("LUMIVO_HOME", previousHome);
}

} // namespace
} // namespace lumivo::platform
