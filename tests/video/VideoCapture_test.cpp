// The capture component: device lists by choice, configuration records, dialogs offered, frames and loss.
#include "platform/core/Error.h"
#include "tests/video/FakeDevice.h"
#include "video/core/VideoCapture.h"
#include "video/core/VideoUtils.h"
#include "video/core/VirtualGrabber.h"

#include <QSignalSpy>
#include <cstring>
#include <linux/videodev2.h>
#include <QTest>
#include <gtest/gtest.h>

namespace lumivo::video {
namespace {

// Parse maps an empty string to the automatic choice, "none" to no video, a bare "virtual" to the
// usbtv profile, and any other text to a device path; an unknown virtual profile throws
// lumivo::Error.
TEST(VideoCapture, ChoicesFromText)
{
    EXPECT_EQ(TVideoChoice::Parse("").Kind, TVideoChoice::vkAutomatic);
    EXPECT_EQ(TVideoChoice::Parse("none").Kind, TVideoChoice::vkNone);
    EXPECT_EQ(TVideoChoice::Parse("virtual").Profile, "usbtv");
    EXPECT_EQ(TVideoChoice::Parse("virtual:stk1160").Profile, "stk1160");
    EXPECT_EQ(TVideoChoice::Parse("/dev/video3").Path, "/dev/video3");
    EXPECT_THROW(TVideoChoice::Parse("virtual:bt848"), lumivo::Error);

    // "--video" wins over the environment; a bad profile there falls back to the virtual grabber.
    qputenv("LUMIVO_VIDEO", "none");
    EXPECT_EQ(DefaultVideoChoice().Kind, TVideoChoice::vkNone);
    SetVideoOption("virtual:uvc");
    EXPECT_EQ(DefaultVideoChoice().Profile, "uvc");
    // Unlike Parse, DefaultVideoChoice does not throw on an unknown profile; it falls back to the
    // usbtv grabber.
    SetVideoOption("virtual:bt848");
    EXPECT_EQ(DefaultVideoChoice().Profile, "usbtv");
    // Clearing the option and then the variable restores the automatic default, so later tests in
    // the process start from it.
    SetVideoOption("");
    qunsetenv("LUMIVO_VIDEO");
    EXPECT_EQ(DefaultVideoChoice().Kind, TVideoChoice::vkAutomatic);
}

TEST(VideoCapture, ListsByChoice)
{
    // With "none", nothing is listed, whatever the second argument says.
    EXPECT_TRUE(ListVideoDevices(TVideoChoice::Parse("none"), true, {}).empty());
    const auto uvc = ListVideoDevices(TVideoChoice::Parse("virtual:uvc"), false, {});
    ASSERT_EQ(uvc.size(), 1u);
    EXPECT_EQ(uvc[0]->Info().Name, "USB Microscope Camera");
    // Without a choice: the virtual grabber stands in while the virtual camera is the camera.
    const auto automatic = ListVideoDevices({}, true, {});
    ASSERT_EQ(automatic.size(), 1u);
    EXPECT_EQ(automatic[0]->Info().Name, "usbtv");
    // With a real camera: the machine's devices (none here) and registered sources such as its live view.
    EXPECT_TRUE(ListVideoDevices({}, false, {}).empty());
    // A registered provider adds its devices to the automatic list under its key.
    RegisterVideoSourceProvider("liveview", [] {
        return std::vector<TVideoDevicePtr>{std::make_shared<test::FakeDevice>("Camera live view")};
    });
    const auto withLiveView = ListVideoDevices({}, false, {});
    // The provider is unregistered before the assertions, so a failing ASSERT cannot leave it
    // registered for later tests.
    UnregisterVideoSourceProvider("liveview");
    ASSERT_EQ(withLiveView.size(), 1u);
    EXPECT_EQ(withLiveView[0]->Info().Name, "Camera live view");
    // Once unregistered, the provider's device no longer appears in the list.
    EXPECT_TRUE(ListVideoDevices({}, false, {}).empty());
}

TEST(VideoCapture, ConfigurationChoosesByNameThenBus)
{
    // Two devices share a name and differ only by bus, so the bus is what tells them apart.
    auto a = std::make_shared<test::FakeDevice>("Grabber", "usb-1");
    auto b = std::make_shared<test::FakeDevice>("Grabber", "usb-2");
    auto c = std::make_shared<test::FakeDevice>("Other", "pci-1");
    TVideoCapture capture;
    capture.SetDeviceLister([=] { return std::vector<TVideoDevicePtr>{a, b, c}; });
    capture.RefreshDevices();
    EXPECT_EQ(capture.VideoCaptureDevices(), (QStringList{"Grabber", "Grabber", "Other"}));
    // Refreshing the list selects nothing, and the index stays -1 until a device is chosen.
    EXPECT_EQ(capture.VideoCaptureIndex(), -1);

    TGraphConfig config;
    config.VCapSource = "Grabber";
    config.VCapBusInfo = "usb-2";
    // Name and bus together pick b at index 1, and the record's default preview setting starts the
    // preview.
    ASSERT_TRUE(capture.ApplyConfig(config));
    EXPECT_EQ(capture.VideoCaptureIndex(), 1);
    EXPECT_TRUE(capture.IsPreviewing());
    config.VCapBusInfo = "usb-9"; // that bus is gone: the first of the name
    ASSERT_TRUE(capture.ApplyConfig(config));
    EXPECT_EQ(capture.VideoCaptureIndex(), 0);

    TGraphConfig read;
    capture.ReadConfig(read);
    EXPECT_EQ(read.VCapSource, "Grabber");
    // ReadConfig reports the device actually chosen, a at usb-1, not the bus that was asked for,
    // along with the fake's 640-wide mode.
    EXPECT_EQ(read.VCapBusInfo, "usb-1");
    EXPECT_EQ(read.VCapModeWidth, 640);

    config.VCapSource = "Missing";
    // An unknown name fails to apply and also stops the running preview.
    EXPECT_FALSE(capture.ApplyConfig(config));
    EXPECT_FALSE(capture.IsPreviewing());

    // A refresh keeps the current device when it is still listed.
    ASSERT_TRUE(capture.SetVideoCaptureIndex(2));
    capture.RefreshDevices();
    EXPECT_EQ(capture.VideoCaptureDeviceName(), "Other");
    capture.SetDeviceLister([=] { return std::vector<TVideoDevicePtr>{a}; });
    capture.RefreshDevices();
    // When the current device drops out of the list, the selection returns to -1 and that device
    // is closed.
    EXPECT_EQ(capture.VideoCaptureIndex(), -1);
    EXPECT_FALSE(c->IsOpen());
}

TEST(VideoCapture, ModeAndInputTravelThroughTheRecord)
{
    TVideoCapture capture;
    // The lister runs again on each refresh, so each refresh builds a fresh em28xx grabber.
    capture.SetDeviceLister([] { return ListVideoDevices(TVideoChoice::Parse("virtual:em28xx"), false, {}); });
    capture.RefreshDevices();
    TGraphConfig config;
    config.VCapSource = capture.VideoCaptureDevices().value(0);
    config.WantPreview = false;
    // WantPreview is false, so the mode and input are applied without streaming.
    config.SetVideoMode(0x59565955, 320, 240, 16); // UYVY
    config.VCapInput = 1;
    ASSERT_TRUE(capture.ApplyConfig(config)) << capture.LastError().toStdString();
    TGraphConfig read;
    capture.ReadConfig(read);
    EXPECT_EQ(read.VCapModeWidth, 320);
    EXPECT_EQ(read.VideoFourcc(), 0x59565955u);
    EXPECT_EQ(read.VCapInput, 1);
    EXPECT_FALSE(read.WantPreview);
    // The em28xx profile offers 15 modes; the first one is 720 wide, not the 320 that was chosen.
    EXPECT_EQ(capture.VideoModeCount(), 15);
    EXPECT_EQ(capture.VideoMode(0).Width, 720);
}

TEST(VideoCapture, DialogsOfferedFollowTheDevice)
{
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"virtual:uvc", {3, 9}},          // controls and a format only
        {"virtual:usbtv", {3, 4, 9}},     // two inputs add the crossbar
        {"virtual:em28xx", {3, 4, 5, 9}}, // a tuner adds the tuner
    };
    for (const auto& [choice, kinds] : cases) {
        TVideoCapture capture;
        // The init-capture copies the structured binding, which a plain lambda capture cannot name
        // before C++20.
        capture.SetDeviceLister([choice = choice] { return ListVideoDevices(TVideoChoice::Parse(choice), false, {}); });
        capture.RefreshDevices();
        // No dialog is offered until a device has been selected.
        EXPECT_TRUE(capture.OfferedDialogs().empty());
        ASSERT_TRUE(capture.SetVideoCaptureIndex(0));
        EXPECT_EQ(capture.OfferedDialogs(), kinds) << choice;
    }
}

