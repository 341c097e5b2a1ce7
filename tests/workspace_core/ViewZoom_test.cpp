#include "workspace/core/ViewZoom.h"

#include <gtest/gtest.h>

namespace lumivo::workspace {
namespace {

TEST(ViewZoom, ThePictureUnderTheAnchorStaysThere)
{
    struct Case {
        const char* What;
        QPoint Anchor;
        TViewPlace Before;
        QPoint NewOrigin;
        double NewZoom;
        QPoint Scroll;
    };
    const Case cases[] = {
        // Picture point (100,50) under the anchor; at 2x it lies at (200,100) in the content.
        {"in from the top-left", {100, 50}, {{0, 0}, {0, 0}, 1.0}, {0, 0}, 2.0, {100, 50}},
        // Content (400,250) is picture (200,125); at 1.2x that is (240,150).
        {"out while scrolled", {100, 50}, {{0, 0}, {300, 200}, 2.0}, {0, 0}, 1.2, {140, 100}},
        // A fitted picture centred at x 50 in a 500x400 box, half size: the centre (250,200) is picture (400,400).
        {"from fitted and centred", {250, 200}, {{50, 0}, {0, 0}, 0.5}, {0, 0}, 1.0, {150, 200}},
        // Zoomed out until the picture sits centred in the content: its new origin counts.
        {"out to centred", {200, 150}, {{0, 0}, {100, 100}, 1.0}, {100, 75}, 0.5, {50, 50}},
        // 7.5 and 10.5: halves go to the even neighbour.
        {"halves to even", {0, 0}, {{0, 0}, {5, 7}, 1.0}, {0, 0}, 1.5, {8, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ScrollKeepingAnchor(c.Anchor, c.Before, c.NewOrigin, c.NewZoom), c.Scroll);
    }
}

TEST(ViewZoom, ScrollBarsThatAppearMoveTheCentre)
{
    // Fitted in a 500x400 area at half size, centred at x 50; at 100 % the bars take 16 pixels on each side,
    // so the centre moves from (250,200) to (242,192): picture (400,400) lands there.
    EXPECT_EQ(ScrollKeepingAnchor({250, 200}, {{50, 0}, {0, 0}, 0.5}, {242, 192}, {0, 0}, 1.0), QPoint(158, 208));
}

TEST(ViewZoom, SameZoomAndPlaceKeepsTheScroll)
{
    const TViewPlace place{{12, 0}, {37, 91}, 1.728};
    EXPECT_EQ(ScrollKeepingAnchor({321, 123}, place, place.ImageOrigin, place.Zoom), place.Scroll);
}

} // namespace
} // namespace lumivo::workspace
