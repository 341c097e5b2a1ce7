#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace lumivo::camera::gphoto {

// Reading the labels libgphoto2 gives its choices, and choosing among them by meaning, never by position.
// Labels are printed with the C library's number format, so a decimal comma is accepted as well as a point.

// A plain decimal number ("5.6", "5,6", "-1.666", "+0.3"); none for anything else.
std::optional<double> ParseNumber(QString text);

// f-number times 10: "f/5.6" -> 56, "5.6" -> 56, "F22" -> 220.
std::optional<int> ApertureTenths(const QString& label);

// Exposure time in microseconds: "1/125" -> 8000, "0.0100s" -> 10000, "30" -> 30000000, "2.5s", "13\"".
// Bulb and other words give none.
std::optional<int> ShutterMicroseconds(const QString& label);

// Exposure correction in stops: "-1.666" -> -1.666, "+1 1/3" -> 1.333, "0".
std::optional<double> ExposureStops(const QString& label);

// The choice whose value (read by valueOf) lies nearest to target; among equals the first. -1 when no choice
// has a value.
template <typename F> int NearestChoice(const QStringList& choices, double target, F valueOf)
{
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < choices.size(); ++i) {
        const std::optional<double> value = valueOf(choices[i]);
        if (!value)
            continue;
        const double distance = *value > target ? *value - target : target - *value;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// The first choice, in the order of keywords, whose label contains the keyword (case-insensitive) and none of
// excluded. -1 when none does.
int ChoiceByKeywords(const QStringList& choices, const QStringList& keywords, const QStringList& excluded = {});

// The ISO choice for a code of the program (0 automatic, 1 ISO 100, 2 ISO 200, 3 ISO 400): "Auto" by label,
// the speeds by number, else the nearest speed.
int IsoChoice(const QStringList& choices, int code);

// White balance: the code of the short list (camera types 0..4) or of the long list (types 5..7).
int WhiteBalanceChoice(const QStringList& choices, int code, bool longList);

// Metering: 5 = multi-zone ("digital ESP"), 3 = spot.
int MeteringChoice(const QStringList& choices, int code);

// Flash: 0 automatic, 1 fill-in, 2 off, 3 red-eye reduction; and back from a label (-1 unknown).
int FlashChoice(const QStringList& choices, int mode);
int FlashModeOf(const QString& label);

// Focus mode: 1 macro, 2 automatic, 3 manual.
int FocusModeChoice(const QStringList& choices, int mode);

// Picture quality entry (0 SHQ, 1 HQ, 2 SQ1, 3 SQ2, 4 TIFF, -1 the small test shot) among JPEG quality labels
// ("Fine", "Normal", "Basic"...; RAW choices are never taken) and among picture sizes ("6000x4000").
int QualityChoice(const QStringList& choices, int entry);
int ImageSizeChoice(const QStringList& choices, int entry);

// Capture target: RAM (the picture does not stay on the card) or the card.
int CaptureTargetChoice(const QStringList& choices, bool toRam);
bool IsRamTarget(const QString& label);

// Exposure program label: manual ("M", "Manual") or not.
bool IsManualProgram(const QString& label);

} // namespace lumivo::camera::gphoto
