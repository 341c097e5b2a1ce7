/*
 * Checks TGraphConfig's conversion to and from key=value lines: what the defaults write, that a
 * filled config survives a round trip with its keys in a fixed order, that bad or out-of-range
 * values fall back to defaults, and the two-way mapping between V4L2 fourcc codes and the 32-digit
 * hexadecimal media subtype text.
 */
#include "video/core/GraphConfig.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

namespace lumivo::video {
namespace {

TEST(GraphConfig, DefaultsWriteNoFlagsAndReadBackFromNothing)
{
    // With defaults, PreallocFileSize leads and no line starts with Want, while an empty list
    // reads back equal to the defaults.
    const QStringList lines = TGraphConfig().ToStrings();
    EXPECT_EQ(lines.first(), "PreallocFileSize=0");
    EXPECT_TRUE(lines.contains("TempCaptureFileName=captemp.avi"));
    EXPECT_TRUE(lines.contains("VCapModeMediaSubType=00000000000000000000000000000000"));
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith("Want")) << line.toStdString();
    EXPECT_EQ(TGraphConfig::FromStrings({}), TGraphConfig());
}

TEST(GraphConfig, RoundTripInOrder)
{
    TGraphConfig c;
    c.WantPreview = false;
    c.WantAudio = false;
    c.VCapSource = "usbtv";
    c.VCapBusInfo = "usb-0000:00:14.0-1";
    c.SetVideoMode(V4L2_PIX_FMT_YUYV, 720, 576, 16);
    c.VCapInput = 1;
    c.VCapStandard = 0x10;
    c.DVResolution = 0;
    const QStringList lines = c.ToStrings();
    // Want keys set away from their defaults lead the list, and the source keys come before the
    // mode keys.
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"WantPreview=0", "WantAudio=0"}));
    EXPECT_LT(lines.indexOf("VCapSource=usbtv"), lines.indexOf("VCapModeWidth=720"));
    EXPECT_EQ(TGraphConfig::FromStrings(lines), c);
    // The fourcc given to SetVideoMode must survive the text form.
    EXPECT_EQ(TGraphConfig::FromStrings(lines).VideoFourcc(), V4L2_PIX_FMT_YUYV);
}

TEST(GraphConfig, ValuesOutOfRangeOrMalformedGiveTheDefaults)
{
    // WantPreview=2 and DVResolution=7 are out of range and keep their defaults; lines without a
    // key or without '=' are skipped; the value is split at the first '=', so VCapSource keeps A=B
    // whole.
    const TGraphConfig c = TGraphConfig::FromStrings(
        {"WantPreview=2", "WantCapture=0", "WantAudio=x", "DVResolution=7", "PixelFormat=9", "VCapModeWidth=abc",
         "no equals sign", "=3", "VCapSource=A=B"});
    EXPECT_TRUE(c.WantPreview);
    EXPECT_FALSE(c.WantCapture);
    EXPECT_FALSE(c.WantAudio); // present but not a number above 0
    EXPECT_EQ(c.DVResolution, 1);
    EXPECT_EQ(c.PixelFormat, 6);
    EXPECT_EQ(c.VCapModeWidth, 0);
    EXPECT_EQ(c.VCapSource, "A=B");
}

TEST(GraphConfig, MediaSubtypes)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {V4L2_PIX_FMT_YUYV, "5955593200001000800000AA00389B71"},   // YUY2
        {V4L2_PIX_FMT_UYVY, "5559565900001000800000AA00389B71"},
        {V4L2_PIX_FMT_YUV420, "4934323000001000800000AA00389B71"}, // I420
        {V4L2_PIX_FMT_MJPEG, "4D4A504700001000800000AA00389B71"},
        {V4L2_PIX_FMT_BGR24, "7DEB36E44F52CE119F530020AF0BA770"},  // RGB24
    };
    for (const auto& [fourcc, hex] : cases) {
        // Each code must map to its subtype text and back, and lower-case text must parse too.
        EXPECT_EQ(SubtypeHex(fourcc), hex);
        EXPECT_EQ(FourccFromSubtypeHex(hex), fourcc);
        EXPECT_EQ(FourccFromSubtypeHex(QString::fromLatin1(hex).toLower()), fourcc);
    }
    // Text of the wrong length, or a full-length string whose tail matches no known pattern, gives
    // 0.
    EXPECT_EQ(FourccFromSubtypeHex("0000"), 0u);
    EXPECT_EQ(FourccFromSubtypeHex("59555932000010008000FFFFFFFFFFFF"), 0u);
}

} // namespace
} // namespace lumivo::video
