#pragma once

#include "platform/core/Error.h"

#include <QPointF>
#include <QSize>
#include <QString>

#include <vector>

namespace lumivo::imaging {

// The size of one picture pixel on the specimen, in micrometres, per axis. Zero on both axes: the picture has no
// calibration, and lengths stay in pixels.
struct TPixelSize {
    double X = 0; // µm per pixel along a row
    double Y = 0; // µm per pixel down a column

    static TPixelSize Square(double micrometres) { return {micrometres, micrometres}; }
    // What picture files store: pixels per centimetre. A density that is not a positive finite number on both
    // axes gives no calibration.
    static TPixelSize FromPixelsPerCm(double x, double y);

    bool Calibrated() const;
    double PixelsPerCmX() const { return Calibrated() ? 10000.0 / X : 0.0; }
    double PixelsPerCmY() const { return Calibrated() ? 10000.0 / Y : 0.0; }

    // The pixel size after the picture of size `from` is resampled to `to`: the same specimen over more or fewer
    // pixels. A crop or a flip keeps the pixel size as it is.
    TPixelSize Resized(QSize from, QSize to) const;
    // After a quarter turn either way a row runs along what was a column.
    TPixelSize Turned() const { return {Y, X}; }

    bool operator==(const TPixelSize&) const = default;
};

// A measured or typed calibration that cannot be used: a line too short, a length or pixel size that is not
// above zero, an objective without a usable name.
class ECalibrationError : public lumivo::Error {
public:
    using lumivo::Error::Error;
};

enum class TLengthUnit { Micrometre, Millimetre };

// A line shorter than this many pixels is too coarse to calibrate with.
inline constexpr double kMinCalibrationLine = 10.0;

// The square pixel size that makes the line from a to b (picture pixels) as long as knownLength in unit. Raises
// ECalibrationError for a line shorter than kMinCalibrationLine pixels or a length that is not above zero.
TPixelSize PixelSizeFromLine(QPointF a, QPointF b, double knownLength, TLengthUnit unit);
// A pixel size typed in as it is, in micrometres; raises ECalibrationError when it is not above zero.
TPixelSize PixelSizeTyped(double micrometres);

// The name of the objective that stands for no calibration; always in the list, first, and the default. Stored and
// compared as it is; a window shows it through the translation (context "lumivo::imaging").
inline constexpr const char* kNoCalibration = QT_TRANSLATE_NOOP("lumivo::imaging", "Bez kalibrace");

// An objective: its name and the pixel size it gives on a camera picture ReferenceWidth pixels wide.
struct TObjective {
    QString Name;
    double PixelSizeUm = 0;
    int ReferenceWidth = 0;

    // A named objective other than "Bez kalibrace" with a pixel size and width above zero.
    bool Calibrated() const;
    // The pixel size of a picture of this width from the camera: a picture taken at a smaller size covers the
    // same field with fewer, larger pixels. No calibration for the "Bez kalibrace" entry or a width of 0.
    TPixelSize PixelSizeAt(int width) const;

    bool operator==(const TObjective&) const = default;
};

// The objectives as lumivo.ini keeps them (group "Objectives"): "Bez kalibrace" first, then the stored ones in
// their stored order. Entries without a name, with a pixel size or width that is not above zero, or repeating
// an earlier name are skipped; reading never throws.
std::vector<TObjective> ReadObjectives();
// Stores the calibrated objectives of the list in its order ("Bez kalibrace" is never stored). False when the
// file could not be written.
bool WriteObjectives(const std::vector<TObjective>& objectives);
// Adds the objective, or replaces the one of the same name, and stores the list. Raises ECalibrationError for an
// empty name, the name "Bez kalibrace", or a pixel size or width that is not above zero; false when the file could
// not be written.
bool StoreObjective(const TObjective& objective);

// The objective of that name in the list; a name not in it (an objective since removed, a capture profile from
// another machine) gives "Bez kalibrace".
TObjective FindObjective(const std::vector<TObjective>& objectives, const QString& name);

// "Calibration/Objective": the objective in use, "Bez kalibrace" until one is chosen or when the stored one is
// no longer in the list.
TObjective ReadCurrentObjective();
bool WriteCurrentObjective(const QString& name);

} // namespace lumivo::imaging
