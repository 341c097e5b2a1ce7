/*
 * Checks the layout arithmetic for printing a picture, with every expected value worked out by
 * hand. MillimetresToDots converts a length by dpi / 25.4 and rounds once. PictureRectOnPage
 * places the picture inside the margins and below the annotation lines, in original, fitted or
 * custom-size mode. PlaceAnnotationLines centres the text lines, PrintLayoutProblem rejects
 * layouts that leave no room, and CopiesInRange clamps the copy count.
 */
#include "printing/core/PageLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace lumivo::printing {
namespace {

using config::PrintCustomSize;
using config::PrintFitToPage;
using config::TPrintOptions;

TEST(MillimetresToDots, ExactScaleRoundedOnce)
{
    struct Case {
        int Millimetres;
        int Dpi;
        std::int64_t Expected;
    };
    // millimetres x dpi / 25.4: 100 x 300 / 25.4 = 1181.10, 50 x 300 / 25.4 = 590.55, 10 x 300 / 25.4 = 118.11,
    // 10 x 600 / 25.4 = 236.22, 100 x 1200 / 25.4 = 4724.41, 254 x 127 / 25.4 = 1270 exactly; a printer that
    // reports no resolution prints one dot per millimetre.
    const Case cases[] = {{100, 300, 1181}, {50, 300, 591},   {10, 300, 118},   {10, 600, 236},  {100, 1200, 4724},
                          {254, 127, 1270}, {100000, 2400, 9448819}, {0, 600, 0}, {7, 0, 7},     {7, -300, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Millimetres) + " mm at " + std::to_string(c.Dpi) + " dpi");
        // For example, 100000 mm at 2400 dpi is 9448818.9 dots, which rounds to 9448819.
        EXPECT_EQ(MillimetresToDots(c.Millimetres, c.Dpi), c.Expected);
    }
}

// A 600 dpi page whose area inside 10 mm margins (236 dots) is 4000 x 5000 dots.
constexpr TPrintPage kPage{4472, 5472, 600, 600};

// Gives all four sides the same margin in millimetres. The last two values are the custom print
// width and height in millimetres, which matter only with PrintCustomSize.
TPrintSettings Settings(TPrintOptions options, int margin = 10, int printWidth = 0, int printHeight = 0)
{
    return {options, {margin, margin, margin, margin}, printWidth, printHeight};
}

