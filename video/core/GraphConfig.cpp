/*
 * Converts between V4L2 pixel-format codes and the 32-digit subtype strings the configuration
 * stores, and turns a TGraphConfig into name=value lines and back. SubtypeHex and
 * FourccFromSubtypeHex work as a pair: the RGB table is checked first, then the alias table, then
 * four-byte packing followed by kFourccTail. ToStrings writes every non-flag field in a fixed
 * order but writes a flag only when it is false. FromStrings starts from the defaults and changes
 * only the names it finds, so missing lines keep their defaults.
 */
#include "video/core/GraphConfig.h"

#include <linux/videodev2.h>

#include <array>

namespace lumivo::video {

namespace {

// Subtypes not named by a four-character code (the RGB family), by their 16 bytes in memory order.
struct TRgbSubtype {
    std::uint32_t Fourcc;
    const char* Hex;
};
// Both directions check these entries before the generic packing, so these four fourccs never go
// through the four-byte path.
constexpr std::array<TRgbSubtype, 4> kRgbSubtypes{{
    {V4L2_PIX_FMT_BGR24, "7DEB36E44F52CE119F530020AF0BA770"},
    {V4L2_PIX_FMT_XBGR32, "7EEB36E44F52CE119F530020AF0BA770"},
    {V4L2_PIX_FMT_XRGB555, "7CEB36E44F52CE119F530020AF0BA770"},
    {V4L2_PIX_FMT_RGB565, "7BEB36E44F52CE119F530020AF0BA770"},
}};
// The 24 digits that follow the packed code in every subtype built from a four-character code;
// FourccFromSubtypeHex rejects a string whose digits after the first 8 differ from these.
constexpr const char* kFourccTail = "00001000800000AA00389B71";

// V4L2 formats and the four-character codes their subtypes carry where the two differ.
struct TCodeAlias {
    std::uint32_t V4l2;
    std::uint32_t Code;
};
// Packs four characters little-endian, with c[0] in the lowest byte: "YUY2" gives 'Y' 0x59 in bits
// 0–7 and '2' 0x32 in bits 24–31, so the value is 0x32595559.
constexpr std::uint32_t Code(const char (&c)[5])
{
    return std::uint32_t(std::uint8_t(c[0])) | (std::uint32_t(std::uint8_t(c[1])) << 8) |
           (std::uint32_t(std::uint8_t(c[2])) << 16) | (std::uint32_t(std::uint8_t(c[3])) << 24);
}
// Used in both directions: SubtypeHex swaps the V4L2 value for Code, and FourccFromSubtypeHex
// swaps it back. A fourcc with no entry passes through unchanged.
constexpr std::array<TCodeAlias, 4> kAliases{{
    {V4L2_PIX_FMT_YUYV, Code("YUY2")},
    {V4L2_PIX_FMT_YUV420, Code("I420")},
    {V4L2_PIX_FMT_GREY, Code("Y800")},
    {V4L2_PIX_FMT_YVU410, Code("YVU9")},
}};

// Folds two V4L2 formats into their X variants so they share the RGB table's entries. The fold is
// one-way: storing V4L2_PIX_FMT_BGR32 and reading it back gives V4L2_PIX_FMT_XBGR32.
std::uint32_t Normalised(std::uint32_t fourcc)
{
    if (fourcc == V4L2_PIX_FMT_BGR32)
        return V4L2_PIX_FMT_XBGR32;
    if (fourcc == V4L2_PIX_FMT_RGB555)
        return V4L2_PIX_FMT_XRGB555;
    return fourcc;
}

// Gives an empty string for true and "name=0" for false. ToStrings drops the empty strings, so a
// true flag is written as no line at all.
QString Flag(const char* name, bool value) { return value ? QString() : QString::fromLatin1(name) + "=0"; }

} // namespace

// Order of tests: normalise; 0 gives 32 zero digits; an RGB table hit gives its fixed string;
// otherwise the code, after any alias swap, is printed byte by byte and the tail is appended.
QString SubtypeHex(std::uint32_t fourcc)
{
    fourcc = Normalised(fourcc);
    if (fourcc == 0)
        return QString(32, QLatin1Char('0'));
    for (const TRgbSubtype& rgb : kRgbSubtypes)
        if (rgb.Fourcc == fourcc)
            return QString::fromLatin1(rgb.Hex);
    std::uint32_t code = fourcc;
    for (const TCodeAlias& alias : kAliases)
        if (alias.V4l2 == fourcc)
            code = alias.Code;
    QString hex;
    for (int i = 0; i < 4; ++i)
        hex += QStringLiteral("%1").arg((code >> (8 * i)) & 0xff, 2, 16, QLatin1Char('0')).toUpper();
    return hex + QLatin1String(kFourccTail);
}

// Lower-case input is accepted because the string is upper-cased first. Returns 0 for a wrong
// length, a wrong tail or a non-hex digit.
std::uint32_t FourccFromSubtypeHex(const QString& hex)
{
    const QString upper = hex.toUpper();
    if (upper.size() != 32)
        return 0;
    for (const TRgbSubtype& rgb : kRgbSubtypes)
        if (upper == QLatin1String(rgb.Hex))
            return rgb.Fourcc;
    // mid(8) is everything after the eight digits of the packed code; the length check above
    // guarantees there are exactly 24 of them.
    if (upper.mid(8) != QLatin1String(kFourccTail))
        return 0;
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // Reads each two-digit pair in the order SubtypeHex wrote it, so pair i becomes byte i of
        // the code.
        const uint byte = upper.mid(2 * i, 2).toUInt(&ok, 16);
        if (!ok)
            return 0;
        code |= std::uint32_t(byte) << (8 * i);
    }
    // Reverses the alias swap, so Code("I420") comes back as V4L2_PIX_FMT_YUV420. A code with no
    // alias is returned as it was packed.
    for (const TCodeAlias& alias : kAliases)
        if (alias.Code == code)
            return alias.V4l2;
    return code;
}

