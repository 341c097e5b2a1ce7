// lumivo-cli video, run as the built program over the virtual grabber's profiles and the virtual camera.
#include "camera/core/VirtualCamera.h"
#include "tests/cli/CliRun.h"
#include "tests/support/TempHome.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace lumivo {
namespace {

using TRun = test::TCliRun;

// Runs the built program's video command in a child whose environment, otherwise inherited, points
// LUMIVO_HOME at the temporary home, LUMIVO_VIDEO at the device spec under test and LUMIVO_CAMERA
// at the virtual camera, with faults passed in LUMIVO_VIRTUAL_CAMERA.
TRun RunVideo(const test::TTempHome& home, const QString& video, const QStringList& args, const QString& faults = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMIVO_HOME", home.path());
    environment.insert("LUMIVO_VIDEO", video);
    environment.insert("LUMIVO_CAMERA", "virtual");
    environment.insert("LUMIVO_VIRTUAL_CAMERA", faults);
    return test::RunCliProcess(QStringList{"video"} + args, environment);
}

// Mean absolute difference per colour byte, from 0 for equal pictures up to 255; if every pixel
// differs by 10 in one channel only, the result is 10 / 3 ≈ 3.3. Both pictures must be the same
// size, since only x's size is used.
double MeanDifference(const QImage& a, const QImage& b)
{
    // Converting to BGR888 gives exactly three bytes per pixel, so the inner loop covers width * 3
    // bytes and never reads row padding.
    const QImage x = a.convertToFormat(QImage::Format_BGR888), y = b.convertToFormat(QImage::Format_BGR888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
    return sum / (double(x.width()) * x.height() * 3);
}

TEST(CliVideo, GrabGivesTheVirtualCamerasPictureOnEveryProfile)
{
    // The in-process virtual camera is set up here to produce the reference picture each profile's
    // grab is compared with.
    camera::VirtualCamera camera;
    camera.InitControl();
    camera.Connect(0);
    camera.SetLcdMode(0, 2);
    for (const char* profile : {"usbtv", "em28xx", "stk1160", "uvc"}) {
        SCOPED_TRACE(profile);
        test::TTempHome home;
        // Each profile is chosen by the suffix after "virtual:", and the frame goes into the
        // temporary home.
        const TRun run = RunVideo(home, QStringLiteral("virtual:") + profile, {"grab", home.file("frame.ppm")});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QImage grabbed(home.file("frame.ppm"));
        ASSERT_FALSE(grabbed.isNull());
        // The standard output must report the grabbed size as width x height.
        EXPECT_TRUE(run.Out.contains(QStringLiteral("%1x%2").arg(grabbed.width()).arg(grabbed.height())));
        const QImage expected = camera.LivePicture(grabbed.width(), grabbed.height());
        // A mean under 8 levels counts as the camera's picture.
        EXPECT_LT(MeanDifference(grabbed, expected), 8.0);
        QImage black(grabbed.size(), QImage::Format_BGR888);
        black.fill(Qt::black);
        EXPECT_GT(MeanDifference(grabbed, black), 20.0); // the picture, not the no-signal screen
    }
}

TEST(CliVideo, WithoutTheCamerasPictureTheGrabberShowsNoSignal)
{
    test::TTempHome home;
    // The cameras=0 fault leaves the grabber with no camera picture.
    const TRun run = RunVideo(home, "virtual", {"grab", home.file("off.ppm")}, "cameras=0");
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QImage frame(home.file("off.ppm"));
    ASSERT_EQ(frame.size(), QSize(720, 576));
    EXPECT_LT(qGray(frame.pixel(20, 20)), 16);                                    // black
    EXPECT_GT(qBlue(frame.pixel(360, 288)), qBlue(frame.pixel(20, 20)) + 10);     // the dim band across the middle
}

TEST(CliVideo, ListShowsDriverBusFamilyInputsStandardsAndFormats)
{
    test::TTempHome home;
    const TRun run = RunVideo(home, "virtual:em28xx", {"list"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // trimmed drops the line end, leaving one line of eight tab-separated fields: index, card
    // name, driver, bus, family, inputs, standards and formats.
    const QStringList fields = run.Out.trimmed().split('\t');
    ASSERT_EQ(fields.size(), 8) << run.Out.toStdString();
    EXPECT_EQ(fields[0], "0");
    EXPECT_EQ(fields[1], "EM2860/SAA711X Reference Design");
    EXPECT_EQ(fields[2], "em28xx");
    EXPECT_EQ(fields[3], "usb-0000:00:14.0-2");
    EXPECT_EQ(fields[4], "grabber");
    EXPECT_EQ(fields[5], "Composite (composite), S-Video (svideo), Television (tuner)");
    EXPECT_TRUE(fields[6].startsWith("NTSC-M,NTSC-M-J,NTSC-433,PAL-B,")) << fields[6].toStdString();
    EXPECT_TRUE(fields[7].contains("YUYV 352x288")) << fields[7].toStdString();

    // A uvc profile reports the uvcvideo driver and the camera family instead of grabber.
    const TRun uvc = RunVideo(home, "virtual:uvc", {"list"});
    ASSERT_EQ(uvc.ExitCode, 0) << uvc.Err.toStdString();
    const QStringList camera = uvc.Out.trimmed().split('\t');
    ASSERT_EQ(camera.size(), 8);
    EXPECT_EQ(camera[2], "uvcvideo");
    EXPECT_EQ(camera[4], "camera");
}

TEST(CliVideo, FailuresAndBadArguments)
{
    // Each case gives the device spec, the arguments, the expected exit code and text the error
    // output must contain; in the table exit 2 goes with malformed arguments or an unknown profile
    // or command, 1 with a device that cannot do what is asked.
    struct TCase {
        const char* Video;
        QStringList Args;
        int Exit;
        const char* Message;
    } cases[] = {
        {"none", {"grab", "x.ppm"}, 1, "Žádné video zařízení"},
        {"virtual:usbtv", {"grab", "x.ppm", "--size", "352x288"}, 1, "352x288"},
        {"virtual:uvc", {"grab", "x.ppm", "--input", "svideo"}, 1, "svideo"},
        {"virtual:uvc", {"grab", "x.ppm", "--standard", "PAL-B"}, 1, "TV normu"},
        {"virtual:usbtv", {"grab", "x.ppm", "--device", "7"}, 1, "neexistuje"},
        {"virtual:usbtv", {"grab", "x.png"}, 2, "příponu"},
        {"virtual:usbtv", {"grab", "x.ppm", "--frames", "0"}, 2, "snímků"},
        {"virtual:usbtv", {"grab", "x.ppm", "--standard", "PAL-Q"}, 2, "PAL-Q"},
        {"virtual:usbtv", {"grab", "x.ppm", "--input", "svideo"}, 1, "není signál"},
        {"virtual:stk1160", {"grab", "x.ppm", "--input", "3"}, 1, "„Composite3“"},
        {"virtual:stk1160", {"grab", "x.ppm", "--input", "9"}, 1, "číslo 9"},
        {"virtual:uvc", {"grab", "x.ppm", "--rate", "60"}, 1, "60/s"},
        {"virtual:uvc", {"grab", "x.ppm", "--rate", "0"}, 2, "1 až 1000"},
        {"virtual:usbtv,busy", {"grab", "x.ppm"}, 1, "používá jiný program"},
        {"virtual:nosuch", {"list"}, 2, "nosuch"},
        {"virtual:usbtv", {"record"}, 2, "Použití"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        test::TTempHome home;
        QStringList args = c.Args;
        // The second argument is the output file and is moved into the temporary home; list and
        // record have none.
        if (args.size() > 1)
            args[1] = home.file(args[1]);
        const TRun run = RunVideo(home, c.Video, args);
        EXPECT_EQ(run.ExitCode, c.Exit);
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Message))) << run.Err.toStdString();
        // A failed or refused grab leaves no frame file.
        EXPECT_FALSE(QFile::exists(home.file("x.ppm")));
    }
}

TEST(CliVideo, InputStandardAndSizeAreApplied)
{
    test::TTempHome home;
    // A .bmp output is accepted, with NTSC-M at an explicit 640x480, two frames, and the device
    // picked by its card name instead of its index.
    TRun run = RunVideo(home, "virtual:em28xx", {"grab", home.file("a.bmp"), "--standard", "NTSC-M", "--size", "640x480",
                                                 "--frames", "2", "--device", "EM2860/SAA711X Reference Design"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(QImage(home.file("a.bmp")).size(), QSize(640, 480));
    // An input by number, a camera's size and rate.
    run = RunVideo(home, "virtual:stk1160,signal=2", {"grab", home.file("b.ppm"), "--input", "2", "--standard", "PAL-B"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(QImage(home.file("b.ppm")).size(), QSize(720, 576));
    // A camera profile takes a size and a frame rate instead of a TV standard.
    run = RunVideo(home, "virtual:uvc", {"grab", home.file("c.ppm"), "--size", "1280x720", "--rate", "30"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(QImage(home.file("c.ppm")).size(), QSize(1280, 720));
}

} // namespace
} // namespace lumivo
