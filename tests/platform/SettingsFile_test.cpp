/*
 * Checks that ReadSettingsFile reads regular files, whether named directly or through a link, and
 * reports a missing file as no data. Pipes, devices, folders, dangling links and link loops are
 * refused with an Error that names the path, and the size limit counts the bytes actually read.
 * Each read runs through RunInChild with a one-second limit, so a read that blocks shows up as an
 * unfinished child instead of a hung test. The second test turns lumivo.ini and RegistryFile into
 * a pipe or a link to /dev/zero. It then checks that reads of settings and registry give defaults,
 * and that writes to the pipe fail without replacing it.
 */
#include "platform/core/SettingsFile.h"

#include "platform/core/Error.h"
#include "platform/core/ProgramSettings.h"
#include "platform/core/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace lumivo::platform {
namespace {

using namespace std::chrono_literals;

bool IsFifo(const QString& path)
{
    struct stat st {};
    // lstat looks at the name itself without following links, so this tells whether the name is
    // still a pipe.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Fails the current test if the pipe cannot be made; 0600 gives access to the owner only.
void MakeFifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }

void MakeLink(const QString& target, const QString& link)
{
    // An ASSERT inside a helper returns only from the helper, so the calling test carries on after
    // a failure here.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// What ReadSettingsFile makes of each kind of name: run in a child so that a read which waits or never ends
// fails within a second instead of holding the test.
TEST(SettingsFile, OnlyRegularFilesAreReadAndOthersAreRefusedAtOnce)
{
    test::TTempHome home;
    home.write(QStringLiteral("plain.ini"), "[A]\nx=1\n");
    MakeFifo(home.file(QStringLiteral("fifo.ini")));
    MakeLink(QStringLiteral("/dev/zero"), home.file(QStringLiteral("zero.ini")));
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("folder.ini")));
    // gone.ini is never created, so dangling.ini points at nothing.
    MakeLink(home.file(QStringLiteral("gone.ini")), home.file(QStringLiteral("dangling.ini")));
    // loop1.ini and loop2.ini point at each other, so following either one never reaches a file.
    MakeLink(home.file(QStringLiteral("loop2.ini")), home.file(QStringLiteral("loop1.ini")));
    MakeLink(home.file(QStringLiteral("loop1.ini")), home.file(QStringLiteral("loop2.ini")));
    MakeLink(home.file(QStringLiteral("plain.ini")), home.file(QStringLiteral("link.ini")));

