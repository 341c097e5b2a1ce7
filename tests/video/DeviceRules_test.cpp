// The rules that choose a device, an input, a camera's first mode, and the failure messages.
#include "video/core/DeviceRules.h"
#include "video/core/Deinterlace.h"

#include <cstring>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace lumivo::video {
namespace {

// The arguments come in the order card, driver, bus, while the record is built as card, bus, node,
// driver. Every device gets the same node.
TVideoDeviceInfo Info(const char* card, const char* driver, const char* bus)
{
    return {QString::fromUtf8(card), QString::fromUtf8(bus), QStringLiteral("/dev/video0"), QString::fromUtf8(driver)};
}

TEST(DeviceRules, KindByDriverNotByName)
{
    // Only the driver decides the kind: a card-like text such as "USB 2.0" and an empty driver are
    // dkOther, and so is vivid.
    const std::pair<const char*, TDeviceKind> cases[] = {
        {"usbtv", dkAnalogGrabber},  {"em28xx", dkAnalogGrabber}, {"stk1160", dkAnalogGrabber},
        {"saa7134", dkAnalogGrabber}, {"bttv", dkAnalogGrabber},  {"cx23885", dkAnalogGrabber},
        {"uvcvideo", dkCamera},      {"vivid", dkOther},          {"", dkOther},
        {"USB 2.0", dkOther},
    };
    for (const auto& [driver, kind] : cases)
        EXPECT_EQ(DeviceKindOfDriver(QString::fromUtf8(driver)), kind) << driver;
}

TEST(DeviceRules, DefaultDevicePrefersTheGrabberOverAWebcamOfAnyName)
{
    // A laptop webcam named like a grabber of the old name lists, beside a real grabber.
    const std::vector<TVideoDeviceInfo> both{Info("USB 2.0 Camera", "uvcvideo", "usb-1"),
                                             Info("stk1160", "stk1160", "usb-2")};
    // The grabber at index 1 wins even though a camera with a grabber-like name comes first.
    EXPECT_EQ(ChooseDefaultDevice(both), 1);
    // With no grabber, the camera is taken over a device of another kind.
    EXPECT_EQ(ChooseDefaultDevice({Info("Integrated Camera", "uvcvideo", "usb-1"), Info("x", "vivid", "p")}), 0);
    // A lone device of kind other is still chosen, while two such devices give -1, as does an
    // empty list.
    EXPECT_EQ(ChooseDefaultDevice({Info("HDMI", "vivid", "p")}), 0);
    EXPECT_EQ(ChooseDefaultDevice({Info("a", "vivid", "p"), Info("b", "vivid", "q")}), -1);
    EXPECT_EQ(ChooseDefaultDevice({}), -1);
}

TEST(DeviceRules, StoredDeviceIsFoundAfterReplugging)
{
    // The two grabbers differ only in their bus, as identical grabbers plugged into different
    // ports would.
    const std::vector<TVideoDeviceInfo> devices{
        Info("stk1160", "stk1160", "usb-0000:00:14.0-1"), Info("stk1160", "stk1160", "usb-0000:00:14.0-2"),
        Info("UVC Camera (046d:0825)", "uvcvideo", "usb-0000:00:14.0-3")};
    // A record with a driver matches only devices with that driver and card; the bus then picks
    // among equal devices. If the bus is gone, the first equal device is taken. A record without a
    // driver goes by card and bus, and a record with every field empty finds nothing.
    struct TCase {
        TStoredDevice Stored;
        int Expected;
    } cases[] = {
        {{"stk1160", "usb-0000:00:14.0-2", "stk1160"}, 1},         // the second of two identical grabbers
        {{"stk1160", "usb-0000:00:1d.0-4", "stk1160"}, 0},         // plugged into another port
        {{"uvcvideo", "usb-0000:00:1d.0-4", "UVC Camera (046d:0825)"}, 2},
        {{"em28xx", "usb-0000:00:14.0-1", "stk1160"}, -1},         // same card text, another driver
        {{"", "usb-0000:00:14.0-2", "stk1160"}, 1},                // a record without a driver: card and bus
        {{"", "", "stk1160"}, 0},
        {{"", "", ""}, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.Stored.Driver + "|" + c.Stored.BusInfo + "|" + c.Stored.Card).toStdString());
        EXPECT_EQ(FindStoredDevice(devices, c.Stored), c.Expected);
    }
}

