// The capture component: device lists by choice, configuration records, dialogs offered, frames and loss.
#include "platform/core/Error.h"
#include "tests/video/FakeDevice.h"
#include "video/core/VideoCapture.h"
#include "video/core/VirtualGrabber.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace lumivo::video {
namespace {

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
    SetVideoOption("virtual:bt848");
    EXPECT_EQ(DefaultVideoChoice().Profile, "usbtv");
    SetVideoOption("");
    qunsetenv("LUMIVO_VIDEO");
    EXPECT_EQ(DefaultVideoChoice().Kind, TVideoChoice::vkAutomatic);
}

TEST(VideoCapture, ListsByChoice)
{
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
    RegisterVideoSourceProvider("liveview", [] {
        return std::vector<TVideoDevicePtr>{std::make_shared<test::FakeDevice>("Camera live view")};
    });
    const auto withLiveView = ListVideoDevices({}, false, {});
    UnregisterVideoSourceProvider("liveview");
    ASSERT_EQ(withLiveView.size(), 1u);
    EXPECT_EQ(withLiveView[0]->Info().Name, "Camera live view");
    EXPECT_TRUE(ListVideoDevices({}, false, {}).empty());
}

TEST(VideoCapture, ConfigurationChoosesByNameThenBus)
{
    auto a = std::make_shared<test::FakeDevice>("Grabber", "usb-1");
    auto b = std::make_shared<test::FakeDevice>("Grabber", "usb-2");
    auto c = std::make_shared<test::FakeDevice>("Other", "pci-1");
    TVideoCapture capture;
    capture.SetDeviceLister([=] { return std::vector<TVideoDevicePtr>{a, b, c}; });
    capture.RefreshDevices();
    EXPECT_EQ(capture.VideoCaptureDevices(), (QStringList{"Grabber", "Grabber", "Other"}));
    EXPECT_EQ(capture.VideoCaptureIndex(), -1);

    TGraphConfig config;
    config.VCapSource = "Grabber";
    config.VCapBusInfo = "usb-2";
    ASSERT_TRUE(capture.ApplyConfig(config));
    EXPECT_EQ(capture.VideoCaptureIndex(), 1);
    EXPECT_TRUE(capture.IsPreviewing());
    config.VCapBusInfo = "usb-9"; // that bus is gone: the first of the name
    ASSERT_TRUE(capture.ApplyConfig(config));
    EXPECT_EQ(capture.VideoCaptureIndex(), 0);

    TGraphConfig read;
    capture.ReadConfig(read);
    EXPECT_EQ(read.VCapSource, "Grabber");
    EXPECT_EQ(read.VCapBusInfo, "usb-1");
    EXPECT_EQ(read.VCapModeWidth, 640);

    config.VCapSource = "Missing";
    EXPECT_FALSE(capture.ApplyConfig(config));
    EXPECT_FALSE(capture.IsPreviewing());

    // A refresh keeps the current device when it is still listed.
    ASSERT_TRUE(capture.SetVideoCaptureIndex(2));
    capture.RefreshDevices();
    EXPECT_EQ(capture.VideoCaptureDeviceName(), "Other");
    capture.SetDeviceLister([=] { return std::vector<TVideoDevicePtr>{a}; });
    capture.RefreshDevices();
    EXPECT_EQ(capture.VideoCaptureIndex(), -1);
    EXPECT_FALSE(c->IsOpen());
}

TEST(VideoCapture, ModeAndInputTravelThroughTheRecord)
{
    TVideoCapture capture;
    capture.SetDeviceLister([] { return ListVideoDevices(TVideoChoice::Parse("virtual:em28xx"), false, {}); });
    capture.RefreshDevices();
    TGraphConfig config;
    config.VCapSource = capture.VideoCaptureDevices().value(0);
    config.WantPreview = false;
    config.SetVideoMode(0x59565955, 320, 240, 16); // UYVY
    config.VCapInput = 1;
    ASSERT_TRUE(capture.ApplyConfig(config)) << capture.LastError().toStdString();
    TGraphConfig read;
    capture.ReadConfig(read);
    EXPECT_EQ(read.VCapModeWidth, 320);
    EXPECT_EQ(read.VideoFourcc(), 0x59565955u);
    EXPECT_EQ(read.VCapInput, 1);
    EXPECT_FALSE(read.WantPreview);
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
        capture.SetDeviceLister([choice = choice] { return ListVideoDevices(TVideoChoice::Parse(choice), false, {}); });
        capture.RefreshDevices();
        EXPECT_TRUE(capture.OfferedDialogs().empty());
        ASSERT_TRUE(capture.SetVideoCaptureIndex(0));
        EXPECT_EQ(capture.OfferedDialogs(), kinds) << choice;
    }
}

TEST(VideoCapture, FramesReachTheConsumerAndLossIsReportedOnce)
{
    std::shared_ptr<VirtualGrabber> grabber;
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
    QSignalSpy signalled(&capture, &TVideoCapture::FrameReady);
    QSignalSpy lost(&capture, &TVideoCapture::DeviceLost);
    ASSERT_TRUE(capture.SetVideoCaptureIndex(0));
    QTRY_VERIFY_WITH_TIMEOUT(frames >= 2, 10000);
    EXPECT_GE(signalled.count(), 2);
    EXPECT_GT(qRed(last.pixel(100, 100)), 170);
    EXPECT_LT(qGreen(last.pixel(100, 100)), 70);

    grabber->Unplug();
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
    QTest::qWait(100);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(capture.IsPreviewing());
    EXPECT_FALSE(capture.StartPreview());
    EXPECT_FALSE(capture.LastError().isEmpty());
}

} // namespace
} // namespace lumivo::video
