// The V4L2 client against the virtual grabber's profiles (modelled on driver sources, not recorded from
// hardware) and against small hand-made ioctl tables.
#include "video/core/V4l2Device.h"
#include "video/core/VirtualGrabber.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace lumivo::video {
namespace {

// A picture with structure in every channel: colour bars over a grey ramp.
QImage TestPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    QPainter painter(&picture);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i)
        painter.fillRect(QRect(i * width / 8, 0, width / 8 + 1, height / 2), bars[i]);
    for (int x = 0; x < width; ++x)
        painter.fillRect(QRect(x, height / 2, 1, height - height / 2), QColor::fromRgb(x * 255 / width, x * 255 / width, x * 255 / width));
    return picture;
}

// Gives the average absolute byte difference over all three channels, 0 to 255. Pictures of
// different sizes give 1e9, so a size mismatch fails every threshold used here.
double MeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1e9;
    const QImage x = a.convertToFormat(QImage::Format_BGR888), y = b.convertToFormat(QImage::Format_BGR888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 3);
}

// Grabber is filled through the out parameter of CreateVirtualGrabberDevice. V4l2 uses
// static_cast, so it is only valid when Device was created as a V4l2Device, which the tests need
// to call ReadFrames and WaitFrame directly.
struct TRig {
    std::shared_ptr<VirtualGrabber> Grabber;
    TVideoDevicePtr Device;
    V4l2Device* V4l2() const { return static_cast<V4l2Device*>(Device.get()); }
};

// The picture source defaults to TestPicture. Device is empty when the profile is not accepted,
// and CheckProfile then gives the reason.
TRig Make(const QString& profile, TPictureSource picture = TestPicture)
{
    TRig rig;
    rig.Device = CreateVirtualGrabberDevice(profile, std::move(picture), &rig.Grabber);
    return rig;
}

TEST(V4l2Device, EnumeratesCaptureNodesAndSkipsOthers)
{
    // Three nodes: a capture device, its metadata node (as webcams have) and one that does not open.
    auto io = std::make_shared<TV4l2Io>();
    // Only video0 and video1 open, as descriptors 10 and 11; video2 fails with ENOENT and must be
    // skipped, not reported as an error.
    io->open = [](const char* path, int) {
        const std::string p = path;
        return p == "/dev/video0" ? 10 : p == "/dev/video1" ? 11 : (errno = ENOENT, -1);
    };
    io->close = [](int) { return 0; };
    // Only QUERYCAP is answered; every other request fails with ENOTTY.
    io->ioctl = [](int fd, unsigned long request, void* arg) {
        if (request != VIDIOC_QUERYCAP)
            return errno = ENOTTY, -1;
        auto* cap = static_cast<v4l2_capability*>(arg);
        std::memset(cap, 0, sizeof *cap);
        std::strcpy(reinterpret_cast<char*>(cap->card), "Grabber");
        std::strcpy(reinterpret_cast<char*>(cap->bus_info), fd == 10 ? "usb-1" : "usb-1");
        cap->device_caps = fd == 10 ? (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING) : V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
        // Both nodes claim video capture in capabilities along with the DEVICE_CAPS flag, so the
        // client must read device_caps to see that the second node only carries metadata and drop
        // it.
        cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE;
        return 0;
    };
    const auto devices = V4l2Device::Enumerate(io, {"/dev/video0", "/dev/video1", "/dev/video2"});
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->Info().Name, "Grabber");
    EXPECT_EQ(devices[0]->Info().BusInfo, "usb-1");
    EXPECT_EQ(devices[0]->Info().Path, "/dev/video0");
}

TEST(V4l2Device, VirtualProfilesDescribeThemselves)
{
    struct TCase {
        const char* Profile;
        std::uint32_t Fourcc;
        int Width, Height;
        int Inputs;
        bool Standards;
    } cases[] = {
        {"usbtv", V4L2_PIX_FMT_YUYV, 720, 480, 2, true},
        {"em28xx", V4L2_PIX_FMT_YUYV, 720, 480, 3, true},
        {"stk1160", V4L2_PIX_FMT_UYVY, 720, 480, 5, true},
        {"uvc", V4L2_PIX_FMT_MJPEG, 640, 480, 1, false},
        {"mplane", V4L2_PIX_FMT_YUYV, 1280, 720, 1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Profile);
        // Each profile's default format, input count, whether it has any standards, and a
        // non-empty mode list.
        TRig rig = Make(c.Profile);
        ASSERT_TRUE(rig.Device);
        ASSERT_TRUE(rig.Device->Open()) << rig.Device->LastError().toStdString();
        const auto format = rig.Device->Format();
        ASSERT_TRUE(format);
        EXPECT_EQ(format->Fourcc, c.Fourcc);
        EXPECT_EQ(format->Width, c.Width);
        EXPECT_EQ(format->Height, c.Height);
        EXPECT_EQ(int(rig.Device->Inputs().size()), c.Inputs);
        EXPECT_EQ(rig.Device->SupportedStandards() != 0, c.Standards);
        EXPECT_FALSE(rig.Device->Modes().empty());
    }
}

