/*
 * Computes lengths, angles and selection sizes on a picture, and formats them for the status bar
 * and for a tab-separated export. Each measure first passes the pixel size through Scale. An
 * uncalibrated picture is therefore measured with 1 × 1 pixels and reported in px, and a
 * calibrated one per axis in µm. The text functions write a fixed number of decimals and put in
 * the caller's decimal point. The unit comes from MeasureUnit, which uses the same Calibrated test
 * as Scale, so numbers and unit agree.
 */
#include "imaging/core/Measure.h"

#include <QCoreApplication>

#include <cmath>
#include <numbers>

namespace lumivo::imaging {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("lumivo::imaging", text); }

// The pixel size lengths are reckoned in: one pixel a pixel without calibration.
TPixelSize Scale(TPixelSize pixelSize) { return pixelSize.Calibrated() ? pixelSize : TPixelSize::Square(1.0); }

QString Number(double value, int decimals, QChar decimalPoint)
{
    // The 'f' format writes no grouping and always uses '.', so only the decimal point is
    // replaced: 1234.5 with ',' and 3 decimals gives 1234,500.
    QString text = QString::number(value, 'f', decimals);
    text.replace(QLatin1Char('.'), decimalPoint);
    return text;
}

} // namespace

QString MeasureUnit(TPixelSize pixelSize)
{
    return pixelSize.Calibrated() ? QStringLiteral("µm") : QStringLiteral("px");
}

double MeasureLength(QPointF a, QPointF b, TPixelSize pixelSize)
{
    const TPixelSize s = Scale(pixelSize);
    return std::hypot((b.x() - a.x()) * s.X, (b.y() - a.y()) * s.Y);
}

double MeasureAngle(QPointF a, QPointF b, TPixelSize pixelSize)
{
    const TPixelSize s = Scale(pixelSize);
    // The y difference is negated because rows grow downward: from (0,0) to (10,-10) gives
    // atan2(10, 10) = 45°.
    const double degrees = std::atan2(-(b.y() - a.y()) * s.Y, (b.x() - a.x()) * s.X) * 180.0 / std::numbers::pi;
    // atan2 gives -180 for a line running left from below; the range is half open at -180.
    return degrees <= -180.0 ? 180.0 : degrees;
}

QSizeF MeasureSelection(const QRect& selection, TPixelSize pixelSize)
{
    const TPixelSize s = Scale(pixelSize);
    // A 100 × 50 px selection with 0.5 µm pixels gives 50 × 25 µm.
    return QSizeF(selection.width() * s.X, selection.height() * s.Y);
}

QString MeasurementStatusText(const TMeasurement& measurement, TPixelSize pixelSize, QChar decimalPoint)
{
    const QString unit = MeasureUnit(pixelSize);
    if (measurement.Kind == TMeasurement::Line)
        return Tr("Délka %1 %2, úhel %3°")
            .arg(Number(MeasureLength(measurement.A, measurement.B, pixelSize), 3, decimalPoint), unit,
                 Number(MeasureAngle(measurement.A, measurement.B, pixelSize), 2, decimalPoint));
    const QSizeF size = MeasureSelection(measurement.Rectangle, pixelSize);
    // %2 appears twice, so the one unit argument fills both places.
    return Tr("Šířka %1 %2, výška %3 %2")
        .arg(Number(size.width(), 3, decimalPoint), unit, Number(size.height(), 3, decimalPoint));
}

QString MeasurementsAsText(const std::vector<TMeasurement>& measurements, TPixelSize pixelSize, QChar decimalPoint)
{
    const QString unit = MeasureUnit(pixelSize);
    const QChar tab = QLatin1Char('\t');
    QString text = Tr("Č.") + tab + Tr("Druh") + tab + Tr("Délka") + tab + Tr("Úhel") + tab + Tr("Šířka") + tab +
                   Tr("Výška") + tab + Tr("Jednotka") + QLatin1Char('\n');
    int number = 0;
    for (const TMeasurement& m : measurements) {
        QStringList fields{QString::number(++number)};
        if (m.Kind == TMeasurement::Line) {
            // The empty strings hold the width and height columns in place, so every line has
            // seven fields like the header.
            fields << Tr("Úsečka") << Number(MeasureLength(m.A, m.B, pixelSize), 3, decimalPoint)
                   << Number(MeasureAngle(m.A, m.B, pixelSize), 2, decimalPoint) << QString() << QString();
        } else {
            const QSizeF size = MeasureSelection(m.Rectangle, pixelSize);
            fields << Tr("Výběr") << QString() << QString() << Number(size.width(), 3, decimalPoint)
                   << Number(size.height(), 3, decimalPoint);
        }
        fields << unit;
        text += fields.join(tab) + QLatin1Char('\n');
    }
    return text;
}

} // namespace lumivo::imaging
