#pragma once

#include "imaging/core/Calibration.h"

#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <vector>

namespace lumivo::imaging {

// Lengths in micrometres for a calibrated picture, in pixels for one without calibration.
QString MeasureUnit(TPixelSize pixelSize);

// The length of the line from a to b (picture pixels, any fraction), each axis by its own pixel size.
double MeasureLength(QPointF a, QPointF b, TPixelSize pixelSize);
// The line's direction in degrees, counter-clockwise from a row running right as the picture is seen (rows go
// down), in (-180, 180]; measured on the specimen, so non-square pixels tilt it as they tilt the picture.
double MeasureAngle(QPointF a, QPointF b, TPixelSize pixelSize);
// A selection's width and height.
QSizeF MeasureSelection(const QRect& selection, TPixelSize pixelSize);

// One measurement made on a picture: a line from A to B, or a selection.
struct TMeasurement {
    enum TKind { Line, Selection };
    TKind Kind = Line;
    QPointF A, B;    // Line
    QRect Rectangle; // Selection
};

// "Délka 12,345 µm, úhel 45,00°" for a line, "Šířka 10,000 µm, výška 5,000 µm" for a selection: what the status
// bar shows while the measurement is made.
QString MeasurementStatusText(const TMeasurement& measurement, TPixelSize pixelSize, QChar decimalPoint);

// The measurements as text for a spreadsheet: a header line, then one line each, fields separated by tabs and
// lines ended by "\n". Columns: number, kind, length, angle, width, height, unit; a field that does not apply to
// the kind is empty. Numbers use decimalPoint and no grouping: lengths to three decimals, angles to two.
QString MeasurementsAsText(const std::vector<TMeasurement>& measurements, TPixelSize pixelSize, QChar decimalPoint);

} // namespace lumivo::imaging