TEST(V4l2Device, ModesFromSizeListsRangesAndTheCurrentFormat)
{
    TRig usbtv = Make("usbtv"); // no size list: the current size
    ASSERT_TRUE(usbtv.Device->Open());
    // usbtv lists no sizes, so its only mode is the current format at 16 bits a pixel.
    EXPECT_EQ(usbtv.Device->Modes(), (std::vector<TVideoMode>{{V4L2_PIX_FMT_YUYV, 720, 480, 16}}));

    TRig uvc = Make("uvc"); // discrete sizes per format, MJPEG counted as 24 bits
    ASSERT_TRUE(uvc.Device->Open());
    const auto modes = uvc.Device->Modes();
    ASSERT_EQ(modes.size(), 8u);
    // The four MJPEG sizes come first, ending at 1920x1080, then the YUYV sizes from 320x240.
    EXPECT_EQ(modes[3], (TVideoMode{V4L2_PIX_FMT_MJPEG, 1920, 1080, 24}));
    EXPECT_EQ(modes[4], (TVideoMode{V4L2_PIX_FMT_YUYV, 320, 240, 16}));

    TRig em = Make("em28xx"); // a scaler range: the usual sizes inside it
    ASSERT_TRUE(em.Device->Open());
    std::vector<std::pair<int, int>> sizes;
    for (const TVideoMode& mode : em.Device->Modes())
        if (mode.Fourcc == V4L2_PIX_FMT_YUYV)
            sizes.emplace_back(mode.Width, mode.Height);
    // em28xx reports a size range; the listed YUYV modes are the common sizes within it, largest
    // first.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{720, 480}, {640, 480}, {352, 288}, {320, 240}, {176, 144}}));
}

