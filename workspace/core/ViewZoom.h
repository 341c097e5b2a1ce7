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