TEST(VideoCapture, FramesReachTheConsumerAndLossIsReportedOnce)
{
    std::shared_ptr<VirtualGrabber> grabber;
    // The grabber is handed back through the out-pointer, so the test can unplug it later.
    TVideoDevicePtr device = CreateVirtualGrabberDevice("usbtv", [](int w, int h) {
        QImage p(w, h, QImage::Format_BGR888);
        p.fill(QColor(200, 40, 40));
        return p;
    }, &grabber);
    TVideoCapture capture;
    capture.SetDeviceLister([device] { return std::vector<TVideoDevicePtr>{device}; });
    capture.RefreshDevices();
    int frames = 0;
    QImage last;
    capture.SetFrameCallback([&](const TVideoFrame& frame) {
        ++frames;
        last = frame.Picture;
    });
    // Each frame goes both to the callback and to the FrameReady signal; the spies count the
    // signals.
    QSignalSpy signalled(&capture, &TVideoCapture::FrameReady);
    QSignalSpy lost(&capture, &TVideoCapture::DeviceLost);
    ASSERT_TRUE(capture.SetVideoCaptureIndex(0));
    // QTRY spins the event loop until two frames have arrived, failing after 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(frames >= 2, 10000);
    EXPECT_GE(signalled.count(), 2);
    // The source fill is (200, 40, 40); the thresholds of 170 and 70 allow for colour loss in the
    // pixel format.
    EXPECT_GT(qRed(last.pixel(100, 100)), 170);
    EXPECT_LT(qGreen(last.pixel(100, 100)), 70);

    grabber->Unplug();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
    // The extra 100 ms wait gives a second DeviceLost a chance to arrive; the count must still be
    // one.
    QTest::qWait(100);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(capture.IsPreviewing());
    // After the loss, restarting the preview fails and leaves an error text.
    EXPECT_FALSE(capture.StartPreview());
    EXPECT_FALSE(capture.LastError().isEmpty());
}

