/*
 * Tests measurement maths on picture coordinates: lengths, angles, selection sizes, and the Czech
 * texts for the status bar and the clipboard. An empty pixel size measures in pixels with unit px.
 * A calibrated size scales X and Y separately before they are combined, giving micrometres.
 */
#include "imaging/core/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lumivo::imaging {
namespace {

TEST(Measure, LengthOfADiagonalInMicrometresOrPixels)
{
    // 30 across and 40 down: 50 pixels.
    EXPECT_DOUBLE_EQ(MeasureLength({10, 10}, {40, 50}, {}), 50.0);
    // 50 pixels × 0.5 = 25.
    EXPECT_DOUBLE_EQ(MeasureLength({10, 10}, {40, 50}, {0.5, 0.5}), 25.0);
    // Non-square pixels: 30 x 2 µm across, 40 x 0.5 µm down.
    EXPECT_DOUBLE_EQ(MeasureLength({40, 50}, {10, 10}, {2.0, 0.5}), std::hypot(60.0, 20.0));
    EXPECT_DOUBLE_EQ(MeasureLength({1.5, 2.5}, {1.5, 2.5}, {0.5, 0.5}), 0.0);
    EXPECT_EQ(MeasureUnit({}), QStringLiteral("px"));
    EXPECT_EQ(MeasureUnit({0.5, 0.5}), QStringLiteral("µm"));
}

// Picture y grows downward, so (0, -10) points up and gives 90°.
TEST(Measure, AngleCountsCounterClockwiseFromARowAsThePictureIsSeen)
{
    struct Case {
        QPointF B;
        TPixelSize Size;
        double Degrees;
    };
    const Case cases[] = {
        {{10, 0}, {}, 0},     {{0, -10}, {}, 90},   {{-10, 0}, {}, 180}, {{0, 10}, {}, -90},
        {{10, -10}, {}, 45},  {{-10, 10}, {}, -135},
        // A 45° line in pixels is steeper on the specimen when pixels are taller than wide.
        {{10, -10}, {1.0, 3.0}, 71.56505117707799},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Degrees);
        EXPECT_NEAR(MeasureAngle({0, 0}, c.B, c.Size), c.Degrees, 1e-9);
    }
}

TEST(Measure, SelectionAndStatusTexts)
{
    // 200 × 0.5 = 100 and 100 × 0.25 = 25; the rectangle's position plays no part.
    const QSizeF size = MeasureSelection(QRect(5, 5, 200, 100), {0.5, 0.25});
    EXPECT_DOUBLE_EQ(size.width(), 100.0);
    EXPECT_DOUBLE_EQ(size.height(), 25.0);
    EXPECT_EQ(MeasureSelection(QRect(0, 0, 20, 10), {}), QSizeF(20, 10));

    TMeasurement line;
    line.A = {0, 0};
    line.B = {30, -40};
    // 30 × 0.5 = 15 and 40 × 0.5 = 20 give 25 µm, and atan2(40, 30) = 53.13° because y = -40
    // points upward.
    EXPECT_EQ(MeasurementStatusText(line, {0.5, 0.5}, QLatin1Char(',')), QStringLiteral("Délka 25,000 µm, úhel 53,13°"));
    TMeasurement selection{TMeasurement::Selection, {}, {}, QRect(0, 0, 20, 10)};
    EXPECT_EQ(MeasurementStatusText(selection, {}, QLatin1Char('.')),
              QStringLiteral("Šířka 20.000 px, výška 10.000 px"));
}

TEST(Measure, ListCopiesAsTabSeparatedTextForASpreadsheet)
{
    std::vector<TMeasurement> list;
    list.push_back({TMeasurement::Line, {0, 0}, {30, 40}, {}});
    list.push_back({TMeasurement::Selection, {}, {}, QRect(0, 0, 3, 7)});
    // Here the line goes to y = 40, downward, so its angle is -53.13; the selection gives 3 × 0.5
    // = 1.5 and 7 × 0.5 = 3.5. Line rows leave width and height empty, and selection rows leave
    // length and angle empty.
    EXPECT_EQ(MeasurementsAsText(list, {0.5, 0.5}, QLatin1Char(',')),
              QStringLiteral("Č.\tDruh\tDélka\tÚhel\tŠířka\tVýška\tJednotka\n"
                             "1\tÚsečka\t25,000\t-53,13\t\t\tµm\n"
                             "2\tVýběr\t\t\t1,500\t3,500\tµm\n"));
    // An empty list still gives the header row.
    EXPECT_EQ(MeasurementsAsText({}, {}, QLatin1Char(',')),
              QStringLiteral("Č.\tDruh\tDélka\tÚhel\tŠířka\tVýška\tJednotka\n"));
}

} // namespace
} // namespace lumivo::imaging
