#include "camera/ui/uLiveView.h"
#include "camera/ui/uVeluraControl.h"
#include "tests/camera/PanelRig.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace lumivo::camera {
namespace {

// A 16 x 16 frame: a black ring four pixels wide around four quadrants red, green / blue, white.
QImage RingedQuadrants()
{
    QImage frame(16, 16, QImage::Format_BGR888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool ring = x < 4 || y < 4 || x >= 12 || y >= 12;
            frame.setPixelColor(x, y, ring ? Qt::black : y < 8 ? (x < 8 ? Qt::red : Qt::green) : (x < 8 ? Qt::blue : Qt::white));
        }
    return frame;
}

void DoubleClick(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(LiveView, PaintsTheFrameScaledAndOnlyWhereItIsVisible)
{
    QWidget area;
    area.resize(100, 100);
    TLiveView view(&area);
    // Twice the area's size, shifted so that the area shows the middle of the picture without its ring.
    view.setGeometry(-50, -50, 200, 200);
    const QImage frame = RingedQuadrants();
    view.ShowFrame(frame);
    EXPECT_EQ(view.Frame().constBits(), frame.constBits()) << "the view keeps the delivered pixels, not a copy";

    const QImage shown = area.grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(90, 10), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(10, 90), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(90, 90), QColor(Qt::white));
    EXPECT_GE(view.PaintCount(), 1);

    view.Clear();
    EXPECT_EQ(area.grab().toImage().pixelColor(50, 50), QColor(Qt::black));
}

TEST(VeluraLive, FullScreenInAndOutKeepsTheBoundsAndShowsItsToolBar)
{
    PanelRig rig;
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    p.NoVideoDevice = false;
    const QRect bounds(40, 30, 700, 720);
    p.setGeometry(bounds);
    const QRect before = p.geometry();

    DoubleClick(p.CapView);
    EXPECT_TRUE(p.acFullscreen->isChecked());
    EXPECT_TRUE(p.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(p.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(p.CoolBar2->isVisible());
    EXPECT_FALSE(p.pcControl->isVisible());
    EXPECT_TRUE(p.pnlFullscreenCapture->isVisible());
    EXPECT_EQ(p.pnlFullscreenCapture->y(), 0);
    EXPECT_EQ(p.bbCapture->text(), "Nasnímat");
    EXPECT_EQ(p.bbRefreshLCD->text(), "Obnovit");
    EXPECT_EQ(p.acFullscreen->toolTip(), "Návrat do normálního zobrazení");
    EXPECT_EQ(p.acFullscreen->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(p.TogglingFullscreen);
    EXPECT_TRUE(p.Connected) << "showing the window again does not connect again";

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&p, &esc);
    EXPECT_FALSE(p.acFullscreen->isChecked());
    EXPECT_FALSE(p.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(p.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(p.geometry(), before);
    EXPECT_TRUE(p.CoolBar2->isVisible());
    EXPECT_TRUE(p.pcControl->isVisible());
    EXPECT_FALSE(p.pnlFullscreenCapture->isVisible());
    EXPECT_EQ(p.acFullscreen->toolTip(), "Zobrazit živý obraz přes celou obrazovku");
    EXPECT_TRUE(p.acFullscreen->shortcut().isEmpty());

    // Esc outside full screen changes nothing; a double click on the black area enters as well.
    QApplication::sendEvent(&p, &esc);
    EXPECT_FALSE(p.acFullscreen->isChecked());
    DoubleClick(p.pnlVideo);
    EXPECT_TRUE(p.acFullscreen->isChecked());
    p.acFullscreenExecute();
    EXPECT_EQ(p.geometry(), before);
    p.NoVideoDevice = true;
}

TEST(VeluraLive, WithoutAVideoDeviceTheBlackAreaStaysAsItIs)
{
    PanelRig rig;
    rig.Connect();
    DoubleClick(rig.panel->pnlVideo);
    DoubleClick(rig.panel->CapView);
    EXPECT_FALSE(rig.panel->acFullscreen->isChecked());
    EXPECT_FALSE(rig.panel->acFullscreen->isEnabled());
    EXPECT_FALSE(rig.panel->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(VeluraLive, ALostCameraLeavesFullScreen)
{
    PanelRig rig;
    TfrmVeluraControl& p = *rig.panel;
    rig.Connect();
    p.NoVideoDevice = false;
    p.setGeometry(50, 60, 650, 700);
    const QRect before = p.geometry();
    p.acFullscreenExecute();
    ASSERT_TRUE(p.acFullscreen->isChecked());
    rig.camera->Unplug();
    p.Timer1Timer();
    EXPECT_FALSE(p.Connected);
    EXPECT_EQ(rig.MessageTexts(), QStringList{kLost});
    EXPECT_FALSE(p.acFullscreen->isChecked());
    EXPECT_EQ(p.geometry(), before);
    EXPECT_TRUE(p.pcControl->isVisible());
    p.NoVideoDevice = true;
}

} // namespace
} // namespace lumivo::camera
