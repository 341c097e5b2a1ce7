/*
 * Splits a screen's available area between the camera panel at its right edge and the main window
 * to its left, taking width from the panel before the main window goes below its minimum.
 */
#include "workspace/core/WindowPlaces.h"

#include <algorithm>

namespace lumivo::workspace {

TWindowPlaces PlaceBeside(const QRect& available, const QSize& panel, const QSize& panelMinimum, int minimumMainWidth)
{
    int panelWidth = std::min(panel.width(), available.width());
    // E.g. an area 1000 wide, a panel asking for 700 with a minimum of 320 and a main minimum of
    // 400: 300 is too narrow, so the panel takes min(max(600, 320), 700) = 600.
    if (available.width() - panelWidth < minimumMainWidth)
        panelWidth = std::min(std::max(available.width() - minimumMainWidth, panelMinimum.width()), panelWidth);
    const int panelHeight = std::min(panel.height(), available.height());
    const QRect panelPlace(available.right() + 1 - panelWidth, available.top(), panelWidth, panelHeight);
    const int mainWidth = available.width() - panelWidth;
    if (mainWidth < minimumMainWidth)
        return {available, panelPlace};
    return {QRect(available.left(), available.top(), mainWidth, available.height()), panelPlace};
}

} // namespace lumivo::workspace