// Streams through the socket notifier until count frames arrived or time ran out; the stream goes on.
std::vector<TVideoFrame> Stream(TRig& rig, int count, int timeoutMs = 10000)
{
    // The list is shared with the sink because streaming goes on after this returns and the sink
    // can still be called later.
    auto frames = std::make_shared<std::vector<TVideoFrame>>();
    TFrameSink sink;
    sink.Frame = [frames](const TVideoFrame& f) {
        TVideoFrame copy = f;
        // A deep copy, so each kept picture stays valid regardless of what the device does with
        // the frame's storage after the callback.
        copy.Picture = f.Picture.copy();
        frames->push_back(copy);
    };
    EXPECT_TRUE(rig.Device->StartStreaming(sink)) << rig.Device->LastError().toStdString();
    QElapsedTimer timer;
    timer.start();
    while (int(frames->size()) < count && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return *frames;
}

TEST(V4l2Device, EveryProfileStreamsTheSourcePicture)
{
    for (const QString& profile : VirtualGrabber::Profiles()) {
        SCOPED_TRACE(profile.toStdString());
        TRig rig = Make(profile);
        ASSERT_TRUE(rig.Device->Open());
        const std::vector<TVideoFrame> frames = Stream(rig, 3);
        ASSERT_GE(frames.size(), 3u);
        const TVideoFrame& last = frames.back();
        EXPECT_EQ(last.Picture.format(), QImage::Format_BGR888);
        // Every profile's pixel format must decode to within an average of 6 of the source
        // picture.
        EXPECT_LT(MeanDifference(last.Picture, TestPicture(last.Picture.width(), last.Picture.height())), 6.0);
        EXPECT_LT(frames[0].Sequence, frames[2].Sequence);
        EXPECT_LE(last.DequeuedNs, last.ConvertedNs);
        rig.Device->StopStreaming();
        // After StopStreaming the grabber holds no buffers, mappings or running stream, so
        // stopping must release buffers and unmap them.
        EXPECT_EQ(rig.Grabber->BufferCount(), 0);
        EXPECT_EQ(rig.Grabber->MappedCount(), 0);
        EXPECT_FALSE(rig.Grabber->IsStreaming());
    }
}

TEST(V4l2Device, NoSignalIsBlackOnAnotherInput)
{
    TRig rig = Make("usbtv");
    ASSERT_TRUE(rig.Device->Open());
    ASSERT_TRUE(rig.Device->SetInput(1)); // S-Video: nothing connected
    const auto frames = Stream(rig, 1);
    ASSERT_GE(frames.size(), 1u);
    const QImage& p = frames[0].Picture;
    // Pixel (5,5) lies in the white bar on a live input, so grey below 20 means the grabber sent
    // black.
    EXPECT_LT(qGray(p.pixel(5, 5)), 20);
    EXPECT_TRUE(rig.Device->Inputs()[1].NoSignal);
    EXPECT_FALSE(rig.Device->Inputs()[0].NoSignal);
}

TEST(V4l2Device, UnplugMidStreamIsReportedOnceAndFreesEverything)
{
    TRig rig = Make("usbtv");
    ASSERT_TRUE(rig.Device->Open());
    int lost = 0;
    QString message;
    TFrameSink sink;
    int frames = 0;
    sink.Frame = [&](const TVideoFrame&) { ++frames; };
    sink.Lost = [&](const QString& m) { ++lost, message = m; };
    ASSERT_TRUE(rig.Device->StartStreaming(sink));
    // At least one frame arrives first, so the unplug happens during a running stream.
    QTRY_VERIFY_WITH_TIMEOUT(frames >= 1, 10000);
    rig.Grabber->Unplug();
    QTRY_VERIFY_WITH_TIMEOUT(lost == 1, 10000);
    // The short wait checks that a second loss report does not follow the first.
    QTest::qWait(100);
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(message.contains("odpojeno")) << message.toStdString();
    EXPECT_FALSE(rig.Device->IsStreaming());
    EXPECT_FALSE(rig.Device->IsOpen());
    // Unplugging must unmap every buffer and close the descriptor.
    EXPECT_EQ(rig.Grabber->MappedCount(), 0);
    EXPECT_EQ(rig.Grabber->OpenCount(), 0);
    // Asking again fails cleanly.
    EXPECT_FALSE(rig.Device->StartStreaming(sink));
}

TEST(V4l2Device, AFailureAtEachStepOfStartingLeavesNothingBehind)
{
    // The requests that starting a stream issues, in order; each one is failed in turn on a fresh
    // device.
    const unsigned long steps[] = {VIDIOC_G_FMT, VIDIOC_REQBUFS, VIDIOC_QUERYBUF, VIDIOC_QBUF, VIDIOC_STREAMON};
    for (unsigned long step : steps) {
        SCOPED_TRACE(step);
        TRig rig = Make("em28xx");
        ASSERT_TRUE(rig.Device->Open());
        // The last argument is 1 for QUERYBUF and QBUF and 0 for the rest. Either way, the checks
        // below require that whatever was allocated before the failure is released.
        rig.Grabber->FailRequest(step, EIO, step == VIDIOC_QUERYBUF || step == VIDIOC_QBUF ? 1 : 0);
        TFrameSink sink;
        EXPECT_FALSE(rig.Device->StartStreaming(sink));
        EXPECT_FALSE(rig.Device->LastError().isEmpty());
        EXPECT_FALSE(rig.Device->IsStreaming());
        EXPECT_EQ(rig.Grabber->MappedCount(), 0);
        EXPECT_EQ(rig.Grabber->BufferCount(), 0);
        // The device works again once the fault is gone.
        rig.Grabber->ClearFaults();
        EXPECT_GE(Stream(rig, 1).size(), 1u);
    }
    TRig rig = Make("usbtv");
    // A QUERYCAP failure during Open must close the descriptor it opened.
    rig.Grabber->FailRequest(VIDIOC_QUERYCAP, EIO);
    EXPECT_FALSE(rig.Device->Open());
    EXPECT_FALSE(rig.Device->IsOpen());
    EXPECT_EQ(rig.Grabber->OpenCount(), 0);
}

TEST(V4l2Device, AbsurdSizesAndOversizedFramesAreRefused)
{
    TRig absurd = Make("usbtv");
    ASSERT_TRUE(absurd.Device->Open());
    absurd.Grabber->SetAbsurdSize(true);
    EXPECT_FALSE(absurd.Device->Format());
    EXPECT_FALSE(absurd.Device->StartStreaming({}));
    EXPECT_TRUE(absurd.Device->LastError().contains("100000")) << absurd.Device->LastError().toStdString();
    // No buffers were requested, so the size is refused before REQBUFS.
    EXPECT_EQ(absurd.Grabber->BufferCount(), 0);

    TRig oversized = Make("usbtv");
    ASSERT_TRUE(oversized.Device->Open());
    // With automatic frames off, frames exist only through PushFrame, and ReadFrames is called by
    // hand so each step is deterministic.
    oversized.Grabber->SetAutoFrames(false);
    int frames = 0;
    TFrameSink sink;
    sink.Frame = [&](const TVideoFrame&) { ++frames; };
    ASSERT_TRUE(oversized.Device->StartStreaming(sink));
    oversized.Grabber->SetOversizedBytesUsed(true);
    // If a dropped buffer were not queued again, PushFrame would run out of buffers before the
    // sixth push and fail.
    for (int i = 0; i < 6; ++i) { // more than the buffers: each must have been given back
        ASSERT_TRUE(oversized.Grabber->PushFrame());
        oversized.V4l2()->ReadFrames();
    }
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(oversized.Device->FramesDropped(), 6u);
    oversized.Grabber->SetOversizedBytesUsed(false);
    ASSERT_TRUE(oversized.Grabber->PushFrame());
    oversized.V4l2()->ReadFrames();
    // Once sizes are sane again, the next frame is delivered, so dropping had not stopped the
    // stream.
    EXPECT_EQ(frames, 1);
}

TEST(V4l2Device, ErrorFlaggedBuffersAreSkippedAndSequenceGapsCounted)
{
    TRig rig = Make("usbtv");
    ASSERT_TRUE(rig.Device->Open());
    rig.Grabber->SetAutoFrames(false);
    std::vector<std::uint32_t> sequences;
    TFrameSink sink;
    sink.Frame = [&](const TVideoFrame& f) { sequences.push_back(f.Sequence); };
    ASSERT_TRUE(rig.Device->StartStreaming(sink));
    rig.Grabber->SetErrorEvery(2);
    // Each push advances the sequence by two, so eight pushes carry 0, 2, 4 up to 14. Every second
    // one (2, 6, 10, 14) is flagged and dropped, leaving 0, 4, 8, 12, and the seven steps of two
    // each count one missing frame.
    rig.Grabber->SetSkipSequence(1);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(rig.Grabber->PushFrame()) << i;
        rig.V4l2()->ReadFrames();
    }
    EXPECT_EQ(sequences, (std::vector<std::uint32_t>{0, 4, 8, 12}));
    EXPECT_EQ(rig.Device->FramesDelivered(), 4u);
    EXPECT_EQ(rig.Device->FramesDropped(), 4u + 7u); // four flagged, seven gaps of one
}

