/*
 * Reads the labels a libgphoto2 camera gives its settings as numbers, and picks, from a setting's
 * list of choice labels, the index that best fits one of the program's setting codes. The parsers
 * (ParseNumber, ApertureTenths, ShutterMicroseconds, ExposureStops) return nothing for a label
 * they cannot read. The choosers return -1 when no label fits. Most choosers rest on
 * ChoiceByKeywords, so the order of their keyword lists decides between several labels that would
 * fit. Every match ignores case.
 */
#include "camera/core/GPhotoSettings.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivo::camera::gphoto {

std::optional<double> ParseNumber(QString text)
{
    text = text.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Gives f-numbers in tenths: "f/5.6" gives 56 and "F8" gives 80. The "f/" prefix is tested before
// the lone "f" so the slash goes too; zero or negative values give none.
std::optional<int> ApertureTenths(const QString& label)
{
    QString text = label.trimmed();
    if (text.startsWith(QLatin1String("f/"), Qt::CaseInsensitive))
        text = text.mid(2);
    else if (text.startsWith(QLatin1Char('f'), Qt::CaseInsensitive))
        text = text.mid(1);
    const std::optional<double> value = ParseNumber(text);
    if (!value || *value <= 0)
        return std::nullopt;
    return static_cast<int>(std::lround(*value * 10));
}

// A fraction is divided out, so "1/250" gives 0.004 s, which is 4000 microseconds; a trailing s or
// inch mark is dropped, so "2\"" gives 2000000.
std::optional<int> ShutterMicroseconds(const QString& label)
{
    QString text = label.trimmed();
    if (text.endsWith(QLatin1Char('s')) || text.endsWith(QLatin1Char('"')))
        text.chop(1);
    double seconds = 0;
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        const std::optional<double> numerator = ParseNumber(text.left(slash));
        const std::optional<double> denominator = ParseNumber(text.mid(slash + 1));
        if (!numerator || !denominator || *denominator <= 0)
            return std::nullopt;
        seconds = *numerator / *denominator;
    } else {
        const std::optional<double> value = ParseNumber(text);
        if (!value)
            return std::nullopt;
        seconds = *value;
    }
    // Only times above zero and up to an hour pass; a negative numerator gives a negative time and
    // fails here.
    if (!(seconds > 0) || seconds > 3600)
        return std::nullopt;
    return static_cast<int>(std::lround(seconds * 1e6));
}

// Plain decimals are tried first; otherwise a whole part and/or a fraction is added up, so "+1
// 1/3" gives about 1.333 and "-2/3" gives about -0.667.
std::optional<double> ExposureStops(const QString& label)
{
    // "+1 1/3", "-2/3" as well as decimals.
    static const QRegularExpression fraction(QStringLiteral("^([+-]?)\\s*(\\d+)?\\s*(?:(\\d+)/(\\d+))?$"));
    const QString text = label.trimmed();
    if (const std::optional<double> plain = ParseNumber(text))
        return plain;
    const QRegularExpressionMatch match = fraction.match(text);
    // The pattern also matches an empty label or a lone sign, so at least a whole part or a
    // fraction is required.
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty()))
        return std::nullopt;
    // An empty whole part reads as 0, leaving only the fraction.
    double value = match.captured(2).toDouble();
    if (!match.captured(3).isEmpty()) {
        const double denominator = match.captured(4).toDouble();
        if (denominator <= 0)
            return std::nullopt;
        value += match.captured(3).toDouble() / denominator;
    }
    return match.captured(1) == QLatin1String("-") ? -value : value;
}

// Keywords are tried in their order and, for each, the labels in list order, so an earlier keyword
// outranks an earlier label. A label matches when it contains the keyword and none of the excluded
// words. With an empty keyword list the result is -1.
int ChoiceByKeywords(const QStringList& choices, const QStringList& keywords, const QStringList& excluded)
{
    for (const QString& keyword : keywords) {
        for (int i = 0; i < choices.size(); ++i) {
            const QString& label = choices[i];
            if (!label.contains(keyword, Qt::CaseInsensitive))
                continue;
            const bool refused = std::any_of(excluded.begin(), excluded.end(),
                                             [&](const QString& word) { return label.contains(word, Qt::CaseInsensitive); });
            if (!refused)
                return i;
        }
    }
    return -1;
}

