// lumivo-cli with real cameras through libgphoto2, run as the built program on libgphoto2's virtual PTP camera.
#include "tests/cli/CliRun.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

// The folder that holds the virtual PTP camera. A file named READY there means it can be used, and
// that file's text is the path of the picture on its card. A file named UNAVAILABLE there holds
// the reason it cannot be used.
const QString kRoot = QStringLiteral(LUMIVO_VCAMERA_DIR);
const QString kPort = QStringLiteral("vusb:>rec");
const QString kModel = QStringLiteral("Nikon DSC D750");

// Returns an empty string when READY exists. Otherwise it returns the reason stored in
// UNAVAILABLE, or a build hint when neither file can be read. SKIP_WITHOUT_VIRTUAL_PTP skips only
// on a non-empty result.
QString Unavailable()
{
    if (QFile::exists(kRoot + "/READY"))
        return {};
    QFile reason(kRoot + "/UNAVAILABLE");
    return reason.open(QIODevice::ReadOnly) ? QString::fromUtf8(reason.readAll()).trimmed()
                                            : QStringLiteral("not built (run scripts/build-vcamera)");
}

// Reads the card picture's path from READY and returns that file's bytes. It returns an empty
// array when either file cannot be opened.
QByteArray CardPicture()
{
    QFile ready(kRoot + "/READY");
    if (!ready.open(QIODevice::ReadOnly))
        return {};
    QFile picture(QString::fromUtf8(ready.readAll()).trimmed());
    return picture.open(QIODevice::ReadOnly) ? picture.readAll() : QByteArray();
}

using TRun = test::TCliRun;

// Runs lumivo-cli in a folder of its own that holds the camera's USB IDs, with nothing named unless asked.
TRun RunCli(const QStringList& args)
{
    // The temporary folder is removed when this function returns, after the process has ended.
    QTemporaryDir folder;
    QFile ids(folder.filePath(">rec"));
    EXPECT_TRUE(ids.open(QIODevice::WriteOnly));
    // Writes the four bytes exactly, with an explicit length, so the embedded zero bytes are kept.
    ids.write("\xb0\x04\x37\x04", 4);
    ids.close();
    test::TTempHome home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fresh settings home for each run, so no stored choice of camera leaks in from the test
    // machine.
    environment.insert("LUMIVO_HOME", home.path());
    environment.insert("HOME", folder.path());
    // IOLIBS is libgphoto2's folder for its I/O port libraries. Pointing it at the built ones
    // makes the vusb port available.
    environment.insert("IOLIBS", kRoot + "/iolibs");
    // Clearing these leaves only the command-line arguments to name a backend, port or model.
    for (const char* name : {"LUMIVO_CAMERA", "LUMIVO_CAMERA_PORT", "LUMIVO_CAMERA_MODEL"})
        environment.remove(name);
    return test::RunCliProcess(args, environment, folder.path());
}

// The if-with-initializer keeps the reason scoped to the check. GTEST_SKIP returns from the test
// body, so nothing after the macro runs.
#define SKIP_WITHOUT_VIRTUAL_PTP()                                                                  \
    if (const QString reason = Unavailable(); !reason.isEmpty())                                    \
    GTEST_SKIP() << "virtual PTP camera unavailable: " << reason.toStdString()

TEST(CliGPhoto, CamerasListsTheCameraOnTheGivenPort)
{
    SKIP_WITHOUT_VIRTUAL_PTP();
    const TRun run = RunCli({"cameras", "--camera-port", kPort});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // One line per camera: model, a tab, then the port.
    EXPECT_EQ(run.Out, kModel + '\t' + kPort + '\n');

    // Without --camera-port the program still exits 0, but stdout stays empty and a message goes
    // to stderr.
    const TRun none = RunCli({"cameras"});
    EXPECT_EQ(none.ExitCode, 0);
    EXPECT_TRUE(none.Out.isEmpty()) << "autodetection does not see this camera";
    EXPECT_TRUE(none.Err.contains(QString::fromUtf8("Žádný fotoaparát"))) << none.Err.toStdString();
}

TEST(CliGPhoto, CaptureWritesTheCamerasFileUnchanged)
{
    SKIP_WITHOUT_VIRTUAL_PTP();
    QTemporaryDir out;
    const QString path = out.filePath("shot.jpg");
    const TRun run = RunCli({"capture", path, "--camera", "gphoto2", "--camera-port", kPort, "--camera-model", kModel});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), CardPicture());
    // The first field reported on stdout is the camera's own file name.
    EXPECT_TRUE(run.Out.startsWith("GPH_")) << run.Out.toStdString();
}

TEST(CliGPhoto, WithNoBackendNamedRealCamerasAreLookedFor)
{
    SKIP_WITHOUT_VIRTUAL_PTP();
    QTemporaryDir out;
    const TRun run = RunCli({"capture", out.filePath("shot.jpg")});
    // With no backend and no port named, no camera is found: the run exits 1 and no file is
    // created.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.startsWith("Kamera nebyla nalezena.")) << run.Err.toStdString();
    EXPECT_FALSE(QFile::exists(out.filePath("shot.jpg")));
}

} // namespace
} // namespace lumivo