TEST(V4l2Device, FormatAndStandardChangesWhileStreamingFreeTheBuffersFirst)
{
    // em28xx and stk1160 answer EBUSY while buffers exist; the client stops, frees, sets and restarts.
    TRig em = Make("em28xx");
    ASSERT_TRUE(em.Device->Open());
    ASSERT_GE(Stream(em, 1).size(), 1u);
    // Streaming continues through the change, and the grabber reports the new width.
    ASSERT_TRUE(em.Device->SetFormat(V4L2_PIX_FMT_YUYV, 352, 288)) << em.Device->LastError().toStdString();
    EXPECT_TRUE(em.Device->IsStreaming());
    EXPECT_EQ(em.Grabber->Width(), 352);
    EXPECT_TRUE(em.Device->SetStandard(V4L2_STD_PAL_B));
    EXPECT_TRUE(em.Device->IsStreaming());
    EXPECT_EQ(em.Grabber->CurrentStandard(), V4L2_STD_PAL_B);

    TRig stk = Make("stk1160");
    ASSERT_TRUE(stk.Device->Open());
    std::vector<TVideoFrame> frames = Stream(stk, 1);
    ASSERT_TRUE(stk.Device->SetStandard(V4L2_STD_PAL_B));
    // Setting the standard on stk1160 changes the frame height to 576, and the client must read
    // that back rather than keep 480.
    EXPECT_EQ(stk.Device->Format()->Height, 576); // the size follows the standard
    frames.clear();
    // Frames must flow again after the restart that the standard change caused.
    QTRY_VERIFY_WITH_TIMEOUT(stk.Device->FramesDelivered() >= 1, 10000);

    // A format the device cannot give: the driver substitutes its own, and the client reads it back.
    TRig usbtv = Make("usbtv");
    ASSERT_TRUE(usbtv.Device->Open());
    EXPECT_TRUE(usbtv.Device->SetFormat(V4L2_PIX_FMT_YUYV, 352, 288));
    // SetFormat succeeds but the format read back keeps 720, the size the driver substituted.
    EXPECT_EQ(usbtv.Device->Format()->Width, 720);
    // A Bayer fourcc is refused rather than accepted with a substitute.
    EXPECT_FALSE(usbtv.Device->SetFormat(V4L2_PIX_FMT_SBGGR8, 720, 480));
}

