/*
 * Tests two live-video helpers. FitLiveVideo places a picture of a given size into a display area
 * with a border zoom. ReadLiveImageSettings and WriteLiveImageSettings read and write the
 * LiveImage element and the capture-device attributes of an XML configuration file. Each test
 * works in its own TTempHome folder, so it can write a file and compare its bytes afterwards.
 * Reading a file that has no LiveImage element, or no file at all, gives
 * config::kLiveImageDefaults and writes nothing. Writing keeps the file's existing layout and
 * merges device attributes into those already saved.
 */
#include "camera/core/LiveImage.h"

#include "tests/support/TempHome.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace lumivo::camera {

// Makes GoogleTest print a mismatched placement as, for example, "560x420 at (40, -10)". The
// expected values in the table are written as Left, Top, Width, Height.
void PrintTo(const TVideoPlacement& p, std::ostream* os)
{
    *os << p.Width << 'x' << p.Height << " at (" << p.Left << ", " << p.Top << ')';
}

namespace {

using test::TTempHome;

TEST(LiveImage, FittingThePictureIntoTheArea)
{
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight, areaWidth, areaHeight, borderZoom;
        TVideoPlacement placement;
    };
    // A border zoom makes the placement larger than the area, so negative offsets crop its edges.
    // Worked case: 16:9 into 640x480 with no border fills the width, so the height is 640 * 1080 /
    // 1920 = 360 and the top is (480 - 360) / 2 = 60.
    const Case cases[] = {
        {"4:3 in a wider area, borders cropped", 720, 540, 640, 400, 10, {40, -10, 560, 420}},
        {"4:3 filling the area exactly", 640, 480, 640, 480, 0, {0, 0, 640, 480}},
        {"16:9 in a 4:3 area", 1920, 1080, 640, 480, 0, {0, 60, 640, 360}},
        {"16:9 with borders", 1920, 1080, 640, 480, 10, {-18, 50, 676, 380}},
        // d = 0.5, b*d = 2.5: the top rounds to the even -2, not away from zero.
        {"halves go to the even neighbour", 640, 480, 320, 200, 5, {23, -2, 274, 205}},
        // (481 - 482) / 2 truncates toward zero: 0, not -1.
        {"centring truncates toward zero", 640, 480, 640, 481, 1, {-1, 0, 643, 482}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case's name to any failure in that iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitLiveVideo(c.pictureWidth, c.pictureHeight, c.areaWidth, c.areaHeight, c.borderZoom), c.placement);
    }
}

TEST(LiveImage, AFileWithoutLiveImageGivesTheDefaultsAndIsNotWritten)
{
    TTempHome home;
    // The file uses CRLF line ends and an ISO-8859-1 declaration. The byte comparison further down
    // proves that reading never rewrites it.
    const QByteArray before = "<?xml version='1.0' encoding='ISO-8859-1' ?>\r\n<XML>\r\n  <Lumivo>\r\n"
                              "    <General Profile='1'/>\r\n  </Lumivo>\r\n</XML>\r\n";
    const QString file = home.write("config.xml", before);
    const TRecordedLiveImage recorded = ReadLiveImageSettings(file);
    EXPECT_EQ(recorded.LiveImage, config::kLiveImageDefaults);
    // The default values are checked one by one, so a change to kLiveImageDefaults also fails here
    // and not only the equality above.
    EXPECT_EQ(recorded.LiveImage.Input, 2);
    EXPECT_EQ(recorded.LiveImage.TVFormat, 16);
    EXPECT_EQ(recorded.LiveImage.Width, 352);
    EXPECT_EQ(recorded.LiveImage.Height, 288);
    EXPECT_EQ(recorded.LiveImage.BorderZoom, -1);
    EXPECT_TRUE(recorded.DeviceConfig.isEmpty());
    EXPECT_EQ(home.read("config.xml"), before);

    // A missing file gives the defaults too, and reading it must not create the file.
    EXPECT_EQ(ReadLiveImageSettings(home.file("missing.xml")).LiveImage, config::kLiveImageDefaults);
    EXPECT_FALSE(QFileInfo::exists(home.file("missing.xml")));
}

TEST(LiveImage, WritingKeepsTheLayoutAndReadsBackTheSameSetUp)
{
    TTempHome home;
    const QString file = home.write("config.xml", "<?xml version='1.0' encoding='ISO-8859-1' ?>\r\n<XML>\r\n"
                                                  "  <Lumivo>\r\n    <General Profile='1'/>\r\n  </Lumivo>\r\n</XML>\r\n");
    // By the expected XML, the fields are Width, Height, TVFormat, Brightness, Contrast,
    // Saturation, Hue, Input (saved as CompositeInput) and BorderZoom.
    const config::TLiveImageProp live{720, 576, 16, 450, 500, 520, -3, 3, 12};
    // Each pair is split at its first '=' only, so "Note=a=b" becomes attribute Note with the
    // value "a=b".
    const QStringList pairs{"WantAudio=0", "VCapSource=usbtv", "VCapModeWidth=720", "Note=a=b"};
    WriteLiveImageSettings(file, live, pairs);

    const QByteArray xml = home.read("config.xml");
    // The new CaptureDevice element follows the existing one with the same two-space indent and
    // CRLF ends. The pairs become Config attributes in their given order, with LiveImage nested
    // inside.
    EXPECT_TRUE(xml.contains("  <Lumivo>\r\n    <General Profile='1'/>\r\n  </Lumivo>\r\n  <CaptureDevice>\r\n"
                             "    <Config WantAudio='0' VCapSource='usbtv' VCapModeWidth='720' Note='a=b'>\r\n"
                             "      <LiveImage Width='720' Height='576' TVFormat='16' CompositeInput='3' "
                             "Brightness='450' Contrast='500' Saturation='520' Hue='-3' BorderZoom='12'/>\r\n"
                             "    </Config>\r\n  </CaptureDevice>\r\n"))
        << xml.toStdString();

    const TRecordedLiveImage back = ReadLiveImageSettings(file);
    EXPECT_EQ(back.LiveImage, live);
    EXPECT_EQ(back.DeviceConfig, pairs);

    // A second save changes values in place and keeps attributes written before.
    config::TLiveImageProp changed = live;
    changed.Input = 2;
    // The second save passes only VCapSource. That value changes in place, and the other
    // attributes keep their values and order, as the next check shows.
    WriteLiveImageSettings(file, changed, {"VCapSource=em28xx"});
    const TRecordedLiveImage again = ReadLiveImageSettings(file);
    EXPECT_EQ(again.LiveImage.Input, 2);
    EXPECT_EQ(again.DeviceConfig, (QStringList{"WantAudio=0", "VCapSource=em28xx", "VCapModeWidth=720", "Note=a=b"}));
}

TEST(LiveImage, TheInputIsReadFromEitherName)
{
    struct Case {
        const char* name;
        const char* attributes;
        int input;
    };
    // When both names are present, CompositeInput wins; when neither is, Input falls back to the
    // default 2.
    const Case cases[] = {
        {"the name the program writes", "CompositeInput='3'", 3},
        {"the name another program may write", "Input='3'", 3},
        {"the program's own record first", "Input='2' CompositeInput='3'", 3},
        {"neither", "Width='720'", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempHome home;
        // Each case gets a fresh home and a minimal file in which only the LiveImage attributes
        // differ.
        const QString file = home.write("config.xml", QByteArray("<XML>\r\n  <CaptureDevice>\r\n    <Config>\r\n      <LiveImage ") +
                                                          c.attributes + "/>\r\n    </Config>\r\n  </CaptureDevice>\r\n</XML>\r\n");
        EXPECT_EQ(ReadLiveImageSettings(file).LiveImage.Input, c.input);
    }
}

} // namespace
} // namespace lumivo::camera
