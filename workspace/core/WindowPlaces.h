#pragma once

#include <QRect>
#include <QSize>

namespace lumivo::workspace {

// The first places of the main window and the camera panel on a screen's available area, as outer rectangles
// (window frames included).
struct TWindowPlaces {
    QRect Main;
    QRect Panel;
};

// The panel at the right edge at the size it asks for (no wider or taller than the area), the main window
// filling the rest to its left, so the panel never covers the picture. When the rest would be narrower than
// minimumMainWidth, the panel gives up width down to its own minimum; only an area too narrow even then leaves
// the main window the whole area with the panel over its right side.
TWindowPlaces PlaceBeside(const QRect& available, const QSize& panel, const QSize& panelMinimum, int minimumMainWidth);

} // namespace lumivo::workspace