// A capture over one virtual grabber of a profile, with the camera's picture a flat colour.
struct TGrabberRig {
    std::shared_ptr<VirtualGrabber> Grabber;
    TVideoDevicePtr Device;
    TVideoCapture Capture;
    // The default picture is a flat green fill, (40, 160, 40).
    explicit TGrabberRig(const QString& profile, TPictureSource picture = [](int w, int h) {
        QImage p(w, h, QImage::Format_BGR888);
        p.fill(QColor(40, 160, 40));
        return p;
    })
    {
        Device = CreateVirtualGrabberDevice(profile, std::move(picture), &Grabber);
        Capture.SetDeviceLister([device = Device] { return std::vector<TVideoDevicePtr>{device}; });
        Capture.RefreshDevices();
    }
};

TEST(VideoCapture, TheRecordFindsTheDeviceByDriverAndKeepsItsModeRateAndInput)
{
    TGrabberRig uvc("uvc");
    ASSERT_TRUE(uvc.Capture.SetVideoCaptureIndex(0));
    // The mode is set on the device directly, so ReadConfig must read it back from the device and
    // not from an earlier record.
    ASSERT_TRUE(uvc.Device->SetFormat(V4L2_PIX_FMT_YUYV, 1280, 720));
    ASSERT_TRUE(uvc.Device->SetFrameInterval(1, 5));
    TGraphConfig stored;
    uvc.Capture.ReadConfig(stored);
    EXPECT_EQ(stored.VCapDriver, "uvcvideo");
    // An interval of 1/5 s reads back as 2000000, which is 10^7 units per second; 333333 later is
    // 1/30 s on the same scale.
    EXPECT_EQ(stored.VCapTimePerFrame, 2000000);
    // The round trip through strings makes the rest of the test work on the stored form of the
    // record.
    stored = TGraphConfig::FromStrings(stored.ToStrings());

    // Plugged in again elsewhere: another node and bus, the same driver and card.
    TGrabberRig again("uvc");
    TVideoDeviceInfo moved = again.Device->Info();
    // The stored bus matches no rig, so the match has to come from driver and card name.
    ASSERT_NE(moved.BusInfo, "usb-0000:00:1d.0-7");
    stored.VCapBusInfo = "usb-0000:00:1d.0-7";
    stored.WantPreview = false;
    // WantPreview is false so that the format and rate are applied without streaming.
    ASSERT_TRUE(again.Capture.ApplyConfig(stored)) << again.Capture.LastError().toStdString();
    EXPECT_EQ(again.Grabber->PixelFormat(), V4L2_PIX_FMT_YUYV);
    EXPECT_EQ(again.Grabber->Width(), 1280);
    EXPECT_EQ(again.Device->Format()->TimePerFrame, 2000000);
    // Another driver with the same card text is another device.
    stored.VCapDriver = "em28xx";
    // The same card text under another driver does not match, so applying fails.
    EXPECT_FALSE(again.Capture.ApplyConfig(stored));

    // The chosen input comes back by index and name.
    TGrabberRig stk("stk1160,signal=2");
    ASSERT_TRUE(stk.Capture.SetVideoCaptureIndex(0));
    ASSERT_TRUE(stk.Device->SetInput(2));
    // ReadConfig overwrites the uvc record, giving the input's index and name.
    stk.Capture.ReadConfig(stored);
    EXPECT_EQ(stored.VCapInput, 2);
    EXPECT_EQ(stored.VCapInputName, "Composite2");
    // The input is moved away first, so a return to input 2 can only come from applying the
    // record.
    ASSERT_TRUE(stk.Device->SetInput(0));
    stored.WantPreview = false;
    ASSERT_TRUE(stk.Capture.ApplyConfig(stored));
    EXPECT_EQ(stk.Grabber->CurrentInput(), 2);
}