// Four composite inputs 0 to 3 and S-Video at 4. The last field is true on every input except
// withSignal, which makes that the only input with a picture; -1 leaves none with a picture.
std::vector<TVideoInput> Stk1160(int withSignal)
{
    std::vector<TVideoInput> inputs;
    for (int i = 0; i < 4; ++i)
        inputs.push_back({i, QStringLiteral("Composite%1").arg(i), ptComposite, V4L2_STD_ALL, i != withSignal});
    inputs.push_back({4, QStringLiteral("S-Video"), ptSVideo, V4L2_STD_ALL, 4 != withSignal});
    return inputs;
}

TEST(DeviceRules, InputRoutingKeepsTheChoiceAndPrefersASignal)
{
    // Current is the input routed now, Chosen the stored user choice as index and name, and Wanted
    // the port type asked for. nullopt means route nothing.
    struct TCase {
        const char* What;
        std::vector<TVideoInput> Inputs;
        int Current;
        TInputChoice Chosen;
        int Wanted;
        // The name case shows that a stored choice beats the wanted type: {1, "S-Video"} resolves
        // to index 4 although composite was asked for.
        std::optional<int> Expected;
    } cases[] = {
        {"first set-up: the jack with the picture, not the last composite", Stk1160(1), 0, {}, ptComposite, 1},
        {"first set-up without any signal: the first of the type", Stk1160(-1), 4, {}, ptComposite, 0},
        {"a current input of the type without signal stays when none has one", Stk1160(-1), 2, {}, ptComposite, 2},
        {"a working current input stays", Stk1160(2), 2, {}, ptComposite, 2},
        {"the user's choice wins over the signal", Stk1160(1), 1, {3, "Composite3"}, ptComposite, 3},
        {"the choice is found by name at another index", Stk1160(1), 0,
         {1, "S-Video"}, ptComposite, 4},
        {"an old choice without a name holds by index", Stk1160(1), 0, {2, ""}, ptComposite, 2},
        {"a choice no longer there falls back to the type", Stk1160(1), 0, {7, "HDMI"}, ptComposite, 1},
        {"a failed type reading routes nowhere", Stk1160(1), 0, {}, ptFailure, std::nullopt},
        {"no input of the type", Stk1160(1), 0, {}, ptTuner, std::nullopt},
        {"an input of unknown type is its own type", {{0, "HDMI", ptUnknown, 0, false}, {1, "Composite", ptComposite, 0, false}},
         1, {}, ptUnknown, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ChooseInput(c.Inputs, c.Current, c.Chosen, c.Wanted), c.Expected);
    }
}

// The interval is 1/fps, so the rate equals fps. An fps of 0 gives 0/0, an unknown rate.
TCameraMode Mode(std::uint32_t fourcc, int w, int h, int fps)
{
    // FourccBitCount supplies the bit depth that ChooseCameraMode compares along with the rest of
    // the mode.
    return {{fourcc, w, h, FourccBitCount(fourcc)}, fps ? 1 : 0, fps};
}

