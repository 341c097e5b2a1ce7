/*
 * Holds the fixed setting tables (apertures, shutter times, exposure corrections, white-balance
 * lists) and the per-model lookups keyed by camera type 0..7. Callers read a type's layout,
 * quality codes and model name from here, and filter its aperture table through UsableApertures.
 * An out-of-range type is handled differently by each lookup: the layout falls back to the K-120
 * row, the quality codes return none and the model name falls back to the first entry.
 */
#include "camera/core/CameraSettings.h"

namespace lumivo::camera {

const ApertureTable AperturesA = {{
    {28, "2.8"}, {32, "3.2"}, {35, "3.5"}, {40, "4"}, {45, "4.5"}, {50, "5"}, {56, "5.6"},
    {63, "6.3"}, {70, "7"}, {80, "8"}, {90, "9"}, {100, "10"}, {110, "11"}, {-1, "10"},
}};

const ApertureTable AperturesB = {{
    {18, "1.8"}, {20, "2"}, {23, "2.3"}, {26, "2.6"}, {28, "2.8"}, {32, "3.2"}, {36, "3.6"},
    {40, "4"}, {45, "4.5"}, {50, "5"}, {56, "5.6"}, {63, "6.3"}, {70, "7"}, {80, "8"},
}};

// The first four entries carry -1, so UsableApertures gives this table's ten entries starting at
// 2.8, although the texts for 1.8 to 2.6 stay in the array.
const ApertureTable AperturesC = {{
    {-1, "1.8"}, {-1, "2"}, {-1, "2.3"}, {-1, "2.6"}, {28, "2.8"}, {32, "3.2"}, {36, "3.6"},
    {40, "4"}, {45, "4.5"}, {50, "5"}, {56, "5.6"}, {63, "6.3"}, {70, "7"}, {80, "8"},
}};

// Only the first seven entries are usable; the remaining -1 entries fill the fixed size of 14 and
// are dropped by UsableApertures.
const ApertureTable AperturesD = {{
    {32, "3.2"}, {35, "3.5"}, {40, "4"}, {45, "4.5"}, {50, "5"}, {56, "5.6"}, {71, "7.1"},
    {-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}, {-1, ""},
}};

// The values are microseconds, rounded, for example 1/3 s is 333333 and 1/3200 s is 313. Positions
// 0 to 12 are whole seconds and position 13 is the first fraction.
const std::array<ShutterSpeed, 49> ShutterSpeeds = {{
    {16000000, "16\""}, {13000000, "13\""}, {10000000, "10\""}, {8000000, "8\""},
    {6000000, "6\""}, {5000000, "5\""}, {4000000, "4\""}, {3200000, "3.2\""},
    {2500000, "2.5\""}, {2000000, "2\""}, {1600000, "1.6\""}, {1300000, "1.3\""},
    {1000000, "1\""},
    {769230, "1/1.3"}, {625000, "1/1.6"}, {500000, "1/2"}, {400000, "1/2.5"},
    {333333, "1/3"}, {250000, "1/4"}, {200000, "1/5"}, {166667, "1/6"},
    {125000, "1/8"}, {100000, "1/10"}, {76923, "1/13"}, {66667, "1/15"},
    {50000, "1/20"}, {40000, "1/25"}, {33333, "1/30"}, {25000, "1/40"},
    {20000, "1/50"}, {16667, "1/60"}, {12500, "1/80"}, {10000, "1/100"},
    {8000, "1/125"}, {6250, "1/160"}, {5000, "1/200"}, {4000, "1/250"},
    {3125, "1/320"}, {2500, "1/400"}, {2000, "1/500"}, {1538, "1/650"},
    {1250, "1/800"}, {1000, "1/1000"}, {800, "1/1250"}, {625, "1/1600"},
    {500, "1/2000"}, {400, "1/2500"}, {313, "1/3200"}, {250, "1/4000"},
}};

// Position 6 is no correction; the steps of 3 or 4 tenths give roughly thirds of a stop up to two
// stops each way.
const std::array<int, 13> ExpoBiasValues = {-20, -17, -13, -10, -7, -3, 0, 3, 7, 10, 13, 17, 20};

// The same texts carry different codes in the two lists, for example the third entry is code 2
// here but 3 in the long list.
const std::array<WhiteBalanceEntry, 5> ShortWhiteBalanceList = {{
    {"Auto", 0},
    {"Denní světlo", 1},
    {"Žárovkové světlo", 2},
    {"Zářivkové světlo", 3},
    {"Zatažená obloha", 255},
}};

const std::array<WhiteBalanceEntry, 10> LongWhiteBalanceList = {{
    {"Auto", 0},
    {"Denní světlo", 1},
    {"Žárovkové světlo", 3},
    {"Zářivkové světlo 6700K", 4},
    {"Zářivkové světlo 5000K", 5},
    {"Zářivkové světlo 4200K", 6},
    {"Zářivkové světlo 3500K", 7},
    {"Stín", 8},
    {"Západ slunce", 9},
    {"Zatažená obloha", 255},
}};

// Any kind other than 1, including invalid ones, gives the short list.
std::vector<WhiteBalanceEntry> WhiteBalanceList(int kind)
{
    if (kind == 1)
        return {LongWhiteBalanceList.begin(), LongWhiteBalanceList.end()};
    return {ShortWhiteBalanceList.begin(), ShortWhiteBalanceList.end()};
}

namespace {

// ShutterMax 42 is the 1/1000 s position of ShutterSpeeds, and 48 is 1/4000 s, the table's last.
const ModelLayout kLayoutK120 = {71, 213, false, 0, &AperturesA, 42};
const ModelLayout kLayoutK190 = {71, 213, false, 1, &AperturesB, 42};
const ModelLayout kLayoutK200W = {57, 229, true, 1, &AperturesC, 42};
const ModelLayout kLayoutK210W = {71, 356, false, 1, &AperturesD, 48};

// Rows are camera types 0..7, and columns follow TQuality order (SHQ, HQ, SQ1, SQ2, TIFF).
const std::array<std::array<int, 5>, 8> kResolutionCodes = {{
    {14, 13, 9, 5, 38},
    {3, 2, 10, 6, 37},
    {3, 2, 10, 6, 37},
    {10, 9, 6, 4, 36},
    {14, 13, 9, 5, 38},
    {16, 15, 13, 7, 39},
    {16, 15, 13, 7, 39},
    {20, 19, 2, 7, 48},
}};

const char* const kModelNames[8] = {"K-120", "K-170", "K-130", "K-110", "K-181", "K-190", "K-200W", "K-210W"};

} // namespace

// Types 0 to 4, negative types and types above 7 all get the K-120 row.
const ModelLayout& CameraModelLayout(int cameraType)
{
    switch (cameraType) {
    case 5: return kLayoutK190;
    case 6: return kLayoutK200W;
    case 7: return kLayoutK210W;
    default: return kLayoutK120;
    }
}

// The range check keeps the array index in bounds; callers get no codes for an unknown type.
std::optional<std::array<int, 5>> ResolutionCodesFor(int cameraType)
{
    if (cameraType < 0 || cameraType > 7)
        return std::nullopt;
    return kResolutionCodes[static_cast<size_t>(cameraType)];
}

// Order is kept, so the first result is the smallest usable f-number, for example 28 for
// AperturesC.
std::vector<Aperture> UsableApertures(const ApertureTable& table)
{
    std::vector<Aperture> result;
    for (const Aperture& a : table)
        if (a.Value != -1)
            result.push_back(a);
    return result;
}

// An unknown type reports the first model name instead of indexing out of bounds.
const char* VirtualModelName(int cameraType)
{
    if (cameraType < 0 || cameraType > 7)
        return kModelNames[0];
    return kModelNames[cameraType];
}

} // namespace lumivo::camera