TEST(VideoCapture, FailuresAreNamedForTheLiveArea)
{
    TGrabberRig busy("usbtv,busy");
    QSignalSpy changed(&busy.Capture, &TVideoCapture::FailureChanged);
    // With a busy device, either the selection fails or the preview does not run; both are
    // accepted.
    EXPECT_FALSE(busy.Capture.SetVideoCaptureIndex(0) && busy.Capture.IsPreviewing());
    EXPECT_EQ(busy.Capture.Failure(), vfBusy);
    // The failure text is the localised message for a device that another program is using.
    EXPECT_TRUE(busy.Capture.FailureText().contains("používá jiný program")) << busy.Capture.FailureText().toStdString();
    EXPECT_GE(changed.count(), 1);
    busy.Grabber->SetHeldByOtherProgram(false);
    ASSERT_TRUE(busy.Capture.StartPreview());
    // Releasing the device alone does not clear the failure; the first good frame after the
    // restart clears it, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(busy.Capture.Failure(), vfNone, 10000); // a good frame clears it

    // An NTSC camera on a grabber set to PAL: every frame ends short.
    TGrabberRig stk("stk1160");
    // The signal is NTSC but the grabber is then set to PAL, so every frame ends short.
    stk.Grabber->SetSignalStandard(V4L2_STD_NTSC_M);
    ASSERT_TRUE(stk.Capture.SetVideoCaptureIndex(0));
    ASSERT_TRUE(stk.Device->SetStandard(V4L2_STD_PAL_B));
    QTRY_VERIFY_WITH_TIMEOUT(stk.Device->FramesShort() >= 3, 10000);
    // CheckDevice is called explicitly so that the short-frame count is turned into a failure now,
    // without waiting for a later check.
    stk.Capture.CheckDevice();
    EXPECT_EQ(stk.Capture.Failure(), vfShortFrames);
    EXPECT_TRUE(stk.Capture.FailureText().contains("PAL/NTSC"));

    // A device lost while nothing streams is noticed too.
    TGrabberRig idle("usbtv");
    QSignalSpy lost(&idle.Capture, &TVideoCapture::DeviceLost);
    TGraphConfig config;
    config.VCapSource = "usbtv";
    config.WantPreview = false;
    // The device is applied without a preview, so no stream is running when it is unplugged.
    ASSERT_TRUE(idle.Capture.ApplyConfig(config));
    idle.Grabber->Unplug();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    EXPECT_EQ(idle.Capture.Failure(), vfLost);
    // Noticing the loss also closes the device.
    EXPECT_FALSE(idle.Device->IsOpen());
}