TEST(DeviceRules, CameraFirstModeIsTheLargestSmoothOne)
{
    const std::uint32_t mjpg = V4L2_PIX_FMT_MJPEG, yuyv = V4L2_PIX_FMT_YUYV;
    // Among modes of at least 25 frames a second the largest wins, and at equal size and rate YUYV
    // beats MJPEG. With nothing smooth the fastest wins, the larger of 1280x720 and 640x480 at 10
    // fps. An unknown rate is not smooth, and H264 is never chosen.
    struct TCase {
        const char* What;
        std::vector<TCameraMode> Offered;
        std::optional<TCameraMode> Expected;
    } cases[] = {
        {"MJPEG where YUYV is slower at that size",
         {Mode(yuyv, 640, 480, 30), Mode(yuyv, 1920, 1080, 5), Mode(mjpg, 640, 480, 30), Mode(mjpg, 1920, 1080, 30),
          Mode(mjpg, 1920, 1080, 15)},
         Mode(mjpg, 1920, 1080, 30)},
        {"YUYV where it is as fast", {Mode(mjpg, 1280, 720, 30), Mode(yuyv, 1280, 720, 30)}, Mode(yuyv, 1280, 720, 30)},
        {"25 frames a second is smooth enough", {Mode(yuyv, 1280, 720, 25), Mode(yuyv, 640, 480, 30)},
         Mode(yuyv, 1280, 720, 25)},
        {"nothing smooth: the fastest", {Mode(yuyv, 1920, 1080, 5), Mode(yuyv, 1280, 720, 10), Mode(yuyv, 640, 480, 10)},
         Mode(yuyv, 1280, 720, 10)},
        {"a zero interval is an unknown rate", {Mode(mjpg, 1920, 1080, 0), Mode(mjpg, 640, 480, 30)},
         Mode(mjpg, 640, 480, 30)},
        {"formats we cannot show are left out", {Mode(V4L2_PIX_FMT_H264, 1920, 1080, 30), Mode(yuyv, 320, 240, 30)},
         Mode(yuyv, 320, 240, 30)},
        {"nothing usable", {Mode(V4L2_PIX_FMT_H264, 1920, 1080, 30)}, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ChooseCameraMode(c.Offered), c.Expected);
    }
    // A denominator of zero is as unknown as a numerator of zero.
    const std::optional<TCameraMode> odd = ChooseCameraMode({{{yuyv, 640, 480, 16}, 1, 0}});
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->Rate(), 0.0);
}

TEST(DeviceRules, EachFailureHasItsOwnSentenceNamingTheDevice)
{
    // Each failure kind must give its own Czech words and name the device in Czech quotation
    // marks; vfNone gives no text.
    const std::pair<TVideoFailure, const char*> cases[] = {
        {vfBusy, "používá jiný program"},  {vfUnconvertible, "neumí zobrazit"}, {vfShortFrames, "PAL/NTSC"},
        {vfLost, "odpojeno"},              {vfOther, "nedává obraz"},
    };
    for (const auto& [kind, words] : cases) {
        const QString text = VideoFailureText(kind, QStringLiteral("stk1160"));
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("„stk1160“"))) << text.toStdString();
    }
    EXPECT_TRUE(VideoFailureText(vfNone, QStringLiteral("stk1160")).isEmpty());
}

// Rows 0..3 of a 2-pixel-wide picture: 0, 100, 20, 200 in every channel.
QImage Fields()
{
    // Two BGR888 pixels make six bytes a row, all set at once with memset.
    QImage picture(2, 4, QImage::Format_BGR888);
    const int values[] = {0, 100, 20, 200};
    for (int row = 0; row < 4; ++row)
        std::memset(picture.scanLine(row), values[row], 6);
    return picture;
}

TEST(Deinterlace, LineDoublingAndBlend)
{
    // Line doubling copies each even row onto the odd row below it: 0, 0, 20, 20.
    struct TCase {
        TDeinterlace Mode;
        int Rows[4];
    } cases[] = {
        {diOff, {0, 100, 20, 200}},
        {diLineDouble, {0, 0, 20, 20}},
        {diBlend, {50, 60, 110, 110}}, // (0+100+1)/2, (100+20)/2, (20+200)/2, the last with the one above
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        const QImage out = Deinterlace(Fields(), c.Mode);
        ASSERT_EQ(out.size(), QSize(2, 4));
        for (int row = 0; row < 4; ++row)
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(out.constScanLine(row)[i], c.Rows[row]) << row;
    }
    // Only the three interlaced field orders count; a single field, sequential fields, none and
    // any do not.
    for (std::uint32_t field : {V4L2_FIELD_INTERLACED, V4L2_FIELD_INTERLACED_TB, V4L2_FIELD_INTERLACED_BT})
        EXPECT_TRUE(IsInterlacedField(field));
    for (std::uint32_t field : {V4L2_FIELD_NONE, V4L2_FIELD_ANY, V4L2_FIELD_TOP, V4L2_FIELD_SEQ_TB})
        EXPECT_FALSE(IsInterlacedField(field));
}

} // namespace
} // namespace lumivo::video
