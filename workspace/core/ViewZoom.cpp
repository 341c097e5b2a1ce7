#include "workspace/core/ViewZoom.h"

#include "platform/core/Rounding.h"

namespace lumivo::workspace {

QPoint ScrollKeepingAnchor(QPoint anchorBefore, const TViewPlace& before, QPoint anchorAfter, QPoint newImageOrigin,
                           double newZoom)
{
    if (before.Zoom <= 0.0)
        return before.Scroll;
    // The picture point (in picture pixels) under the anchor, then where that point lands at the new zoom.
    const double pictureX = double(before.Scroll.x() + anchorBefore.x() - before.ImageOrigin.x()) / before.Zoom;
    const double pictureY = double(before.Scroll.y() + anchorBefore.y() - before.ImageOrigin.y()) / before.Zoom;
    return QPoint(RoundInt(newImageOrigin.x() + pictureX * newZoom) - anchorAfter.x(),
                  RoundInt(newImageOrigin.y() + pictureY * newZoom) - anchorAfter.y());
}

} // namespace lumivo::workspace