namespace {

// A choice that is exactly the keyword (ignoring case) wins over one that only contains it.
int ExactChoice(const QStringList& choices, const QStringList& words)
{
    for (const QString& word : words)
        for (int i = 0; i < choices.size(); ++i)
            if (choices[i].trimmed().compare(word, Qt::CaseInsensitive) == 0)
                return i;
    return -1;
}

std::optional<double> IsoValue(const QString& label)
{
    QString text = label.trimmed();
    if (text.startsWith(QLatin1String("ISO"), Qt::CaseInsensitive))
        text = text.mid(3);
    return ParseNumber(text);
}

bool IsRaw(const QString& label)
{
    // The "+" catches combined labels such as "RAW+JPEG".
    static const QStringList raw{"raw", "nef", "cr2", "cr3", "arw", "orf", "rw2", "pef", "dng", "raf", "+"};
    return std::any_of(raw.begin(), raw.end(), [&](const QString& word) { return label.contains(word, Qt::CaseInsensitive); });
}

// Higher is better; -1 for a label that says nothing about JPEG quality.
int QualityRank(const QString& label)
{
    const QString text = label.toLower();
    // "extra fine" and its kin contain "fine", so they must be tested before the rank-3 words.
    if (text.contains(QLatin1String("extra fine")) || text.contains(QLatin1String("superfine")) ||
        text.contains(QLatin1String("super fine")) || text.contains(QLatin1String("x.fine")))
        return 4;
    if (text.contains(QLatin1String("fine")) || text.contains(QLatin1String("high")) || text.contains(QLatin1String("large")))
        return 3;
    if (text.contains(QLatin1String("normal")) || text.contains(QLatin1String("standard")) ||
        text.contains(QLatin1String("medium")))
        return 2;
    if (text.contains(QLatin1String("basic")) || text.contains(QLatin1String("economy")) || text.contains(QLatin1String("low")) ||
        text.contains(QLatin1String("small")))
        return 1;
    return -1;
}

// Positions of a ranked list (best first) for the program's quality entries.
int PickRanked(int count, int entry)
{
    // The list is best first: SHQ and TIFF take the best, HQ and SQ1 the second best (or the only
    // one), anything else the worst.
    if (count <= 0)
        return -1;
    switch (entry) {
    case 0: // SHQ
    case 4: // TIFF, when the camera has no TIFF of its own
        return 0;
    case 1: // HQ
    case 2: // SQ1
        return std::min(1, count - 1);
    default: // SQ2, the test shot
        return count - 1;
    }
}

} // namespace

int IsoChoice(const QStringList& choices, int code)
{
    // An exact "Auto" label is preferred; only then is any label containing "auto" taken.
    if (code == 0) {
        const int exact = ExactChoice(choices, {"Auto", "Auto ISO", "ISO Auto"});
        return exact >= 0 ? exact : ChoiceByKeywords(choices, {"auto"});
    }
    // Codes 1 to 3 stand for ISO 100, 200 and 400; index 0 is never read because code 0 returns
    // above.
    static const int kSpeeds[4] = {0, 100, 200, 400};
    if (code < 1 || code > 3)
        return -1;
    return NearestChoice(choices, kSpeeds[code], IsoValue);
}

// longList selects which code table applies: in the short one 2 is tungsten and 3 fluorescent, in
// the long one 3 is tungsten and 4 to 7 are fluorescent kinds that fall back to any "fluorescent"
// label. Codes 0, 1 and 255 mean the same in both.
int WhiteBalanceChoice(const QStringList& choices, int code, bool longList)
{
    QStringList words;
    QStringList fallback;
    switch (code) {
    case 0: words = {"auto"}; break;
    case 1: words = {"daylight", "sunny", "fine weather", "direct sun"}; break;
    case 255: words = {"cloud", "overcast"}; break;
    default:
        if (!longList) {
            if (code == 2) words = {"tungsten", "incandescent"};
            else if (code == 3) words = {"fluorescent"};
        } else {
            switch (code) {
            case 3: words = {"tungsten", "incandescent"}; break;
            case 4: words = {"6700", "daylight fluorescent", "fluorescent d"}; fallback = {"fluorescent"}; break;
            case 5: words = {"5000", "neutral", "day white", "fluorescent n"}; fallback = {"fluorescent"}; break;
            case 6: words = {"4200", "cool white", "fluorescent w"}; fallback = {"fluorescent"}; break;
            case 7: words = {"3500", "warm white", "fluorescent l"}; fallback = {"fluorescent"}; break;
            case 8: words = {"shade"}; break;
            case 9: words = {"sunset"}; fallback = {"tungsten", "incandescent"}; break;
            default: break;
            }
        }
    }
    if (words.isEmpty())
        return -1;
    const int choice = ChoiceByKeywords(choices, words);
    return choice >= 0 ? choice : ChoiceByKeywords(choices, fallback);
}

int MeteringChoice(const QStringList& choices, int code)
{
    // Each excludes the other's word, so a "Multi-spot" label is taken for neither spot nor multi
    // metering.
    if (code == 3)
        return ChoiceByKeywords(choices, {"spot"}, {"multi"});
    if (code == 5)
        return ChoiceByKeywords(choices, {"multi", "matrix", "evaluative", "esp", "pattern", "average"}, {"spot"});
    return -1;
}