TEST(V4l2Device, StandardGroupsAndRefusals)
{
    TRig usbtv = Make("usbtv");
    ASSERT_TRUE(usbtv.Device->Open());
    ASSERT_TRUE(usbtv.Device->SetStandard(V4L2_STD_PAL_B));
    // Standard reads back the group the driver stores, while LastSetStandard keeps the exact value
    // asked for.
    EXPECT_EQ(*usbtv.Device->Standard(), V4L2_STD_PAL); // the driver keeps the group
    EXPECT_EQ(usbtv.Device->LastSetStandard(), V4L2_STD_PAL_B);
    EXPECT_FALSE(usbtv.Device->SetStandard(V4L2_STD_SECAM_L)); // not among its norms

    usbtv.Grabber->SetRefuseStandardOnInput(1);
    ASSERT_TRUE(usbtv.Device->SetInput(1));
    EXPECT_FALSE(usbtv.Device->SetStandard(V4L2_STD_NTSC_M));
    // A refused standard leaves LastSetStandard at the last standard that was accepted.
    EXPECT_EQ(usbtv.Device->LastSetStandard(), V4L2_STD_PAL_B);

    TRig uvc = Make("uvc");
    ASSERT_TRUE(uvc.Device->Open());
    EXPECT_FALSE(uvc.Device->Standard());
    // A camera without standards reports none and refuses any.
    EXPECT_FALSE(uvc.Device->SetStandard(V4L2_STD_PAL_B));
}

TEST(V4l2Device, ControlsWithMenusAndRanges)
{
    TRig uvc = Make("uvc");
    ASSERT_TRUE(uvc.Device->Open());
    const auto controls = uvc.Device->Controls();
    // The uvc profile has nine controls in a fixed order; index 5 is the power-line menu.
    ASSERT_EQ(controls.size(), 9u);
    const TVideoControl& menu = controls[5];
    EXPECT_EQ(menu.Id, V4L2_CID_POWER_LINE_FREQUENCY);
    EXPECT_EQ(menu.Kind, TVideoControl::ckMenu);
    ASSERT_EQ(menu.MenuItems.size(), 3u);
    EXPECT_EQ(menu.MenuItems[1].second, "50 Hz");
    // A menu with holes: only the entries the driver names.
    const TVideoControl& exposure = controls[7];
    EXPECT_EQ(exposure.Id, V4L2_CID_EXPOSURE_AUTO);
    EXPECT_EQ(exposure.MenuItems, (std::vector<std::pair<int, QString>>{{1, "Manual Mode"}, {3, "Aperture Priority Mode"}}));
    EXPECT_TRUE(uvc.Device->SetControl(V4L2_CID_BRIGHTNESS, -10));
    EXPECT_EQ(*uvc.Device->Control(V4L2_CID_BRIGHTNESS), -10);
    // 1000 lies outside the brightness range, and the control is not clamped to it.
    EXPECT_FALSE(uvc.Device->SetControl(V4L2_CID_BRIGHTNESS, 1000));

    TRig em = Make("em28xx");
    ASSERT_TRUE(em.Device->Open());
    // em28xx has no hue control, but it has a tuner whose frequency reads back as set.
    EXPECT_FALSE(em.Device->QueryControl(V4L2_CID_HUE));
    ASSERT_TRUE(em.Device->Tuner());
    EXPECT_TRUE(em.Device->SetFrequency(3000));
    EXPECT_EQ(*em.Device->Frequency(), 3000u);
}