TEST(VideoCapture, InterlacedFramesAreDeinterlacedForTheLivePictureOnly)
{
    // Stripes of one line: what a fast-moving specimen looks like in two fields.
    TGrabberRig rig("usbtv", [](int w, int h) {
        QImage p(w, h, QImage::Format_BGR888);
        for (int row = 0; row < h; ++row)
            std::memset(p.scanLine(row), row % 2 ? 235 : 16, std::size_t(w) * 3);
        return p;
    });
    TVideoFrame frame;
    rig.Capture.SetFrameCallback([&](const TVideoFrame& f) { frame = f; });
    // Blending is the default; the test switches to line doubling.
    ASSERT_EQ(rig.Capture.Deinterlacing(), diBlend); // the default
    rig.Capture.SetDeinterlacing(diLineDouble);
    ASSERT_TRUE(rig.Capture.SetVideoCaptureIndex(0));
    QTRY_VERIFY_WITH_TIMEOUT(!frame.Picture.isNull(), 10000);
    // Picture is the deinterlaced live image, and Delivered is the untouched frame.
    const QImage live = frame.Picture, still = frame.Delivered;
    // Line doubling makes rows 100 and 101 nearly equal in the live picture, while the delivered
    // frame keeps the stripes more than 150 apart.
    EXPECT_LT(std::abs(qGray(live.pixel(50, 100)) - qGray(live.pixel(50, 101))), 4);
    EXPECT_GT(std::abs(qGray(still.pixel(50, 100)) - qGray(still.pixel(50, 101))), 150);
}

TEST(VideoCapture, FirstSetUpOfACameraTakesItsLargestSmoothMode)
{
    TGrabberRig uvc("uvc");
    ASSERT_TRUE(uvc.Capture.SetVideoCaptureIndex(0));
    // On failure, the device's own last error is printed.
    ASSERT_TRUE(ApplyDeviceDefaults(uvc.Capture)) << uvc.Device->LastError().toStdString();
    // The uvc profile's largest mode at the smoothest rate is MJPEG at 1920 wide and 1/30 s.
    EXPECT_EQ(uvc.Grabber->PixelFormat(), V4L2_PIX_FMT_MJPEG);
    EXPECT_EQ(uvc.Grabber->Width(), 1920);
    EXPECT_EQ(uvc.Device->Format()->TimePerFrame, 333333);
}

} // namespace
} // namespace lumivo::video
