#include "printing/core/PageLayout.h"

#include <gtest/gtest.h>

#include <climits>

namespace lumivo::printing {
namespace {

using config::PrintCustomSize;
using config::PrintFitToPage;
using config::TPrintOptions;

TEST(DotsPerMillimetre, ResolutionOverInchRounded)
{
    struct Case {
        int Dpi;
        int Expected;
    };
    // 600 / 25.4 = 23.62, 300 / 25.4 = 11.81, 1200 / 25.4 = 47.24, 127 / 25.4 = 5 exactly, 72 / 25.4 = 2.83
    for (Case c : {Case{600, 24}, Case{300, 12}, Case{1200, 47}, Case{127, 5}, Case{72, 3}, Case{0, 1}, Case{-300, 1}}) {
        SCOPED_TRACE(c.Dpi);
        EXPECT_EQ(DotsPerMillimetre(c.Dpi), c.Expected);
    }
}

// A 600 dpi page whose area inside 10 mm margins (240 dots) is 4000 x 5000 dots.
constexpr TPrintPage kPage{4480, 5480, 600, 600};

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
        int A;
        int W;
        int H;
        QRect Expected;
    };
    const Case cases[] = {
        {"original that fits sits at the corner", kPage, Settings({}), 0, 1000, 800, {240, 240, 1000, 800}},
        {"original exactly the area", kPage, Settings({}), 0, 4000, 5000, {240, 240, 4000, 5000}},
        // 5000 > 4000: fitted; 2.5 > 0.8 so the width is the area's, 4000 / 2.5 = 1600
        {"original too wide is fitted", kPage, Settings({}), 0, 5000, 2000, {240, 240, 4000, 1600}},
        {"original too tall is fitted", kPage, Settings({}), 0, 1000, 6000, {240, 240, 833, 5000}},
        // ratio 3 > 0.8: 4000 x round(1333.3)
        {"fit, wider than the area", kPage, Settings({PrintFitToPage}), 0, 3000, 1000, {240, 240, 4000, 1333}},
        // ratio 0.5 < 0.8: round(5000 * 0.5) x 5000; a small picture is enlarged
        {"fit, taller than the area", kPage, Settings({PrintFitToPage}), 0, 100, 200, {240, 240, 2500, 5000}},
        // 4001 / 2 = 2000.5 and 4003 / 2 = 2001.5: halves go to the even neighbour
        {"fit, half rounds down to even", {4481, 5480, 600, 600}, Settings({PrintFitToPage}), 0, 2000, 1000,
         {240, 240, 4001, 2000}},
        {"fit, half rounds up to even", {4483, 5480, 600, 600}, Settings({PrintFitToPage}), 0, 2000, 1000,
         {240, 240, 4003, 2002}},
        {"1 x 1 original", kPage, Settings({}), 0, 1, 1, {240, 240, 1, 1}},
        {"1 x 1 fitted", kPage, Settings({PrintFitToPage}), 0, 1, 1, {240, 240, 4000, 4000}},
        // 30000 / 20000 = 1.5: 4000 x round(2666.7)
        {"30000 x 20000 original", kPage, Settings({}), 0, 30000, 20000, {240, 240, 4000, 2667}},
        // annotations take 150 dots: the picture starts lower and has 4850 dots of height
        {"original under annotations", kPage, Settings({}), 150, 1000, 800, {240, 390, 1000, 800}},
        {"original too tall once annotations are in", kPage, Settings({}), 150, 1000, 4900, {240, 390, 990, 4850}},
        {"fit under annotations", kPage, Settings({PrintFitToPage}), 150, 1000, 2000, {240, 390, 2425, 4850}},
        // page ratio 0.8 < 0.81, but 4000 / 0.81 = 4938 would run 138 dots past the bottom margin: the height
        // is what limits, round(4800 * 0.81) = 3888
        {"fit stays above the bottom margin", kPage, Settings({PrintFitToPage}), 200, 810, 1000, {240, 440, 3888, 4800}},
        {"custom size stretches", kPage, Settings({PrintCustomSize}, 10, 100, 50), 0, 640, 480, {240, 240, 2400, 1200}},
        {"custom wins over fit", kPage, Settings({PrintCustomSize, PrintFitToPage}, 10, 20, 30), 150, 640, 480,
         {240, 390, 480, 720}},
        {"custom larger than the page", kPage, Settings({PrintCustomSize}, 10, 1000, 1000), 0, 640, 480,
         {240, 240, 24000, 24000}},
        {"custom of zero", kPage, Settings({PrintCustomSize}, 10, 0, 0), 0, 640, 480, {240, 240, 0, 0}},
        // 300 dpi across, 600 down: 12 and 24 dots per millimetre
        {"different resolutions", {4480, 5480, 300, 600}, Settings({PrintCustomSize}, 10, 100, 100), 0, 1, 1,
         {120, 240, 1200, 2400}},
        {"margins of zero", kPage, Settings({}, 0), 0, 4480, 5480, {0, 0, 4480, 5480}},
        {"margins wider than the page", kPage, Settings({PrintFitToPage}, 100), 0, 640, 480, {2400, 2400, 0, 0}},
        {"negative margins count as none", kPage, Settings({}, -10), 0, 100, 100, {0, 0, 100, 100}},
        {"empty picture", kPage, Settings({PrintFitToPage}), 0, 0, 0, {240, 240, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PictureRectOnPage(c.Page, c.Settings, c.A, c.W, c.H), c.Expected);
    }
}

TEST(PictureRectOnPage, ValuesFromAHandEditedFileStayBounded)
{
    TPrintSettings settings = Settings({PrintCustomSize}, INT_MAX, INT_MAX, INT_MAX);
    const QRect rect = PictureRectOnPage(kPage, settings, INT_MAX, 640, 480);
    EXPECT_GT(rect.left(), 0);
    EXPECT_GT(rect.width(), 0);
    EXPECT_LE(rect.width(), 1 << 24);
    EXPECT_LE(rect.top(), 1 << 24);
    settings.Options = {PrintFitToPage};
    EXPECT_TRUE(PictureRectOnPage(kPage, settings, 0, 640, 480).isEmpty());
}

TEST(PlaceAnnotationLines, CentredFromTheTopMarginDown)
{
    int a = -1;
    // 4480 / 2 - 300 / 2 = 2090; 4480 / 2 - 501 / 2 = 1990 (halves truncated); the second line 70 + 5 lower
    const std::vector<QPoint> places = PlaceAnnotationLines(kPage, Settings({}), {{300, 70}, {501, 70}}, &a);
    EXPECT_EQ(places, (std::vector<QPoint>{{2090, 240}, {1990, 315}}));
    EXPECT_EQ(a, 2 * (70 + 5));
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
        const QString problem = PrintLayoutProblem(kPage, c.Settings, c.A);
        if (*c.Expected)
            EXPECT_TRUE(problem.startsWith(QString::fromUtf8(c.Expected))) << problem.toStdString();
        else
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
    EXPECT_FALSE(PrintLayoutProblem({0, 0, 600, 600}, Settings({}), 0).isEmpty());
}

TEST(CopiesInRange, OneToTheLimit)
{
    EXPECT_EQ(CopiesInRange(0), 1);
    EXPECT_EQ(CopiesInRange(-4), 1);
    EXPECT_EQ(CopiesInRange(3), 3);
    EXPECT_EQ(CopiesInRange(kMaxCopies), kMaxCopies);
    EXPECT_EQ(CopiesInRange(100000), kMaxCopies);
}

} // namespace
} // namespace lumivo::printing
