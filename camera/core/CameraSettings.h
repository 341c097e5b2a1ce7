#pragma once

#include <array>
#include <optional>
#include <vector>

namespace lumivo::camera {

// One aperture: Value is the f-number times 10 (the unit of TExposureProp.Aperture); -1 is not offered.
struct Aperture {
    int Value;
    const char* Text;
};

// One shutter position: Value is the exposure time in microseconds (TExposureProp.ShutterTime).
struct ShutterSpeed {
    int Value;
    const char* Text; // ASCII; seconds carry the inch sign
};

using ApertureTable = std::array<Aperture, 14>;

extern const ApertureTable AperturesA;
extern const ApertureTable AperturesB;
extern const ApertureTable AperturesC;
extern const ApertureTable AperturesD;

// Indexed by the position of the shutter slider, 16 s at 0 down to 1/4000 s at 48.
extern const std::array<ShutterSpeed, 49> ShutterSpeeds;

// Exposure correction in tenths of a stop, one per entry of the correction list ("- 2" .. "+ 2").
extern const std::array<int, 13> ExpoBiasValues;

// White-balance list entry: the Czech text shown (UTF-8) and the library code attached to it.
struct WhiteBalanceEntry {
    const char* Text;
    int Code;
};

extern const std::array<WhiteBalanceEntry, 5> ShortWhiteBalanceList;
extern const std::array<WhiteBalanceEntry, 10> LongWhiteBalanceList;

// 0 = the short list, 1 = the long list.
std::vector<WhiteBalanceEntry> WhiteBalanceList(int kind);

// The part of the model table that shapes the panel's controls. Types 0 to 4 share one row; any type
// other than 5, 6 and 7 uses that row.
struct ModelLayout {
    int ZoomMin;
    int ZoomMax;
    bool ShowShape1; // the bar over the zoom slider, K-200W only
    int WhiteBalanceKind; // 0 short, 1 long
    const ApertureTable* Apertures;
    int ShutterMax; // last usable shutter position
};

const ModelLayout& CameraModelLayout(int cameraType);

// Library quality codes for SHQ, HQ, SQ1, SQ2, TIFF; none for a type outside 0..7.
std::optional<std::array<int, 5>> ResolutionCodesFor(int cameraType);

// The usable entries of an aperture table, in order (entries with Value -1 left out).
std::vector<Aperture> UsableApertures(const ApertureTable& table);

// Model names by camera type, as the camera reports itself.
const char* VirtualModelName(int cameraType);

// Entry positions of the quality list.
enum TQuality { qSHQ = 0, qHQ = 1, qSQ1 = 2, qSQ2 = 3, qTIFF = 4 };

} // namespace lumivo::camera
