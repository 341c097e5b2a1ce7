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

TEST(AppFolder, LumivoHomeHoldsSettingsPicturesAndItsOwnSetUpProgram)
{
    test::TTempHome home;
    EXPECT_EQ(AppFolder(), QDir::cleanPath(home.path()));
    EXPECT_EQ(AppFile("config.xml"), QDir::cleanPath(home.path()) + "/config.xml");
    EXPECT_EQ(DefaultPicturesFolder(), QDir::cleanPath(home.path()) + "/Images");
    // Without a set-up program of its own the home leaves it to the one beside the executable.
    EXPECT_EQ(SetupWizardPath(), ProgramFolder() + "/SetupWizard");
    home.write("SetupWizard", "#!/bin/sh\n");
    EXPECT_EQ(SetupWizardPath(), QDir::cleanPath(home.path()) + "/SetupWizard");
}

} // namespace
} // namespace lumivo::platform
