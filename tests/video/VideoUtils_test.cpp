// The device utilities over the virtual grabber's profiles and a few hand-made devices.
#include "tests/video/FakeDevice.h"
#include "video/core/VideoUtils.h"
#include "video/core/VirtualGrabber.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace lumivo::video {
namespace {

// Builds one capture over a single device: a profile rig applies the device by name without a
// preview, and a device rig only selects index 0.
struct TRig {
    TVideoCapture Capture;
    std::shared_ptr<VirtualGrabber> Grabber;
    explicit TRig(const QString& profile)
    {
        // An empty picture source is passed here, and RoutingFindsTheJack sets its own source
        // later.
        TVideoDevicePtr device = CreateVirtualGrabberDevice(profile, {}, &Grabber);
        Capture.SetDeviceLister([device] { return std::vector<TVideoDevicePtr>{device}; });
        Capture.RefreshDevices();
        TGraphConfig config;
        config.VCapSource = device->Info().Name;
        config.WantPreview = false;
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used inside a constructor.
        EXPECT_TRUE(Capture.ApplyConfig(config));
    }
    explicit TRig(TVideoDevicePtr device)
    {
        Capture.SetDeviceLister([device] { return std::vector<TVideoDevicePtr>{device}; });
        Capture.RefreshDevices();
        // The result is not checked, so a device that fails to open still leaves a usable rig for
        // the failure tests.
        Capture.SetVideoCaptureIndex(0);
    }
};

TEST(VideoUtils, DeviceFamilyByNameFragmentInTableOrder)
{
    // Matching ignores case and looks for a name fragment, in table order; an empty name or a name
    // that matches nothing gives family 0.
    const std::pair<const char*, int> cases[] = {
        {"Leadtek WinFast TV2000", 3}, {"winfast", 3},       {"USB 2.0 CAPTURE", 2}, {"USB 2.0 ATI Grabber", 2},
        {"ATI TV Wonder", 4},          {"Grand TV Capture", 1}, {"Live! Pro Video", 1},  {"", 0},
        {"usbtv", 0},                  {"usb 2.0 capture", 2},
    };
    for (const auto& [name, family] : cases)
        EXPECT_EQ(GetDeviceFamily(QString::fromUtf8(name)), family) << name;
}

TEST(VideoUtils, StandardBitsTranslateBothWays)
{
    // The layouts differ: PAL-B is 0x10 here and 0x1 in V4L2, NTSC-M 0x1 here and 0x1000 there.
    const std::pair<int, std::uint64_t> cases[] = {
        {0x10, V4L2_STD_PAL_B},     {0x1, V4L2_STD_NTSC_M},        {0x20, V4L2_STD_PAL_D},
        {0x800, V4L2_STD_PAL_60},   {0x80000, V4L2_STD_SECAM_LC},  {0x4, V4L2_STD_NTSC_443},
        {0x400, V4L2_STD_PAL_N},    {0x2, V4L2_STD_NTSC_M_JP},
    };
    // Each value must convert both ways, so every row of the table is a one-to-one pair.
    for (const auto& [value, v4l2] : cases) {
        EXPECT_EQ(StandardToV4l2(value), v4l2) << value;
        EXPECT_EQ(StandardFromV4l2(v4l2), value) << value;
    }
    EXPECT_EQ(StandardToV4l2(0), 0u);
    // Zero and a bit outside the table both convert to no V4L2 bits.
    EXPECT_EQ(StandardToV4l2(0x100000), 0u);
    // A group read back: the value set when the group holds it, else the first table row it touches.
    EXPECT_EQ(StandardFromV4l2(V4L2_STD_PAL, V4L2_STD_PAL_G), 0x40);
    EXPECT_EQ(StandardFromV4l2(V4L2_STD_PAL), 0x10);
    // PAL_B is not in the 525/60 group, so the group's first table row, NTSC-M (0x1), is returned.
    EXPECT_EQ(StandardFromV4l2(V4L2_STD_525_60, V4L2_STD_PAL_B), 0x1);
    EXPECT_EQ(StandardFromV4l2(V4L2_STD_PAL_K), 0x20); // folded onto PAL-D
    // A standard that no table row covers reads back as UnreadableStandard.
    EXPECT_EQ(StandardFromV4l2(V4L2_STD_ATSC_8_VSB), UnreadableStandard);
}

TEST(VideoUtils, InputTypesFromNames)
{
    // The name decides the type unless the tuner flag is set; the first type named in the text
    // wins, so "S-Video over composite" is S-Video.
    const std::tuple<const char*, bool, int> cases[] = {
        {"S-Video", false, ptSVideo},     {"Composite", false, ptComposite}, {"Composite3", false, ptComposite},
        {"SVideo 1", false, ptSVideo},    {"CVBS", false, ptComposite},       {"Television", true, ptTuner},
        {"Camera 1", false, ptUnknown},   {"S-Video over composite video", false, ptSVideo},
    };
    for (const auto& [name, tuner, type] : cases)
        EXPECT_EQ(PhysicalTypeOfInput(QString::fromUtf8(name), tuner), type) << name;
}

TEST(VideoUtils, StandardListInTableOrder)
{
    TRig rig(std::make_shared<test::FakeDevice>("decoder", "", V4L2_STD_PAL_B | V4L2_STD_PAL_D | V4L2_STD_NTSC_M));
    // The entries follow table order, not bit order; each label is padded to eight characters and
    // paired with its value (1, 16 and 32).
    const QList<QPair<QString, int>> expected{{"NTSC-M  ", 1}, {"PAL-B   ", 16}, {"PAL-D   ", 32}};
    EXPECT_EQ(GetTVStandardList(rig.Capture), expected);

    TRig none(std::make_shared<test::FakeDevice>("webcam"));
    EXPECT_TRUE(GetTVStandardList(none.Capture).isEmpty());
    // With no standards, GetTVStandard returns 32, which is the PAL-D value from the translation
    // table.
    EXPECT_EQ(GetTVStandard(none.Capture), 32);
    EXPECT_FALSE(SetTVStandard(none.Capture, 0x10));
}

TEST(VideoUtils, StandardsOnTheGrabbers)
{
    // Setting 0x10 stores the whole PAL group on the grabber, and reading back uses the value that
    // was set to give 0x10 again.
    TRig usbtv("usbtv"); // keeps the group: read back as the value that was set
    ASSERT_TRUE(SetTVStandard(usbtv.Capture, 0x10));
    EXPECT_EQ(usbtv.Grabber->CurrentStandard(), V4L2_STD_PAL);
    EXPECT_EQ(GetTVStandard(usbtv.Capture), 0x10);
    ASSERT_TRUE(SetTVStandard(usbtv.Capture, 0x1));
    EXPECT_EQ(GetTVStandard(usbtv.Capture), 0x1);
    EXPECT_FALSE(SetTVStandard(usbtv.Capture, 0x40000)); // SECAM-L: not this grabber's

    TRig em("em28xx");
    // Unlike usbtv, em28xx stores the single NTSC-M bit.
    ASSERT_TRUE(SetTVStandard(em.Capture, 0x1));
    EXPECT_EQ(em.Grabber->CurrentStandard(), V4L2_STD_NTSC_M);
    // em28xx supports 19 of the table's standards.
    EXPECT_EQ(GetTVStandardList(em.Capture).size(), 19);
}

TEST(VideoUtils, RoutingFindsTheJackWithThePictureAndNeverMovesAWorkingOne)
{
    // Composite0..3 and S-Video; the camera's picture on Composite1. The type's last input (Composite3) is
    // the wrong one.
    TRig stk("stk1160,signal=1");
    // A flat grey picture lets the router tell the jack that carries a signal from the empty ones.
    stk.Grabber->SetPictureSource([](int w, int h) {
        QImage p(w, h, QImage::Format_BGR888);
        p.fill(Qt::gray);
        return p;
    });
    // Routing tries the composite jacks and stops at Composite1, where the signal is, rather than
    // taking the type's last input.
    EXPECT_TRUE(RouteVideoInput(stk.Capture, ptComposite));
    EXPECT_EQ(stk.Grabber->CurrentInput(), 1);
    EXPECT_EQ(GetVideoInputType(stk.Capture), ptComposite);
    // Routed again (a restart, a full-screen toggle): it stays.
    const std::size_t requests = stk.Grabber->Requests().size();
    EXPECT_TRUE(RouteVideoInput(stk.Capture, ptComposite));
    EXPECT_EQ(stk.Grabber->CurrentInput(), 1);
    for (std::size_t i = requests; i < stk.Grabber->Requests().size(); ++i)
        EXPECT_NE(stk.Grabber->Requests()[i], VIDIOC_S_INPUT);
    EXPECT_TRUE(RouteVideoInput(stk.Capture, ptSVideo));
    // S-Video is input 4 on this profile.
    EXPECT_EQ(stk.Grabber->CurrentInput(), 4);
    EXPECT_EQ(GetVideoInputType(stk.Capture), ptSVideo);
    // This grabber has no decoder or tuner input, so those routes fail and the input stays at 4.
    EXPECT_FALSE(RouteVideoInput(stk.Capture, ptVideoDecoder));
    EXPECT_FALSE(RouteVideoInput(stk.Capture, ptTuner));
    EXPECT_FALSE(RouteVideoInput(stk.Capture, ptFailure)); // a failed reading is never replayed
    EXPECT_EQ(stk.Grabber->CurrentInput(), 4);

    stk.Grabber->FailRequest(VIDIOC_S_INPUT, EIO);
    // Routing to composite would have to switch away from input 4, and the failed VIDIOC_S_INPUT
    // makes it fail.
    EXPECT_FALSE(RouteVideoInput(stk.Capture, ptComposite));
    stk.Grabber->FailRequest(VIDIOC_G_INPUT, EIO);
    // A failed VIDIOC_G_INPUT reads as ptFailure, which is not the same as an unknown type.
    EXPECT_EQ(GetVideoInputType(stk.Capture), ptFailure);

    // An input whose name tells no type is not a failure, and can be routed to.
    TRig uvc("uvc");
    EXPECT_EQ(GetVideoInputType(uvc.Capture), ptUnknown);
    EXPECT_NE(ptUnknown, ptFailure);
    EXPECT_TRUE(RouteVideoInput(uvc.Capture, ptUnknown));
}

TEST(VideoUtils, ProcAmpSliders)
{
    // Brightness 200 is set so that the default and the current value give different positions.
    TRig stk("stk1160"); // brightness 0..255, default 128
    ASSERT_TRUE(stk.Capture.Device()->SetControl(V4L2_CID_BRIGHTNESS, 200));
    TProcAmpSlider slider = ProcAmpSliderSetup(stk.Capture, paBrightness, true);
    EXPECT_EQ(slider.State, TProcAmpSlider::psSet);
    // The slider runs in reverse: with true it shows the default, 255 + 0 - 128 = 127.
    EXPECT_EQ(slider.Position, 127);
    EXPECT_EQ(slider.Maximum + slider.Minimum - slider.Position, 128);
    // The test expects a tick frequency of 12 for the 0..255 range.
    EXPECT_EQ(slider.TickFrequency, 12);
    // With false it shows the current value: 255 - 200 = 55.
    EXPECT_EQ(ProcAmpSliderSetup(stk.Capture, paBrightness, false).Position, 55);

    TRig usbtv("usbtv"); // hue -0xdff..0xdff: the formula holds with a negative minimum
    ASSERT_TRUE(SetProcAmp(usbtv.Capture, paHue, 0x100));
    slider = ProcAmpSliderSetup(usbtv.Capture, paHue, false);
    EXPECT_EQ(slider.Minimum, -0xdff);
    // With min -0xdff and max 0xdff, a hue of 0x100 sits at position -0x100.
    EXPECT_EQ(slider.Maximum + slider.Minimum - slider.Position, 0x100);
    // Hue and saturation are numbered the other way round in V4L2.
    ASSERT_TRUE(SetProcAmp(usbtv.Capture, paSaturation, 7));
    // paSaturation sets V4L2_CID_SATURATION, and the earlier hue is left unchanged.
    EXPECT_EQ(usbtv.Grabber->ControlValue(V4L2_CID_SATURATION), 7);
    EXPECT_EQ(usbtv.Grabber->ControlValue(V4L2_CID_HUE), 0x100);

    TRig em("em28xx"); // no hue: that slider is disabled, the others work
    EXPECT_EQ(ProcAmpSliderSetup(em.Capture, paHue, false).State, TProcAmpSlider::psDisabled);
    EXPECT_EQ(ProcAmpSliderSetup(em.Capture, paContrast, false).State, TProcAmpSlider::psSet);
    em.Grabber->FailRequest(VIDIOC_G_CTRL, EIO);
    // A failing VIDIOC_G_CTRL disables a slider that would otherwise work.
    EXPECT_EQ(ProcAmpSliderSetup(em.Capture, paContrast, false).State, TProcAmpSlider::psDisabled);

    TRig none(std::make_shared<test::FakeDevice>("webcam")); // no picture controls: sliders left alone
    EXPECT_FALSE(OffersProcAmp(none.Capture));
    // With no picture controls at all, the result is psUnchanged, not psDisabled.
    EXPECT_EQ(ProcAmpSliderSetup(none.Capture, paBrightness, true).State, TProcAmpSlider::psUnchanged);
}

TEST(VideoUtils, CaptureFormatRestartsThePreviewEitherWay)
{
    TRig em("em28xx"); // has a scaler
    ASSERT_TRUE(em.Capture.StartPreview());
    // em28xx scales to 352x288; the true argument has the preview restarted afterwards.
    EXPECT_TRUE(SetCaptureFormat(em.Capture, csRGB24, 352, 288, true));
    EXPECT_TRUE(em.Capture.IsPreviewing());
    EXPECT_EQ(GetCaptureFormat(em.Capture)->Width, 352);
    EXPECT_EQ(em.Grabber->PixelFormat(), V4L2_PIX_FMT_YUYV); // the compression is kept

    TRig usbtv("usbtv"); // fixed size: fails honestly, and the preview runs again
    ASSERT_TRUE(usbtv.Capture.StartPreview());
    // usbtv cannot change size, so the call fails, yet the preview is still running afterwards.
    EXPECT_FALSE(SetCaptureFormat(usbtv.Capture, csRGB24, 352, 288, true));
    EXPECT_TRUE(usbtv.Capture.IsPreviewing());

    auto fake = std::make_shared<test::FakeDevice>("liveview"); // a source whose format cannot be set
    TRig live(fake);
    ASSERT_TRUE(live.Capture.StartPreview());
    // A source whose format cannot be set fails the same way and keeps previewing.
    EXPECT_FALSE(SetCaptureFormat(live.Capture, csRGB24, 352, 288, true));
    EXPECT_TRUE(live.Capture.IsPreviewing());
}

TEST(VideoUtils, DeviceDefaults)
{
    TRig em("em28xx");
    // Input and standard are first moved away from the defaults, so the assertions show that the
    // defaults were applied.
    ASSERT_TRUE(RouteVideoInput(em.Capture, ptSVideo));
    EXPECT_TRUE(ApplyDeviceDefaults(em.Capture));
    EXPECT_EQ(em.Grabber->CurrentStandard(), V4L2_STD_PAL_B);
    EXPECT_EQ(em.Grabber->CurrentInput(), 0);
    EXPECT_EQ(em.Grabber->Width(), 352);
    EXPECT_EQ(em.Grabber->Height(), 288);

    // A fixed-size grabber cannot take the size; standard and input are put on it all the same.
    TRig usbtv("usbtv");
    ASSERT_TRUE(RouteVideoInput(usbtv.Capture, ptSVideo));
    // The call fails on the size alone; standard 0x10 and input 0 are still applied, and the
    // height stays 576.
    EXPECT_FALSE(ApplyDeviceDefaults(usbtv.Capture));
    EXPECT_EQ(GetTVStandard(usbtv.Capture), 0x10);
    EXPECT_EQ(usbtv.Grabber->CurrentInput(), 0);
    EXPECT_EQ(usbtv.Grabber->Height(), 576);
}

TEST(VideoUtils, PageButtonsMapOntoStandardGroupsAndInputs)
{
    TRig usbtv("usbtv");
    // A button caption selects a standard group or an input type, and IsPageButtonChecked reflects
    // the current state.
    EXPECT_TRUE(ClickPageButton(usbtv.Capture, "PAL"));
    EXPECT_TRUE(IsPageButtonChecked(usbtv.Capture, "PAL"));
    EXPECT_FALSE(IsPageButtonChecked(usbtv.Capture, "NTSC"));
    EXPECT_TRUE(ClickPageButton(usbtv.Capture, "S-Video"));
    EXPECT_TRUE(IsPageButtonChecked(usbtv.Capture, "S-Video"));
    EXPECT_FALSE(IsPageButtonChecked(usbtv.Capture, "Composite Video"));
    EXPECT_TRUE(ClickPageButton(usbtv.Capture, "NTSC"));
    EXPECT_TRUE(IsPageButtonChecked(usbtv.Capture, "NTSC"));
    // usbtv has no SECAM, so that button fails.
    EXPECT_FALSE(ClickPageButton(usbtv.Capture, "SECAM"));

    TRig uvc("uvc");
    for (const char* caption : {"PAL", "NTSC", "Composite Video", "S-Video"}) {
        // uvc has neither standards nor these inputs, so every button fails and none is checked.
        EXPECT_FALSE(ClickPageButton(uvc.Capture, caption)) << caption;
        EXPECT_FALSE(IsPageButtonChecked(uvc.Capture, caption)) << caption;
    }
}

TEST(VideoUtils, NoDeviceGivesTheFailureValues)
{
    TVideoCapture capture;
    capture.SetDeviceLister([] { return std::vector<TVideoDevicePtr>{}; });
    capture.RefreshDevices();
    // With an empty list, nothing is selected and each call gives its failure value; GetTVStandard
    // still returns 32.
    EXPECT_FALSE(ApplyDeviceDefaults(capture));
    EXPECT_FALSE(GetCaptureFormat(capture));
    EXPECT_FALSE(SetCaptureFormat(capture, csRGB24, 352, 288, true));
    EXPECT_FALSE(RouteVideoInput(capture, ptComposite));
    EXPECT_EQ(GetVideoInputType(capture), ptFailure);
    EXPECT_FALSE(SetTVStandard(capture, 0x10));
    EXPECT_EQ(GetTVStandard(capture), 32);
    EXPECT_TRUE(GetTVStandardList(capture).isEmpty());
    EXPECT_EQ(ProcAmpSliderSetup(capture, paBrightness, true).State, TProcAmpSlider::psUnchanged);
    EXPECT_FALSE(ClickPageButton(capture, "PAL"));
}

} // namespace
} // namespace lumivo::video