// Assigning a default-constructed value resets every field, including the 32-zero subtype strings.
void TGraphConfig::Clear() { *this = TGraphConfig(); }

// A string field is appended unescaped after its '=', so a value that itself contains '=' still
// reads back, because FromStrings splits at the first '='.
QStringList TGraphConfig::ToStrings() const
{
    QStringList lines;
    for (const QString& flag : {Flag("WantBitmaps", WantBitmaps), Flag("WantCapture", WantCapture),
                                Flag("WantPreview", WantPreview), Flag("WantDVAudio", WantDVAudio),
                                Flag("WantAudio", WantAudio), Flag("WantAudioPreview", WantAudioPreview),
                                Flag("DoPreallocFile", DoPreallocFile), Flag("UseTempFile", UseTempFile)})
        if (!flag.isEmpty())
            lines << flag;
    lines << QStringLiteral("PreallocFileSize=%1").arg(PreallocFileSize)
          << QStringLiteral("TempCaptureFileName=") + TempCaptureFileName
          << QStringLiteral("CaptureFileName=") + CaptureFileName
          << QStringLiteral("DVResolution=%1").arg(DVResolution) << QStringLiteral("PixelFormat=%1").arg(PixelFormat)
          << QStringLiteral("VCapSource=") + VCapSource << QStringLiteral("ACapSource=") + ACapSource
          << QStringLiteral("VComp=") + VComp << QStringLiteral("AComp=") + AComp
          << QStringLiteral("ACapModeMediaSubType=") + ACapModeMediaSubType
          << QStringLiteral("VCapModeMediaSubType=") + VCapModeMediaSubType
          << QStringLiteral("ACapModeSampleRate=%1").arg(ACapModeSampleRate)
          << QStringLiteral("ACapModeAvgSampleRate=%1").arg(ACapModeAvgSampleRate)
          << QStringLiteral("ACapModeSampleSize=%1").arg(ACapModeSampleSize)
          << QStringLiteral("ACapModeChannels=%1").arg(ACapModeChannels)
          << QStringLiteral("VCapModeWidth=%1").arg(VCapModeWidth)
          << QStringLiteral("VCapModeHeight=%1").arg(VCapModeHeight)
          << QStringLiteral("VCapModeBits=%1").arg(VCapModeBits) << QStringLiteral("VCompState=") + VCompState
          << QStringLiteral("VCapBusInfo=") + VCapBusInfo << QStringLiteral("VCapInput=%1").arg(VCapInput)
          << QStringLiteral("VCapStandard=%1").arg(VCapStandard) << QStringLiteral("VCapDriver=") + VCapDriver
          << QStringLiteral("VCapInputName=") + VCapInputName
          << QStringLiteral("VCapTimePerFrame=%1").arg(VCapTimePerFrame)
          << QStringLiteral("VCapDeinterlace=%1").arg(VCapDeinterlace);
    return lines;
}