TEST(V4l2Device, PictureControlsActOnThePicture)
{
    TRig rig = Make("usbtv");
    ASSERT_TRUE(rig.Device->Open());
    const QImage plain = Stream(rig, 1).at(0).Picture;
    // Stream leaves the stream running, so it is stopped before each control change and the next
    // Stream starts fresh.
    rig.Device->StopStreaming();
    ASSERT_TRUE(rig.Device->SetControl(V4L2_CID_BRIGHTNESS, 0x3ff));
    const QImage bright = Stream(rig, 1).at(0).Picture;
    rig.Device->StopStreaming();
    ASSERT_TRUE(rig.Device->SetControl(V4L2_CID_BRIGHTNESS, 0x1c0));
    ASSERT_TRUE(rig.Device->SetControl(V4L2_CID_SATURATION, 0));
    const QImage grey = Stream(rig, 1).at(0).Picture;
    // The black bar brightens; the red bar loses its colour.
    EXPECT_GT(qGray(bright.pixel(700, 100)), qGray(plain.pixel(700, 100)) + 40);
    // Column 5*90+45 = 495 is the middle of the red bar; with saturation 0 its red and blue come
    // within 8 of each other.
    const QRgb red = grey.pixel(5 * 90 + 45, 100);
    EXPECT_LT(std::abs(qRed(red) - qBlue(red)), 8);
}

TEST(V4l2Device, WaitFrameWorksWithoutAnEventLoop)
{
    TRig rig = Make("uvc");
    ASSERT_TRUE(rig.Device->Open());
    int frames = 0;
    TFrameSink sink;
    sink.Frame = [&](const TVideoFrame&) { ++frames; };
    ASSERT_TRUE(rig.Device->StartStreaming(sink));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(rig.V4l2()->WaitFrame(2000)) << i;
    EXPECT_GE(frames, 5);
}

TEST(V4l2Device, OnlyTheNamedInputCarriesThePicture)
{
    struct TCase {
        const char* Profile;
        int Signal;
    } cases[] = {{"stk1160", 0}, {"stk1160,signal=2", 2}, {"usbtv", 0}, {"em28xx,signal=1", 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Profile);
        TRig rig = Make(c.Profile);
        ASSERT_TRUE(rig.Device) << VirtualGrabber::CheckProfile(c.Profile).toStdString();
        ASSERT_TRUE(rig.Device->Open());
        // Every input tells, not just the current one.
        for (const TVideoInput& input : rig.Device->Inputs())
            EXPECT_EQ(input.NoSignal, input.Index != c.Signal) << input.Index;
        // The input that has the signal and one other input are both streamed.
        for (int input : {c.Signal, c.Signal == 0 ? 1 : 0}) {
            ASSERT_TRUE(rig.Device->SetInput(input));
            const std::vector<TVideoFrame> frames = Stream(rig, 1);
            rig.Device->StopStreaming();
            ASSERT_GE(frames.size(), 1u);
            const QImage& p = frames[0].Picture;
            if (input == c.Signal)
                EXPECT_LT(MeanDifference(p, TestPicture(p.width(), p.height())), 6.0);
            else
                EXPECT_LT(qGray(p.pixel(5, 5)), 20);
        }
    }
    // CheckProfile returns an empty string for a valid profile; a signal input that stk1160 does
    // not have, a non-numeric value, an unknown option and an unknown name each give text.
    for (const char* bad : {"stk1160,signal=5", "stk1160,signal=x", "usbtv,loud", "nosuch"})
        EXPECT_FALSE(VirtualGrabber::CheckProfile(bad).isEmpty()) << bad;
}

