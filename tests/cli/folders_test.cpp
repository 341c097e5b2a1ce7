// lumivo-cli folders, run from the build folder and from a copy laid out as an installed program.
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace lumivo {
namespace {

// Runs "PROGRAM folders" with the given environment changes (an empty value removes the variable) and returns
// the printed name -> path lines.
std::map<QString, QString> RunFolders(const QString& program, const std::map<QString, QString>& changes)
{
    QProcess process;
    // Starting from the runner's whole environment means only the listed variables differ; an
    // empty value removes the variable instead of setting it, so {"LUMIVO_HOME", ""} runs the
    // program as if LUMIVO_HOME were never set.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : changes) {
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    process.setProcessEnvironment(environment);
    process.start(program, {"folders"});
    // These are EXPECT rather than ASSERT checks, so a slow or failing run is reported and the
    // function still returns whatever was printed.
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::map<QString, QString> folders;
    // Each line is split at its first tab: the name is before it, and everything after it is the
    // path, further tabs included; a repeated name keeps its last line.
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        folders[line.section('\t', 0, 0)] = line.section('\t', 1);
    return folders;
}

TEST(CliFolders, BuildFolderRunKeepsEverythingBesideTheExecutable)
{
    const QString program = QStringLiteral(LUMIVO_CLI_PATH);
    // canonicalPath resolves symbolic links, so the expected folder is the executable's real
    // folder rather than a linked path to it.
    const QString folder = QFileInfo(program).canonicalPath();
    // With LUMIVO_HOME removed, a run from the build folder must keep settings and the setup
    // folder beside the executable.
    auto folders = RunFolders(program, {{"LUMIVO_HOME", ""}});
    EXPECT_EQ(folders["settings"], folder);
    EXPECT_EQ(folders["setup"], folder + "/SetupWizard");
    EXPECT_EQ(folders["pictures"], test::DefaultPictures()) << "the user's, not beside the executable";

    test::TTempHome home;
    folders = RunFolders(program, {{"LUMIVO_HOME", home.path()}});
    // cleanPath normalises the expected value, so a redundant separator in the temporary path
    // cannot make an equal folder compare unequal.
    EXPECT_EQ(folders["settings"], QDir::cleanPath(home.path()));
    EXPECT_EQ(folders["pictures"], test::DefaultPictures()) << "LUMIVO_HOME moves the settings only";
}

TEST(CliFolders, InstalledProgramKeepsSettingsInTheUsersConfigurationFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The prefix/bin and prefix/share/lumivo folders, with the built executable copied into bin,
    // make the copy run from an installed-style tree.
    const QString prefix = root.path() + "/usr";
    ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));
    ASSERT_TRUE(QDir().mkpath(prefix + "/share/lumivo"));
    const QString program = prefix + "/bin/lumivo-cli";
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMIVO_CLI_PATH), program));
    const QString config = root.path() + "/config";
    // The picture folder name has non-ASCII letters and is written into user-dirs.dirs as UTF-8.
    const QString pictures = root.path() + "/Obrázky";
    ASSERT_TRUE(QDir().mkpath(config));
    QFile dirs(config + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_PICTURES_DIR=\"" + pictures.toUtf8() + "\"\n");
    dirs.close();

    // XDG_CONFIG_HOME points at the temporary folder, so the program reads that user-dirs.dirs and
    // creates its settings folder there, not in the real user's configuration.
    auto folders = RunFolders(program, {{"LUMIVO_HOME", ""}, {"XDG_CONFIG_HOME", config}});
    EXPECT_EQ(folders["settings"], config + "/lumivo");
    EXPECT_EQ(folders["setup"], QFileInfo(program).canonicalPath() + "/SetupWizard");
    EXPECT_EQ(folders["pictures"], pictures + "/Lumivo");
    // Made on first use, for the user alone.
    const QFileInfo made(config + "/lumivo");
    EXPECT_TRUE(made.isDir());
    // Masking out the group and other read and write bits must leave nothing, so only the owner
    // can read or write the created folder.
    EXPECT_EQ(made.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                    QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // LUMIVO_HOME still wins over the installed layout.
    test::TTempHome home;
    // XDG_CONFIG_HOME stays set, so LUMIVO_HOME is the only difference from the run above.
    folders = RunFolders(program, {{"LUMIVO_HOME", home.path()}, {"XDG_CONFIG_HOME", config}});
    EXPECT_EQ(folders["settings"], QDir::cleanPath(home.path()));
}

} // namespace
} // namespace lumivo