TEST(PictureRectOnPage, ModesWorkedOutByHand)
{
    struct Case {
        const char* Name;
        TPrintPage Page;
        TPrintSettings Settings;
        // A is the height in dots taken by annotation lines above the picture; W and H are the
        // picture's size in pixels.
        int A;
        int W;
        int H;
        QRect Expected;
    };
    // Original mode prints one dot per pixel unless the picture overflows the area, in which case
    // it is fitted. Fit mode scales up or down until one side fills the area. For example, 1000 x
    // 6000 has a ratio of 0.167, below 0.8, so the height becomes 5000 and the width 5000 / 6 =
    // 833. A custom size of 20 x 30 mm at 600 dpi is 472.44 x 708.66 dots, which rounds to 472 x
    // 709.
    const Case cases[] = {
        {"original that fits sits at the corner", kPage, Settings({}), 0, 1000, 800, {236, 236, 1000, 800}},
        {"original exactly the area", kPage, Settings({}), 0, 4000, 5000, {236, 236, 4000, 5000}},
        // 5000 > 4000: fitted; 2.5 > 0.8 so the width is the area's, 4000 / 2.5 = 1600
        {"original too wide is fitted", kPage, Settings({}), 0, 5000, 2000, {236, 236, 4000, 1600}},
        {"original too tall is fitted", kPage, Settings({}), 0, 1000, 6000, {236, 236, 833, 5000}},
        // ratio 3 > 0.8: 4000 x round(1333.3)
        {"fit, wider than the area", kPage, Settings({PrintFitToPage}), 0, 3000, 1000, {236, 236, 4000, 1333}},
        // ratio 0.5 < 0.8: round(5000 * 0.5) x 5000; a small picture is enlarged
        {"fit, taller than the area", kPage, Settings({PrintFitToPage}), 0, 100, 200, {236, 236, 2500, 5000}},
        // 4001 / 2 = 2000.5 and 4003 / 2 = 2001.5: halves go to the even neighbour
        {"fit, half rounds down to even", {4473, 5472, 600, 600}, Settings({PrintFitToPage}), 0, 2000, 1000,
         {236, 236, 4001, 2000}},
        {"fit, half rounds up to even", {4475, 5472, 600, 600}, Settings({PrintFitToPage}), 0, 2000, 1000,
         {236, 236, 4003, 2002}},
        {"1 x 1 original", kPage, Settings({}), 0, 1, 1, {236, 236, 1, 1}},
        {"1 x 1 fitted", kPage, Settings({PrintFitToPage}), 0, 1, 1, {236, 236, 4000, 4000}},
        // 30000 / 20000 = 1.5: 4000 x round(2666.7)
        {"30000 x 20000 original", kPage, Settings({}), 0, 30000, 20000, {236, 236, 4000, 2667}},
        // annotations take 150 dots: the picture starts lower and has 4850 dots of height
        {"original under annotations", kPage, Settings({}), 150, 1000, 800, {236, 386, 1000, 800}},
        {"original too tall once annotations are in", kPage, Settings({}), 150, 1000, 4900, {236, 386, 990, 4850}},
        {"fit under annotations", kPage, Settings({PrintFitToPage}), 150, 1000, 2000, {236, 386, 2425, 4850}},
        // page ratio 0.8 < 0.81, but 4000 / 0.81 = 4938 would run 138 dots past the bottom margin: the height
        // is what limits, round(4800 * 0.81) = 3888
        {"fit stays above the bottom margin", kPage, Settings({PrintFitToPage}), 200, 810, 1000, {236, 436, 3888, 4800}},
        {"custom size stretches", kPage, Settings({PrintCustomSize}, 10, 100, 50), 0, 640, 480, {236, 236, 2362, 1181}},
        {"custom wins over fit", kPage, Settings({PrintCustomSize, PrintFitToPage}, 10, 20, 30), 150, 640, 480,
         {236, 386, 472, 709}},
        {"custom larger than the page", kPage, Settings({PrintCustomSize}, 10, 1000, 1000), 0, 640, 480,
         {236, 236, 23622, 23622}},
        {"custom of zero", kPage, Settings({PrintCustomSize}, 10, 0, 0), 0, 640, 480, {236, 236, 0, 0}},
        // 300 dpi across, 600 down: 10 mm is 118.11 and 236.22 dots, 100 mm 1181.10 and 2362.20
        {"different resolutions", {4480, 5480, 300, 600}, Settings({PrintCustomSize}, 10, 100, 100), 0, 1, 1,
         {118, 236, 1181, 2362}},
        // A4 at 300 dpi: 100 x 50 mm is 1181.10 x 590.55 dots, and the area inside 10 mm margins (118.11 dots
        // each) is 2479 - 2 x 118 = 2243 by 3508 - 2 x 118 = 3272 dots
        {"custom at scale at 300 dpi", {2479, 3508, 300, 300}, Settings({PrintCustomSize}, 10, 100, 50), 0, 640, 480,
         {118, 118, 1181, 591}},
        {"original exactly the area at 300 dpi", {2479, 3508, 300, 300}, Settings({}), 0, 2243, 3272,
         {118, 118, 2243, 3272}},
        {"margins of zero", kPage, Settings({}, 0), 0, 4472, 5472, {0, 0, 4472, 5472}},
        {"margins wider than the page", kPage, Settings({PrintFitToPage}, 100), 0, 640, 480, {2362, 2362, 0, 0}},
        {"negative margins count as none", kPage, Settings({}, -10), 0, 100, 100, {0, 0, 100, 100}},
        {"empty picture", kPage, Settings({PrintFitToPage}), 0, 0, 0, {236, 236, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // As a traced case, 1000 x 4900 under 150 dots of annotations has 4850 dots of height, and
        // 4850 x 1000 / 4900 = 989.8 gives a width of 990.
        EXPECT_EQ(PictureRectOnPage(c.Page, c.Settings, c.A, c.W, c.H), c.Expected);
    }
}

TEST(PictureRectOnPage, ValuesFromAHandEditedFileStayBounded)
{
    // INT_MAX for the margins, the custom size and the annotation height must not overflow: the
    // rectangle stays positive and within 2^24 dots.
    TPrintSettings settings = Settings({PrintCustomSize}, INT_MAX, INT_MAX, INT_MAX);
    const QRect rect = PictureRectOnPage(kPage, settings, INT_MAX, 640, 480);
    EXPECT_GT(rect.left(), 0);
    EXPECT_GT(rect.width(), 0);
    EXPECT_LE(rect.width(), 1 << 24);
    EXPECT_LE(rect.top(), 1 << 24);
    settings.Options = {PrintFitToPage};
    // In fit mode, the same huge margins leave no area, so the rectangle is empty.
    EXPECT_TRUE(PictureRectOnPage(kPage, settings, 0, 640, 480).isEmpty());
}

TEST(PlaceAnnotationLines, CentredFromTheTopMarginDown)
{
    // Starting at -1 shows that the function writes the total height even when there are no lines.
    int a = -1;
    // 4472 / 2 - 300 / 2 = 2086; 4472 / 2 - 501 / 2 = 1986 (halves truncated); the second line 70 + 5 lower
    const std::vector<QPoint> places = PlaceAnnotationLines(kPage, Settings({}), {{300, 70}, {501, 70}}, &a);
    // The first line sits on the top margin at 236 dots, and each line is placed its height plus 5
    // dots below the one before.
    EXPECT_EQ(places, (std::vector<QPoint>{{2086, 236}, {1986, 311}}));
    EXPECT_EQ(a, 2 * (70 + 5));
    // With no lines there are no places, and the annotation height is set to 0.
    EXPECT_TRUE(PlaceAnnotationLines(kPage, Settings({}), {}, &a).empty());
    EXPECT_EQ(a, 0);
}

TEST(PrintLayoutProblem, RefusesWhatCannotPrint)
{
    struct Case {
        const char* Name;
        TPrintSettings Settings;
        int A;
        const char* Expected; // the start of the message; empty when the settings print
    };
    // At 600 dpi, 100 mm is 2362 dots. Left and right margins of 100 mm each take 4724 of 4472
    // dots across. Top 200 mm plus bottom 100 mm take 7086 of 5472 dots down. Annotations of 5000
    // dots use the whole 5000-dot area height.
    const Case cases[] = {
        {"ordinary", Settings({PrintFitToPage}), 150, ""},
        {"custom of zero only matters at custom size", Settings({}, 10, 0, 0), 0, ""},
        {"left and right margins cover the page", {{}, {100, 0, 100, 0}, 0, 0}, 0, "Okraje"},
        {"top and bottom margins cover the page", {{}, {0, 200, 0, 100}, 0, 0}, 0, "Okraje"},
        {"annotations take the rest", Settings({}), 5000, "Okraje"},
        {"custom width of zero", Settings({PrintCustomSize}, 10, 0, 50), 0, "Vlastní velikost"},
        {"custom height negative", Settings({PrintCustomSize}, 10, 50, -1), 0, "Vlastní velikost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A message comes back for a layout that cannot print, and an empty string otherwise; only
        // the start of the message is compared.
        const QString problem = PrintLayoutProblem(kPage, c.Settings, c.A);
        if (*c.Expected)
            EXPECT_TRUE(problem.startsWith(QString::fromUtf8(c.Expected))) << problem.toStdString();
        else
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
    // A page of zero size is refused even with default settings.
    EXPECT_FALSE(PrintLayoutProblem({0, 0, 600, 600}, Settings({}), 0).isEmpty());
}

TEST(CopiesInRange, OneToTheLimit)
{
    // Zero and negative counts become one, and anything above kMaxCopies is capped at kMaxCopies.
    EXPECT_EQ(CopiesInRange(0), 1);
    EXPECT_EQ(CopiesInRange(-4), 1);
    EXPECT_EQ(CopiesInRange(3), 3);
    EXPECT_EQ(CopiesInRange(kMaxCopies), kMaxCopies);
    EXPECT_EQ(CopiesInRange(100000), kMaxCopies);
}

} // namespace
} // namespace lumivo::printing