int FlashChoice(const QStringList& choices, int mode)
{
    switch (mode) {
    case 0: return ChoiceByKeywords(choices, {"auto"}, {"red"});
    // "on" comes last and excludes "off" and "red", so a plain "On" is found without taking "Flash
    // off" or a red-eye mode.
    case 1: return ChoiceByKeywords(choices, {"fill", "forced", "flash on", "on"}, {"red", "off"});
    case 2: return ChoiceByKeywords(choices, {"off", "suppress", "no flash"});
    case 3: return ChoiceByKeywords(choices, {"red"});
    default: return -1;
    }
}

int FlashModeOf(const QString& label)
{
    // Maps one label back to a mode by asking each chooser about a one-label list; red-eye is
    // checked first, so a label with "red" yields 3.
    for (int mode : {3, 2, 0, 1})
        if (FlashChoice({label}, mode) == 0)
            return mode;
    return -1;
}

int FocusModeChoice(const QStringList& choices, int mode)
{
    switch (mode) {
    case 1: return ChoiceByKeywords(choices, {"macro", "close"});
    case 2: {
        // An exact label wins first, so "AF" or "Auto" is taken before a label that only contains
        // "af", such as "AF-C".
        const int exact = ExactChoice(choices, {"AF-S", "Auto", "Automatic", "AF", "One Shot"});
        return exact >= 0 ? exact : ChoiceByKeywords(choices, {"auto", "af-s", "af"}, {"macro", "manual", "mf"});
    }
    case 3: return ChoiceByKeywords(choices, {"manual", "mf"});
    default: return -1;
    }
}

int QualityChoice(const QStringList& choices, int entry)
{
    // For TIFF a camera label containing "tif" is used; without one, TIFF falls back to the best
    // JPEG quality below.
    if (entry == 4) {
        const int tiff = ChoiceByKeywords(choices, {"tif"});
        if (tiff >= 0)
            return tiff;
    }
    std::vector<std::pair<int, int>> ranked; // rank, position
    for (int i = 0; i < choices.size(); ++i) {
        const int rank = QualityRank(choices[i]);
        // RAW and TIFF labels are left out, so the ranking holds JPEG qualities only.
        if (rank >= 0 && !IsRaw(choices[i]) && !choices[i].contains(QLatin1String("tif"), Qt::CaseInsensitive))
            ranked.emplace_back(rank, i);
    }
    // The stable sort keeps camera order among equal ranks. Example: {"RAW", "Fine", "Normal",
    // "Basic"} with entry 1 ranks indices 1, 2, 3 and picks position 1, so index 2, "Normal".
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const int pick = PickRanked(static_cast<int>(ranked.size()), entry);
    return pick < 0 ? -1 : ranked[static_cast<size_t>(pick)].second;
}

int ImageSizeChoice(const QStringList& choices, int entry)
{
    // Each "W x H" label is ranked by pixel count, so "6000x4000" counts 24000000; labels without
    // a size are ignored.
    static const QRegularExpression size(QStringLiteral("(\\d+)\\s*[xX×]\\s*(\\d+)"));
    std::vector<std::pair<qint64, int>> sized; // pixels, position
    for (int i = 0; i < choices.size(); ++i) {
        const QRegularExpressionMatch match = size.match(choices[i]);
        if (match.hasMatch())
            sized.emplace_back(match.captured(1).toLongLong() * match.captured(2).toLongLong(), i);
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const int count = static_cast<int>(sized.size());
    if (count == 0)
        return -1;
    // Entry 2 takes the middle and entries 3 and -1 the smallest; any other takes the largest.
    // With five sizes entry 2 picks position 2.
    int pick = 0;
    if (entry == 2)
        pick = count / 2;
    else if (entry == 3 || entry == -1)
        pick = count - 1;
    return sized[static_cast<size_t>(pick)].second;
}

bool IsRamTarget(const QString& label)
{
    return label.contains(QLatin1String("ram"), Qt::CaseInsensitive) || label.contains(QLatin1String("sdram"), Qt::CaseInsensitive);
}

// Returns the first label whose RAM test matches toRam: for {"Internal RAM", "Memory card"}, false
// gives 1.
int CaptureTargetChoice(const QStringList& choices, bool toRam)
{
    for (int i = 0; i < choices.size(); ++i)
        if (IsRamTarget(choices[i]) == toRam)
            return i;
    return -1;
}

// True for exactly "M" or any label starting with "Manual".
bool IsManualProgram(const QString& label)
{
    const QString text = label.trimmed();
    return text.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0 || text.startsWith(QLatin1String("Manual"), Qt::CaseInsensitive);
}

} // namespace lumivo::camera::gphoto
