#pragma once

#include <QPoint>

namespace lumivo::workspace {

// Where the view stands: the picture's top-left corner inside the scrolled content, the scroll bars' values,
// and the zoom (shown pixels per picture pixel).
struct TViewPlace {
    QPoint ImageOrigin;
    QPoint Scroll;
    double Zoom = 1.0;
};

// The scroll bar values after a zoom change that bring the picture point that was under anchorBefore (a point
// of the visible area, e.g. its centre or the mouse) under anchorAfter: the same point for the mouse, the new
// centre when scroll bars came or went. The scroll bars clamp the result to their ranges.
QPoint ScrollKeepingAnchor(QPoint anchorBefore, const TViewPlace& before, QPoint anchorAfter, QPoint newImageOrigin,
                           double newZoom);
inline QPoint ScrollKeepingAnchor(QPoint anchor, const TViewPlace& before, QPoint newImageOrigin, double newZoom)
{
    return ScrollKeepingAnchor(anchor, before, anchor, newImageOrigin, newZoom);
}

} // namespace lumivo::workspace

#include <QRect>

namespace lumivo::workspace {

// The first places of the main window and the camera panel on a screen's available area: the panel (at its
// size, no taller than the area) at the right edge, the main window filling the rest to its left, so the panel
// never covers the picture. An area too narrow for both leaves the main window the whole area.
struct TWindowPlaces {
    QRect Main;
    QRect Panel;
};
TWindowPlaces PlaceBeside(const QRect& available, const QSize& panel, int minimumMainWidth);

} // namespace lumivo::workspace
