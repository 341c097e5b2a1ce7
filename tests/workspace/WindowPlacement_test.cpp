/*
 * Checks how TWindowPlacement places the main window and an optional panel. With no saved places,
 * Place puts the panel beside the main window inside the available screen area, or maximises the
 * main window when there is no panel, and it does this only once. FitFirstPlacesToFrames redoes
 * those first places, also once. Save records the geometry and whether the preview was shown; the
 * next Place restores them, and FitFirstPlacesToFrames then leaves them alone. Each test runs in
 * its own temporary home.
 */
#include "workspace/ui/WindowPlacement.h"

#include "tests/support/TempHome.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace lumivo::workspace {
namespace {

// The available area of the primary screen, which both windows must lie within.
QRect Screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(WindowPlacement, TheFirstRunPutsThePanelBesideTheMainWindowOnce)
{
    test::TTempHome home; // no places of an earlier run
    QWidget main;
    QWidget panel;
    panel.resize(300, 300); // leaves room beside it on the 800 x 600 offscreen screen
    TWindowPlacement placement;
    placement.Place(main, &panel);
    EXPECT_TRUE(placement.Placed());
    EXPECT_FALSE(main.geometry().intersects(panel.geometry())) << "the panel does not cover the picture";
    // QRect::right is left + width − 1, so the panel starts at the first column after the main
    // window.
    EXPECT_EQ(main.geometry().right() + 1, panel.geometry().left()) << "side by side";
    EXPECT_TRUE(Screen().contains(main.geometry()));
    EXPECT_TRUE(Screen().contains(panel.geometry()));

    // Kept to show that fitting returns the main window to this first place.
    const QRect mainPlace = main.geometry();
    main.setGeometry(10, 10, 200, 150);
    placement.Place(main, &panel);
    EXPECT_EQ(main.geometry(), QRect(10, 10, 200, 150)) << "placing runs once";

    // With the frames known, the first places are laid out again.
    placement.FitFirstPlacesToFrames(main, &panel);
    EXPECT_EQ(main.geometry(), mainPlace);
    main.setGeometry(10, 10, 200, 150);
    placement.FitFirstPlacesToFrames(main, &panel);
    EXPECT_EQ(main.geometry(), QRect(10, 10, 200, 150)) << "and only once";
}

TEST(WindowPlacement, WithoutAPanelTheMainWindowIsMaximised)
{
    test::TTempHome home;
    QWidget main;
    TWindowPlacement placement;
    placement.Place(main, nullptr);
    EXPECT_TRUE(main.windowState().testFlag(Qt::WindowMaximized));
}

TEST(WindowPlacement, TheNextRunTakesThePlacesAndThePreviewAsTheyWereLeft)
{
    test::TTempHome home;
    EXPECT_FALSE(TWindowPlacement::PreviewWasShown());
    {
        QWidget main;
        QWidget panel;
        main.setGeometry(100, 120, 340, 280);
        panel.setGeometry(500, 90, 260, 210);
        TWindowPlacement::Save(main, true, &panel);
        // The panel is changed after the first save, so the size restored below can only come from
        // that save.
        panel.setGeometry(0, 0, 330, 330);
        TWindowPlacement::Save(main, true, nullptr); // a hidden panel keeps the place it had
    }
    EXPECT_TRUE(TWindowPlacement::PreviewWasShown());
    QWidget main;
    QWidget panel;
    TWindowPlacement placement;
    placement.Place(main, &panel);
    EXPECT_EQ(main.geometry().size(), QSize(340, 280));
    EXPECT_EQ(panel.geometry().size(), QSize(260, 210));
    placement.FitFirstPlacesToFrames(main, &panel);
    EXPECT_EQ(main.geometry().size(), QSize(340, 280)) << "places from the last run stay as they are";
    EXPECT_EQ(panel.geometry().size(), QSize(260, 210));
}

} // namespace
} // namespace lumivo::workspace
