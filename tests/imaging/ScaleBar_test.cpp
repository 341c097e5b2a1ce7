/*
 * Tests the scale bar: choosing a round length from the field width, its label in µm or mm, corner
 * codes and their storage in lumivo.ini, laying out bar, outline and label, and burning the bar
 * into pixels. LayoutScaleBar works from an area, a pixel size, a corner and a drawing unit taken
 * from ScaleBarUnitForPicture or kScaleBarScreenUnit. The burn checks find the bar by calling
 * LayoutScaleBar with the same arguments BurnScaleBar receives. Without a calibration or enough
 * room, the layout is invalid and burning leaves the picture alone.
 */
#include "imaging/core/ScaleBar.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumivo::imaging {
namespace {

TEST(ScaleBar, LengthIsTheLargestOneTwoFiveStepAtMostAFifthOfTheWidth)
{
    struct Case {
        double WidthUm;
        double Length;
    };
    // The length is the largest of 1, 2 or 5 times a power of ten not above WidthUm / 5: 2500 / 5
    // = 500 gives 500, 4999.9 / 5 = 999.98 gives 500, and 5000 / 5 = 1000 gives 1000. Zero,
    // negative, infinite and NaN widths give 0.
    const Case cases[] = {
        {2000, 200},         // 4000 px at 0.5 µm: a fifth is 400
        {500, 100},          // exactly a fifth
        {499.999, 50},       // just under it
        {145 * (100.0 / 29), 100}, // a fifth of 100 µm that the arithmetic leaves a hair short
        {1000, 200},
        {2500, 500},
        {4999.9, 500},
        {5000, 1000},
        {0.04, 0.005},       // 4000 px at 0.00001 µm
        {4e6, 5e5},          // 4000 px at 1 mm
        {3e-9, 5e-10},
        {0, 0},
        {-1, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.WidthUm);
        // The tolerance is relative to the expected length, so it still means something at 5e-10.
        EXPECT_NEAR(ScaleBarLength(c.WidthUm), c.Length, c.Length * 1e-12);
        if (c.Length > 0) {
            // The small relative allowance lets the 100 µm case pass even though the computed
            // fifth sits just under 100.
            EXPECT_LE(ScaleBarLength(c.WidthUm), c.WidthUm / 5 * (1 + 1e-9));
        }
    }
}

TEST(ScaleBar, LabelSwitchesToMillimetresFromAThousandMicrometres)
{
    struct Case {
        double Micrometres;
        const char* Label;
    };
    // From 1000 µm on, the value is divided by 1000 and shown in mm; below 1 µm only the needed
    // decimals appear, with the given separator.
    const Case cases[] = {
        {100, "100 µm"}, {500, "500 µm"}, {1000, "1 mm"},    {2000, "2 mm"},      {5e5, "500 mm"},
        {1, "1 µm"},     {0.5, "0,5 µm"}, {0.02, "0,02 µm"}, {0.005, "0,005 µm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleBarLabel(c.Micrometres, QLatin1Char(',')), QString::fromUtf8(c.Label)) << c.Micrometres;
    EXPECT_EQ(ScaleBarLabel(0.5, QLatin1Char('.')), QStringLiteral("0.5 µm"));
}

TEST(ScaleBar, CornersParseAndPrint)
{
    // Each of the four codes must survive a parse-then-print round trip.
    for (const char* text : {"br", "bl", "tr", "tl"}) {
        const auto corner = ScaleBarCornerFromText(QString::fromLatin1(text));
        ASSERT_TRUE(corner.has_value()) << text;
        EXPECT_EQ(ScaleBarCornerText(*corner), QString::fromLatin1(text));
    }
    // Parsing is case-sensitive and refuses any other text.
    EXPECT_FALSE(ScaleBarCornerFromText(QStringLiteral("BR")).has_value());
    EXPECT_FALSE(ScaleBarCornerFromText(QStringLiteral("out.tif")).has_value());
}

TEST(ScaleBar, SettingsDefaultToAWhiteBarBottomRightAndSurviveReopening)
{
    test::TTempHome home;
    // With nothing stored the defaults apply; the fields are written as Shown, Corner and Black.
    EXPECT_EQ(ReadScaleBarSettings(), TScaleBarSettings{});
    EXPECT_EQ(ReadScaleBarSettings().Corner, TScaleBarCorner::BottomRight);
    const TScaleBarSettings chosen{true, TScaleBarCorner::TopLeft, true};
    ASSERT_TRUE(WriteScaleBarSettings(chosen));
    EXPECT_EQ(ReadScaleBarSettings(), chosen);
    EXPECT_TRUE(home.read(QStringLiteral("lumivo.ini")).contains("Corner=tl"));
    // A corner the program does not know falls back to the default, the rest is kept.
    home.write(QStringLiteral("lumivo.ini"), "[ScaleBar]\nShown=true\nCorner=middle\nBlack=true\n");
    EXPECT_EQ(ReadScaleBarSettings(), (TScaleBarSettings{true, TScaleBarCorner::BottomRight, true}));
}

TEST(ScaleBar, LayoutPutsAnExactBarInTheChosenCorner)
{
    const QSize area(4000, 3000);
    // The drawing unit depends only on the picture size, so one value serves all four corners.
    const int unit = ScaleBarUnitForPicture(area);
    for (const TScaleBarCorner corner : {TScaleBarCorner::BottomRight, TScaleBarCorner::BottomLeft,
                                         TScaleBarCorner::TopRight, TScaleBarCorner::TopLeft}) {
        SCOPED_TRACE(ScaleBarCornerText(corner).toStdString());
        // 4000 px at 0.5 µm is 2000 µm across; a fifth is 400, which gives 200 µm, drawn as 200 /
        // 0.5 = 400 pixels.
        const TScaleBarLayout layout = LayoutScaleBar(area, 0.5, corner, unit, QLatin1Char(','));
        ASSERT_TRUE(layout.Valid());
        EXPECT_EQ(layout.Micrometres, 200);
        EXPECT_EQ(layout.Label, QStringLiteral("200 µm"));
        EXPECT_EQ(layout.Bar.width(), 400);
        const bool right = corner == TScaleBarCorner::BottomRight || corner == TScaleBarCorner::TopRight;
        const bool bottom = corner == TScaleBarCorner::BottomRight || corner == TScaleBarCorner::BottomLeft;
        // The bar centre must fall in the half of the picture that matches the corner.
        EXPECT_EQ(right, layout.Bar.center().x() > area.width() / 2);
        EXPECT_EQ(bottom, layout.Bar.center().y() > area.height() / 2);
        // The label sits above the bar, the outline inside the picture.
        EXPECT_LE(layout.LabelBox.bottom(), layout.Bar.top());
        // The outline reaches Outline pixels past every side of the bar, and the outline together
        // with the label box must fit inside the picture.
        const QRect outlined = layout.Bar.adjusted(-layout.Outline, -layout.Outline, layout.Outline, layout.Outline);
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(outlined.united(layout.LabelBox.toAlignedRect())));
    }
    // Over a view zoomed to a half the bar keeps its screen size and shows a longer length.
    const TScaleBarLayout zoomed = LayoutScaleBar({800, 600}, 1.0, TScaleBarCorner::BottomRight,
                                                  kScaleBarScreenUnit, QLatin1Char(','));
    ASSERT_TRUE(zoomed.Valid());
    EXPECT_EQ(zoomed.Micrometres, 100);
    EXPECT_EQ(zoomed.Bar.width(), 100);
    EXPECT_EQ(zoomed.FontPixels, kScaleBarScreenUnit);
}

TEST(ScaleBar, NoLayoutWithoutCalibrationOrRoom)
{
    // Zero or NaN pixel sizes, a 60 × 20 area with unit 10 and an empty area all give an invalid
    // layout.
    EXPECT_FALSE(LayoutScaleBar({4000, 3000}, 0, TScaleBarCorner::BottomRight, 20, QLatin1Char(',')).Valid());
    EXPECT_FALSE(LayoutScaleBar({4000, 3000}, std::nan(""), TScaleBarCorner::BottomRight, 20, QLatin1Char(',')).Valid());
    EXPECT_FALSE(LayoutScaleBar({60, 20}, 1.0, TScaleBarCorner::BottomRight, 10, QLatin1Char(',')).Valid());
    EXPECT_FALSE(LayoutScaleBar({}, 1.0, TScaleBarCorner::BottomRight, 10, QLatin1Char(',')).Valid());
}

// The run of pixels of the colour along a row, from x to the right.
int RunLength(const QImage& picture, int x, int y, QColor colour)
{
    int length = 0;
    // Stops at the first pixel of another colour or at the right edge.
    while (x + length < picture.width() && picture.pixelColor(x + length, y) == colour)
        ++length;
    return length;
}

// Burns a white bar and then a black one into copies of one flat picture, and reads the result
// back against the layout.
TEST(ScaleBar, BurnedBarHasItsExactLengthAndOutline)
{
    QImage picture(4000, 3000, QImage::Format_BGR888);
    picture.fill(QColor(90, 120, 150));
    for (const bool black : {false, true}) {
        SCOPED_TRACE(black);
        // QImage copies share pixels until one is written, so the original must stay untouched
        // after the burn.
        QImage burned = picture;
        ASSERT_TRUE(BurnScaleBar(burned, {0.5, 0.5}, TScaleBarCorner::BottomRight, black, QLatin1Char(',')));
        EXPECT_EQ(burned.format(), QImage::Format_BGR888);
        EXPECT_EQ(picture.pixelColor(3800, 2900), QColor(90, 120, 150)); // the picture it shared pixels with
        const TScaleBarLayout layout = LayoutScaleBar(picture.size(), 0.5, TScaleBarCorner::BottomRight,
                                                      ScaleBarUnitForPicture(picture.size()), QLatin1Char(','));
        const QColor fill = black ? Qt::black : Qt::white;
        const QColor edge = black ? Qt::white : Qt::black;
        const int y = layout.Bar.center().y();
        // Along the bar's middle row exactly 400 fill pixels run from its left edge, edged on both
        // sides by the opposite colour, with the background just past the outline.
        EXPECT_EQ(RunLength(burned, layout.Bar.left(), y, fill), 400);
        EXPECT_EQ(burned.pixelColor(layout.Bar.left() - 1, y), edge);
        EXPECT_EQ(burned.pixelColor(layout.Bar.right() + 1, y), edge);
        EXPECT_EQ(burned.pixelColor(layout.Bar.left() - layout.Outline - 1, y), QColor(90, 120, 150));
        // The label is drawn: the fill colour shows inside its box.
        const QRect box = layout.LabelBox.toAlignedRect();
        int labelPixels = 0;
        // Counting fill pixels inside the label box checks that text was drawn without depending
        // on the font's shapes.
        for (int ly = box.top(); ly <= box.bottom(); ++ly)
            for (int lx = box.left(); lx <= box.right(); ++lx)
                labelPixels += burned.pixelColor(lx, ly) == fill;
        EXPECT_GT(labelPixels, 100);
        // Nothing outside the bar's corner changes.
        EXPECT_EQ(burned.copy(0, 0, 3000, 2500), picture.copy(0, 0, 3000, 2500));
    }
}

// BurnScaleBar returns false and changes no pixel, both for an empty pixel size and for a 30 × 20
// picture.
TEST(ScaleBar, PicturesWithoutCalibrationOrTooSmallStayUnchanged)
{
    QImage picture(4000, 3000, QImage::Format_BGR888);
    picture.fill(Qt::gray);
    QImage burned = picture;
    EXPECT_FALSE(BurnScaleBar(burned, {}, TScaleBarCorner::BottomRight, false, QLatin1Char(',')));
    EXPECT_EQ(burned, picture);
    QImage tiny(30, 20, QImage::Format_BGR888);
    tiny.fill(Qt::gray);
    QImage tinyBurned = tiny;
    EXPECT_FALSE(BurnScaleBar(tinyBurned, {1, 1}, TScaleBarCorner::TopLeft, false, QLatin1Char(',')));
    EXPECT_EQ(tinyBurned, tiny);
}

} // namespace
} // namespace lumivo::imaging
