#pragma once

#include "imaging/core/Calibration.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

namespace lumivo::imaging {

enum class TScaleBarCorner { BottomRight, BottomLeft, TopRight, TopLeft };

// "br", "bl", "tr", "tl" as the command line and lumivo.ini write the corners; anything else gives nothing.
std::optional<TScaleBarCorner> ScaleBarCornerFromText(const QString& text);
QString ScaleBarCornerText(TScaleBarCorner corner);

// How the program shows scale bars, kept in lumivo.ini (group "ScaleBar"): whether the bar is shown over the
// live and the edited picture (off until switched on), its corner (bottom right unless another is set), its
// colours (white with a black outline unless black is set) and whether prints carry it (off until asked for). A
// missing or unreadable value reads as its default.
struct TScaleBarSettings {
    bool Shown = false;
    TScaleBarCorner Corner = TScaleBarCorner::BottomRight;
    bool Black = false;
    bool Printed = false;

    bool operator==(const TScaleBarSettings&) const = default;
};
TScaleBarSettings ReadScaleBarSettings();
// False when the file could not be written.
bool WriteScaleBarSettings(const TScaleBarSettings& settings);

// The bar's length in micrometres: the largest 1, 2 or 5 x 10^n that is at most a fifth of the shown width. Zero
// for a width that is not a positive finite number.
double ScaleBarLength(double shownWidthUm);

// "100 µm", "1 mm", "2 mm", "0,5 µm": millimetres from 1000 µm on, as many decimals as the length needs.
QString ScaleBarLabel(double micrometres, QChar decimalPoint);

// The size everything of a bar burned into a picture is measured in (the label's pixel height), so the bar looks
// the same on a small and on a large picture.
int ScaleBarUnitForPicture(QSize picture);
// The same for a bar painted over a view, in the view's logical pixels: the bar keeps its size on screen
// whatever the zoom.
inline constexpr int kScaleBarScreenUnit = 14;

// Where the bar and its label go inside an area (the picture, or the visible part of a view), in the area's
// pixels. The bar's rectangle has whole-pixel edges and is as long as the length over the pixel size, rounded to
// a whole pixel; the label stands centred above it and inside the area; the outline runs Outline pixels wide
// round both.
struct TScaleBarLayout {
    double Micrometres = 0;
    QString Label;
    QRect Bar;
    QRectF LabelBox;    // the label's outer box, its text drawn from the baseline at LabelOrigin
    QPointF LabelOrigin;
    int FontPixels = 0; // the label's pixel height
    int Outline = 0;

    bool Valid() const { return Micrometres > 0 && !Bar.isEmpty(); }
};

// The layout for an area of the given size whose pixels are umPerPixel micrometres wide (the picture's pixel size
// over the zoom, for a view), in the corner, with everything sized from unit. An area without calibration, or
// too small to hold the bar and its label with a margin, gives a layout that is not Valid: nothing is drawn.
TScaleBarLayout LayoutScaleBar(QSize area, double umPerPixel, TScaleBarCorner corner, int unit, QChar decimalPoint);

// Paints the laid-out bar: white with a black outline, or (black) black with a white one. Nothing for a layout
// that is not Valid. The painter's transform maps the layout's area onto what it paints.
void DrawScaleBar(QPainter& painter, const TScaleBarLayout& layout, bool black);

// Burns the bar into the picture itself, sized to the picture (a picture sharing its pixels with another is
// detached first; an undoable edit paints on its own copy, made where pictures are allocated). Returns false, and
// leaves the picture as it was, for a picture without calibration or too small for a bar.
bool BurnScaleBar(QImage& picture, TPixelSize pixelSize, TScaleBarCorner corner, bool black, QChar decimalPoint);

} // namespace lumivo::imaging