TEST(V4l2Device, CameraModesCarryUsbRatesAndAutoControlsDisableTheirPartner)
{
    TRig uvc = Make("uvc");
    ASSERT_TRUE(uvc.Device->Open());
    const std::pair<TVideoMode, std::vector<std::pair<int, int>>> rates[] = {
        {{V4L2_PIX_FMT_MJPEG, 1920, 1080, 24}, {{1, 30}, {1, 15}}},
        {{V4L2_PIX_FMT_YUYV, 640, 480, 16}, {{1, 30}, {1, 15}}},
        {{V4L2_PIX_FMT_YUYV, 1280, 720, 16}, {{1, 10}, {1, 5}}},
        {{V4L2_PIX_FMT_YUYV, 1920, 1080, 16}, {{1, 5}}},
    };
    for (const auto& [mode, intervals] : rates)
        EXPECT_EQ(uvc.Device->FrameIntervals(mode), intervals) << mode.Width;
    ASSERT_TRUE(uvc.Device->SetFormat(V4L2_PIX_FMT_YUYV, 1280, 720));
    // TimePerFrame counts 100 ns units, so 1000000 is a tenth of a second, the fastest rate listed
    // for 1280x720.
    EXPECT_EQ(uvc.Device->Format()->TimePerFrame, 1000000); // a new size starts at its fastest rate
    ASSERT_TRUE(uvc.Device->SetFrameInterval(1, 6));
    // 1/6 s is not offered; the nearest, 1/5 s, is 2000000 units.
    EXPECT_EQ(uvc.Device->Format()->TimePerFrame, 2000000); // the nearest offered: 5 a second

    const std::tuple<std::uint32_t, std::uint32_t, int, int> pairs[] = {
        {V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 0, 5000},
        {V4L2_CID_EXPOSURE_AUTO, V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_EXPOSURE_MANUAL, 100},
    };
    for (const auto& [automatic, manual, manualMode, value] : pairs) {
        SCOPED_TRACE(manual);
        // While the automatic control is on, its manual partner is read-only and writing to it
        // fails.
        EXPECT_TRUE(uvc.Device->QueryControl(manual)->ReadOnly);
        EXPECT_FALSE(uvc.Device->SetControl(manual, value));
        // Switching the automatic control to its manual setting makes the partner writable, and
        // the value reaches the grabber.
        ASSERT_TRUE(uvc.Device->SetControl(automatic, manualMode));
        EXPECT_FALSE(uvc.Device->QueryControl(manual)->ReadOnly);
        EXPECT_TRUE(uvc.Device->SetControl(manual, value));
        EXPECT_EQ(uvc.Grabber->ControlValue(manual), value);
    }
}

TEST(V4l2Device, ADeviceHeldByAnotherProgramSaysSoAndKeepsNothing)
{
    TRig rig = Make("usbtv,busy");
    ASSERT_TRUE(rig.Device->Open());
    EXPECT_FALSE(rig.Device->StartStreaming({}));
    // Starting reports vfBusy and requests no buffers that would then need freeing.
    EXPECT_EQ(rig.Device->LastFailure(), vfBusy);
    EXPECT_EQ(rig.Grabber->BufferCount(), 0);
    EXPECT_FALSE(rig.Device->SetFormat(V4L2_PIX_FMT_YUYV, 720, 480));
    EXPECT_EQ(rig.Device->LastFailure(), vfBusy);
    // Once the other holder lets go, the same open device streams without being reopened.
    rig.Grabber->SetHeldByOtherProgram(false);
    EXPECT_GE(Stream(rig, 1).size(), 1u);
}

// The grabber's calls with REQBUFS answering a count of the test's choosing.
std::shared_ptr<const TV4l2Io> BufferCountIo(const std::shared_ptr<VirtualGrabber>& grabber, std::uint32_t count)
{
    // A copy of the grabber's call table with ioctl wrapped. Only a successful REQBUFS that asked
    // for buffers has its count replaced, so releasing buffers with a count of 0 still goes
    // through unchanged.
    auto io = std::make_shared<TV4l2Io>(*grabber->Io());
    const auto inner = io->ioctl;
    io->ioctl = [inner, count](int fd, unsigned long request, void* arg) {
        const int result = inner(fd, request, arg);
        auto* req = static_cast<v4l2_requestbuffers*>(arg);
        if (request == VIDIOC_REQBUFS && result == 0 && req->count > 0)
            req->count = count;
        return result;
    };
    return io;
}

TEST(V4l2Device, ABufferCountOutOfRangeGivesTheBuffersBack)
{
    // Too few, none and too many; the error must state the count the driver returned.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {1, "1 vyrovnávací paměť,"}, {0, "0 vyrovnávacích pamětí"}, {40, "40 vyrovnávacích pamětí"}};
    for (const auto& [count, text] : cases) {
        SCOPED_TRACE(count);
        std::shared_ptr<VirtualGrabber> grabber = VirtualGrabber::Create("stk1160", TestPicture);
        V4l2Device device(BufferCountIo(grabber, count), {"stk1160", "", grabber->Path(), "stk1160"});
        ASSERT_TRUE(device.Open());
        EXPECT_FALSE(device.StartStreaming({}));
        EXPECT_TRUE(device.LastError().contains(QString::fromUtf8(text))) << device.LastError().toStdString();
        EXPECT_EQ(grabber->BufferCount(), 0);
        // Nothing is left to refuse a format change with EBUSY.
        EXPECT_TRUE(device.SetStandard(V4L2_STD_PAL_B)) << device.LastError().toStdString();
    }
}

