#include "workspace/core/WindowPlaces.h"

#include <gtest/gtest.h>

namespace lumivo::workspace {
namespace {

TEST(WindowPlaces, ThePanelStandsBesideTheMainWindowAndBothFitTheArea)
{
    struct Case {
        const char* What;
        QRect Available;
        QSize Panel;
        QSize PanelMinimum;
        QRect Main;
        QRect PanelPlace;
    };
    const Case cases[] = {
        {"wide screen", {0, 0, 1600, 1000}, {700, 720}, {300, 200}, {0, 0, 900, 1000}, {900, 0, 700, 720}},
        {"screen with a panel bar on the left", {48, 24, 1872, 1056}, {760, 700}, {300, 200}, {48, 24, 1112, 1056},
         {1160, 24, 760, 700}},
        {"panel taller than the screen", {0, 0, 1600, 600}, {700, 720}, {300, 200}, {0, 0, 900, 600}, {900, 0, 700, 600}},
        // The panel narrows so the main window keeps its minimum: 1024 - 400.
        {"narrow screen", {0, 0, 1024, 768}, {700, 720}, {300, 200}, {0, 0, 400, 768}, {400, 0, 624, 720}},
        // 1600x1000 at twice the scale: 800x500 less a task bar, the panel asking for more than all of it.
        {"large scale", {0, 0, 800, 476}, {1300, 800}, {320, 240}, {0, 0, 400, 476}, {400, 0, 400, 476}},
        // The panel cannot narrow below its minimum: it stands over the right side of the whole-area main window.
        {"too narrow for both", {0, 0, 640, 480}, {700, 720}, {300, 200}, {0, 0, 640, 480}, {340, 0, 300, 480}},
        {"panel wider than a tiny screen", {0, 0, 320, 240}, {700, 720}, {400, 200}, {0, 0, 320, 240}, {0, 0, 320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const TWindowPlaces places = PlaceBeside(c.Available, c.Panel, c.PanelMinimum, 400);
        EXPECT_EQ(places.Main, c.Main);
        EXPECT_EQ(places.Panel, c.PanelPlace);
        EXPECT_TRUE(c.Available.contains(places.Main));
        EXPECT_TRUE(c.Available.contains(places.Panel));
    }
}

} // namespace
} // namespace lumivo::workspace