// Names it does not know are ignored. When a name appears twice, the later line wins because each
// match simply assigns again.
TGraphConfig TGraphConfig::FromStrings(const QStringList& lines)
{
    TGraphConfig c;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // An index of -1 (no '=') or 0 (empty name) skips the line.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        // Text values keep surrounding spaces; only the number parse trims them.
        const QString value = line.mid(eq + 1);
        bool ok = false;
        const qlonglong number = value.trimmed().toLongLong(&ok);
        // A flag becomes true only for a positive number, so "0", a negative number or a
        // non-numeric value all give false.
        auto flag = [&](bool& field) { field = ok && number > 0; };
        // A value that is not a number leaves the field at its default; otherwise the value is
        // cast to the field's own type.
        auto integer = [&](auto& field) {
            if (ok)
                field = static_cast<std::remove_reference_t<decltype(field)>>(number);
        };
        if (name == QLatin1String("WantBitmaps")) flag(c.WantBitmaps);
        else if (name == QLatin1String("WantCapture")) flag(c.WantCapture);
        else if (name == QLatin1String("WantPreview")) flag(c.WantPreview);
        else if (name == QLatin1String("WantDVAudio")) flag(c.WantDVAudio);
        else if (name == QLatin1String("WantAudio")) flag(c.WantAudio);
        else if (name == QLatin1String("WantAudioPreview")) flag(c.WantAudioPreview);
        else if (name == QLatin1String("DoPreallocFile")) flag(c.DoPreallocFile);
        else if (name == QLatin1String("UseTempFile")) flag(c.UseTempFile);
        else if (name == QLatin1String("PreallocFileSize")) integer(c.PreallocFileSize);
        else if (name == QLatin1String("TempCaptureFileName")) c.TempCaptureFileName = value;
        else if (name == QLatin1String("CaptureFileName")) c.CaptureFileName = value;
        else if (name == QLatin1String("DVResolution")) c.DVResolution = ok && number >= 0 && number <= 4 ? int(number) : 1;
        else if (name == QLatin1String("PixelFormat")) c.PixelFormat = ok && number >= 0 && number <= 8 ? int(number) : 6;
        else if (name == QLatin1String("VCapSource")) c.VCapSource = value;
        else if (name == QLatin1String("ACapSource")) c.ACapSource = value;
        else if (name == QLatin1String("VComp")) c.VComp = value;
        else if (name == QLatin1String("AComp")) c.AComp = value;
        else if (name == QLatin1String("ACapModeMediaSubType")) c.ACapModeMediaSubType = value;
        else if (name == QLatin1String("VCapModeMediaSubType")) c.VCapModeMediaSubType = value;
        else if (name == QLatin1String("ACapModeSampleRate")) integer(c.ACapModeSampleRate);
        else if (name == QLatin1String("ACapModeAvgSampleRate")) integer(c.ACapModeAvgSampleRate);
        else if (name == QLatin1String("ACapModeSampleSize")) integer(c.ACapModeSampleSize);
        else if (name == QLatin1String("ACapModeChannels")) integer(c.ACapModeChannels);
        else if (name == QLatin1String("VCapModeWidth")) integer(c.VCapModeWidth);
        else if (name == QLatin1String("VCapModeHeight")) integer(c.VCapModeHeight);
        else if (name == QLatin1String("VCapModeBits")) integer(c.VCapModeBits);
        else if (name == QLatin1String("VCompState")) c.VCompState = value;
        else if (name == QLatin1String("VCapBusInfo")) c.VCapBusInfo = value;
        else if (name == QLatin1String("VCapInput")) integer(c.VCapInput);
        else if (name == QLatin1String("VCapStandard")) integer(c.VCapStandard);
        else if (name == QLatin1String("VCapDriver")) c.VCapDriver = value;
        else if (name == QLatin1String("VCapInputName")) c.VCapInputName = value;
        else if (name == QLatin1String("VCapTimePerFrame")) c.VCapTimePerFrame = ok && number > 0 && number <= 100000000 ? number : 0;
        else if (name == QLatin1String("VCapDeinterlace")) c.VCapDeinterlace = ok && number >= 0 && number <= 2 ? int(number) : 2;
    }
    return c;
}

// Yields the normalised fourcc written by SetVideoMode, or whatever FourccFromSubtypeHex makes of
// a stored string.
std::uint32_t TGraphConfig::VideoFourcc() const { return FourccFromSubtypeHex(VCapModeMediaSubType); }

void TGraphConfig::SetVideoMode(std::uint32_t fourcc, int width, int height, int bits)
{
    VCapModeMediaSubType = SubtypeHex(fourcc);
    VCapModeWidth = width;
    VCapModeHeight = height;
    VCapModeBits = bits;
}

} // namespace lumivo::video