TEST(V4l2Device, LossIsReportedFromTheEventLoopSoTheListenerMayDeleteTheDevice)
{
    TRig rig = Make("usbtv");
    ASSERT_TRUE(rig.Device->Open());
    rig.Grabber->SetAutoFrames(false);
    // The raw pointer is kept because the Lost handler resets rig.Device, after which rig.V4l2()
    // cannot be used.
    V4l2Device* raw = rig.V4l2();
    bool reading = false;
    int lost = 0;
    TFrameSink sink;
    sink.Lost = [&](const QString&) {
        ++lost;
        EXPECT_FALSE(reading);
        rig.Device.reset(); // what a device-list refresh in a message box does
    };
    ASSERT_TRUE(rig.Device->StartStreaming(sink));
    ASSERT_TRUE(rig.Grabber->PushFrame());
    rig.Grabber->Unplug();
    reading = true;
    // ReadFrames sees the unplug but must not call Lost while it is still reading; reading is true
    // only for the duration of this call.
    raw->ReadFrames();
    reading = false;
    EXPECT_EQ(lost, 0);
    // The loss comes later from the event loop, where the handler may delete the device without
    // cutting off code that is still running.
    QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 5000);
    EXPECT_FALSE(rig.Device);
    EXPECT_EQ(rig.Grabber->OpenCount(), 0);
}

TEST(V4l2Device, MultiplanarNodesStreamTheFormatsWeConvert)
{
    TRig rig = Make("mplane");
    ASSERT_TRUE(rig.Device); // listed: it captures through the multi-planar interface
    ASSERT_TRUE(rig.Device->Open());
    // Four modes reached through the multi-planar interface.
    EXPECT_EQ(rig.Device->Modes().size(), 4u);
    for (const auto& [fourcc, width, height] : {std::tuple{V4L2_PIX_FMT_YUV420, 1920, 1080},
                                                std::tuple{V4L2_PIX_FMT_YUYV, 1280, 720}}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(rig.Device->SetFormat(fourcc, width, height)) << rig.Device->LastError().toStdString();
        const std::vector<TVideoFrame> frames = Stream(rig, 2);
        rig.Device->StopStreaming();
        ASSERT_GE(frames.size(), 2u);
        // Each format must stream at the size that was set and decode close to the source picture.
        EXPECT_EQ(frames[1].Picture.size(), QSize(width, height));
        EXPECT_LT(MeanDifference(frames[1].Picture, TestPicture(width, height)), 6.0);
        EXPECT_EQ(rig.Grabber->BufferCount(), 0);
    }
}

TEST(V4l2Device, InterlacedFramesSayTheirFieldOrder)
{
    TRig rig = Make("usbtv,interlaced");
    ASSERT_TRUE(rig.Device->Open());
    const std::vector<TVideoFrame> frames = Stream(rig, 1);
    ASSERT_GE(frames.size(), 1u);
    EXPECT_EQ(frames[0].Field, std::uint32_t(V4L2_FIELD_INTERLACED));
    // The bottom field moved: just past the edge from the white bar to the yellow one the odd row is still
    // white (a comb).
    const QImage& p = frames[0].Picture;
    // Each bar is width/8 wide, so four pixels past the first edge is inside the yellow bar.
    const int edge = p.width() / 8 + 4;
    // Yellow has almost no blue, so row 100 is yellow; row 101, from the shifted field, still
    // shows the white bar's full blue.
    EXPECT_LT(qBlue(p.pixel(edge, 100)), 60);
    EXPECT_GT(qBlue(p.pixel(edge, 101)), 200);
    TRig uvc = Make("uvc");
    ASSERT_TRUE(uvc.Device->Open());
    // The camera profile gives progressive frames.
    EXPECT_EQ(Stream(uvc, 1).at(0).Field, std::uint32_t(V4L2_FIELD_NONE));
}

} // namespace
} // namespace lumivo::video
