#include "workspace/ui/WindowPlacement.h"

#include "platform/core/ProgramSettings.h"
#include "workspace/core/WindowPlaces.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace lumivo::workspace {
namespace {

// Narrower than this, the main window's tool bar and picture are of little use.
constexpr int kMinimumMainWidth = 400;
// The camera panel scrolls its controls; below this it shows too little of them to be of use.
constexpr QSize kMinimumPanelSize(320, 240);

// What the window manager adds around a window; nothing before it is shown or without a window manager.
QMargins FrameOf(const QWidget& window)
{
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QSize Grown(const QSize& size, const QMargins& frame)
{
    return size + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

// The outer places side by side on the screen's available area, each window with the given frame.
TWindowPlaces FirstPlaces(const QWidget& main, const QWidget& panel, const QMargins& frame)
{
    const QScreen* screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    // The panel's own wish, or its size for a window without a layout.
    const QSize wanted = panel.sizeHint().expandedTo(panel.size());
    const QSize minimum = panel.minimumSizeHint().expandedTo(kMinimumPanelSize);
    return PlaceBeside(available, Grown(wanted, frame), Grown(minimum, frame), kMinimumMainWidth);
}

// Moves a window's frame to the outer place and gives the window what is left inside the frame. A window not
// yet shown takes the place as its frame's; a shown one whose frame has not come yet, as its own.
void PutAt(QWidget& window, const QRect& outer, const QMargins& frame)
{
    const bool frameToCome = window.isVisible() && FrameOf(window).isNull();
    window.move(frameToCome ? outer.topLeft() + QPoint(frame.left(), frame.top()) : outer.topLeft());
    window.resize(outer.size().shrunkBy(frame).expandedTo(QSize(1, 1)));
}

} // namespace

bool TWindowPlacement::PreviewWasShown()
{
    return platform::OpenProgramSettings()->value(QStringLiteral("Windows/Preview"), false).toBool();
}

void TWindowPlacement::Place(QWidget& main, QWidget* panel)
{
    if (m_placed)
        return;
    m_placed = true;
    const auto settings = platform::OpenProgramSettings();
    const QByteArray mainPlace = settings->value(QStringLiteral("Windows/Main")).toByteArray();
    const QByteArray panelPlace = settings->value(QStringLiteral("Windows/Panel")).toByteArray();
    const bool restored = !mainPlace.isEmpty() && main.restoreGeometry(mainPlace);
    if (!panel) {
        if (!restored)
            main.setWindowState(main.windowState() | Qt::WindowMaximized);
        return;
    }
    const bool panelRestored = !panelPlace.isEmpty() && panel->restoreGeometry(panelPlace);
    // The frames are not known yet: FitFirstPlacesToFrames corrects the sizes once they are.
    const TWindowPlaces places = FirstPlaces(main, *panel, FrameOf(main));
    m_mainAtFirstPlace = !restored;
    m_panelAtFirstPlace = !panelRestored;
    if (m_mainAtFirstPlace)
        PutAt(main, places.Main, FrameOf(main));
    if (m_panelAtFirstPlace)
        PutAt(*panel, places.Panel, FrameOf(*panel));
}

void TWindowPlacement::FitFirstPlacesToFrames(QWidget& main, QWidget* panel)
{
    if (!panel || (!m_mainAtFirstPlace && !m_panelAtFirstPlace))
        return;
    // The panel's frame is taken to be the main window's: the window manager may not have framed it yet.
    const QMargins frame = FrameOf(main);
    const TWindowPlaces places = FirstPlaces(main, *panel, frame);
    if (m_mainAtFirstPlace)
        PutAt(main, places.Main, frame);
    if (m_panelAtFirstPlace)
        PutAt(*panel, places.Panel, frame);
    m_mainAtFirstPlace = false;
    m_panelAtFirstPlace = false;
}

void TWindowPlacement::Save(const QWidget& main, bool previewShown, const QWidget* panel)
{
    const auto settings = platform::OpenProgramSettings();
    settings->setValue(QStringLiteral("Windows/Main"), main.saveGeometry());
    settings->setValue(QStringLiteral("Windows/Preview"), previewShown);
    if (panel)
        settings->setValue(QStringLiteral("Windows/Panel"), panel->saveGeometry());
    platform::SyncProgramSettings(*settings);
}

} // namespace lumivo::workspace