    struct Case {
        const char* name;
        QString path;
        qint64 limit;
        const char* error; // nullptr: read; "": missing
    };
    const Case cases[] = {
        {"a regular file", home.file(QStringLiteral("plain.ini")), kMaxSettingsFileSize, nullptr},
        {"a link to a regular file", home.file(QStringLiteral("link.ini")), kMaxSettingsFileSize, nullptr},
        {"nothing there", home.file(QStringLiteral("none.ini")), kMaxSettingsFileSize, ""},
        {"a pipe", home.file(QStringLiteral("fifo.ini")), kMaxSettingsFileSize, "není to obyčejný soubor"},
        {"a link to /dev/zero", home.file(QStringLiteral("zero.ini")), kMaxSettingsFileSize, "není to obyčejný soubor"},
        {"a folder", home.file(QStringLiteral("folder.ini")), kMaxSettingsFileSize, "není to obyčejný soubor"},
        {"a link to nothing", home.file(QStringLiteral("dangling.ini")), kMaxSettingsFileSize, "neexistuje"},
        {"links in a circle", home.file(QStringLiteral("loop1.ini")), kMaxSettingsFileSize, "v kruhu"},
        // The kernel reports size 0 for it: the limit must count what is read.
        {"a file larger than it says", QStringLiteral("/proc/self/maps"), 16, "příliš velký"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The child's exit code gives the outcome. 0 means it matched the case, and 1 means wrong
        // data from a file that should be read. 2 means data from a missing name, or no error
        // where one was expected. 3 means an Error where none was expected, or one without the
        // expected words or path.
        const test::TChildResult result = test::RunInChild(
            [&c] {
                try {
                    const std::optional<QByteArray> data = ReadSettingsFile(c.path, c.limit);
                    if (!c.error)
                        return data == QByteArray("[A]\nx=1\n") ? 0 : 1;
                    // A missing name is the only case expected to return no data without throwing.
                    return *c.error == '\0' && !data ? 0 : 2;
                } catch (const Error& e) {
                    // The message must contain both the expected wording and the path it is about.
                    return c.error && *c.error && e.text().contains(QString::fromUtf8(c.error)) &&
                                   e.text().contains(c.path)
                               ? 0
                               : 3;
                }
            },
            1000ms);
        EXPECT_TRUE(result.Finished) << "still reading after a second";
        EXPECT_EQ(result.ExitCode, 0);
    }
    // Trying to read the pipe must leave it in place as a pipe.
    EXPECT_TRUE(IsFifo(home.file(QStringLiteral("fifo.ini"))));
    // SettingsFileExists counts a dangling link as existing, unlike a name with nothing there.
    EXPECT_TRUE(SettingsFileExists(home.file(QStringLiteral("dangling.ini"))));
    EXPECT_FALSE(SettingsFileExists(home.file(QStringLiteral("none.ini"))));
}

// lumivo.ini and the registry stand-in in the form of a pipe or a link to /dev/zero: reads give the defaults at
// once; writes to the pipe fail and leave it as it is.
TEST(SettingsFile, ProgramSettingsAndRegistryNeverWaitOnAPipeOrReadDevZero)
{
    test::TTempHome home;
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    // Points XDG_CONFIG_HOME into the temporary home, so RegistryFile lies under it; the previous
    // value is put back at the end.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.file(QStringLiteral("xdg"))));
    // The folder of RegistryFile must exist before a pipe or a link can be made in it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(RegistryFile()).path()));
    for (bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "pipe" : "/dev/zero");
        // Each round starts with neither name present, which removes what the previous round made.
        QFile::remove(ProgramSettingsFile());
        QFile::remove(RegistryFile());
        if (pipe) {
            MakeFifo(ProgramSettingsFile());
            MakeFifo(RegistryFile());
        } else {
            MakeLink(QStringLiteral("/dev/zero"), ProgramSettingsFile());
            MakeLink(QStringLiteral("/dev/zero"), RegistryFile());
        }
        // Writes are tried on the pipe only: a write that went through a link to /dev/zero would replace the
        // system's device.
        const test::TChildResult result = test::RunInChild(
            [pipe] {
                // Any value other than the default from the settings or the registry makes the
                // child exit with its own code.
                if (ReadAutoSave() || RecordedProgramPath() != QString())
                    return 1;
                if (ReadRegistryString(QStringLiteral("SupportedCamera"), QStringLiteral("Type_S"), QStringLiteral("d")) !=
                    QStringLiteral("d"))
                    return 2;
                if (pipe && (WriteAutoSave(true) ||
                             WriteRegistryString(QStringLiteral("SupportedCamera"), QStringLiteral("Type_S"),
                                                 QStringLiteral("x"))))
                    return 3;
                return 0;
            },
            1000ms);
        EXPECT_TRUE(result.Finished) << "still reading after a second";
        EXPECT_EQ(result.ExitCode, 0);
        // After the child has run, the pipe must still be a pipe and the link still a link.
        EXPECT_EQ(IsFifo(ProgramSettingsFile()), pipe);
        EXPECT_EQ(IsFifo(RegistryFile()), pipe);
        EXPECT_EQ(QFileInfo(RegistryFile()).isSymLink(), !pipe);
    }
    qputenv("XDG_CONFIG_HOME", previousConfig);
}

} // namespace
} // namespace lumivo::platform
