#include "formats/core/PixelDensity.h"

#include "formats/core/Exiv2Bytes.h"
#include "platform/core/Error.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace lumivo::formats {
namespace {

constexpr std::uint16_t kUnitCentimetre = 3; // TIFF and EXIF ResolutionUnit
constexpr std::uint8_t kJfifDotsPerCm = 2;   // JFIF density units
constexpr double kMaxJfifDensity = 65535.0;

bool Positive(double value) { return std::isfinite(value) && value > 0.0; }

bool IsJpeg(const QByteArray& bytes)
{
    return bytes.size() >= 4 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8;
}
bool IsTiff(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4));
}

std::uint16_t Read16(const QByteArray& bytes, qsizetype at)
{
    return std::uint16_t(uchar(bytes[at]) << 8 | uchar(bytes[at + 1]));
}
void Put16(QByteArray& bytes, qsizetype at, std::uint16_t value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xFF);
}

// The offset of the JFIF segment's data (just after "JFIF\0") among the segments before the picture data, or
// nothing. Every length is checked against the file before it is followed.
std::optional<qsizetype> FindJfif(const QByteArray& bytes)
{
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (uchar(bytes[at]) != 0xFF)
            return std::nullopt;
        const uchar marker = uchar(bytes[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return std::nullopt;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const qsizetype length = Read16(bytes, at + 2);
        if (length < 2 || at + 2 + length > bytes.size())
            return std::nullopt;
        // "JFIF\0", version (2), units (1), X and Y density (2 each), thumbnail size (2).
        if (marker == 0xE0 && length >= 16 && bytes.mid(at + 4, 5) == QByteArray("JFIF\0", 5))
            return at + 9;
        at += 2 + length;
    }
    return std::nullopt;
}

// Whole dots per centimetre as the JFIF fields hold them, or nothing when the density does not fit.
std::optional<std::uint16_t> JfifDots(double perCm)
{
    const double dots = std::round(perCm);
    if (dots < 1.0 || dots > kMaxJfifDensity)
        return std::nullopt;
    return std::uint16_t(dots);
}

QByteArray WithJfifDensity(QByteArray bytes, std::optional<std::uint16_t> x, std::optional<std::uint16_t> y)
{
    std::optional<qsizetype> jfif = FindJfif(bytes);
    if (!jfif) {
        // A JPEG without its JFIF segment gets one right after the start marker.
        static const char segment[] = "\xFF\xE0\x00\x10JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00";
        bytes.insert(2, QByteArray(segment, 18));
        jfif = 2 + 9;
    }
    const qsizetype units = *jfif + 2;
    if (x && y) {
        bytes[units] = char(kJfifDotsPerCm);
        Put16(bytes, units + 1, *x);
        Put16(bytes, units + 3, *y);
    } else {
        // Too fine for the field: it keeps only the aspect, so no earlier scale is left in it.
        bytes[units] = 0;
        Put16(bytes, units + 1, 1);
        Put16(bytes, units + 3, 1);
    }
    return bytes;
}

// A positive density as an unsigned rational with as many decimals as fit. The numerator stays below 2^31, for
// readers that take the unsigned fields as signed.
Exiv2::URational Rational(double perCm)
{
    for (std::uint32_t denominator = 1000000; denominator >= 1; denominator /= 10) {
        const double numerator = std::round(perCm * denominator);
        if (numerator <= double(std::numeric_limits<std::int32_t>::max())) {
            if (numerator < 1.0)
                break;
            return {std::uint32_t(numerator), denominator};
        }
    }
    throw Error(QStringLiteral("Velikost pixelu %1 µm nelze do souboru zapsat.").arg(10000.0 / perCm));
}

void SetResolution(Exiv2::ExifData& exif, TPixelDensity density)
{
    exif["Exif.Image.XResolution"] = Rational(density.XPerCm);
    exif["Exif.Image.YResolution"] = Rational(density.YPerCm);
    exif["Exif.Image.ResolutionUnit"] = kUnitCentimetre;
}

double RationalValue(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() < 1)
        return 0;
    // Read as unsigned: the library's own conversion goes through signed numbers and turns large ones negative.
    if (const auto* rational = dynamic_cast<const Exiv2::URationalValue*>(&it->value())) {
        const Exiv2::URational value = rational->value_.front();
        return value.second > 0 ? double(value.first) / value.second : 0.0;
    }
    return it->toFloat(0);
}

TPixelDensity ExifDensity(const Exiv2::ExifData& exif)
{
    const auto unit = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
    if (unit == exif.end() || unit->count() < 1 || unit->toLong(0) != kUnitCentimetre)
        return {};
    return {RationalValue(exif, "Exif.Image.XResolution"), RationalValue(exif, "Exif.Image.YResolution")};
}

TPixelDensity JfifDensity(const QByteArray& bytes)
{
    const std::optional<qsizetype> jfif = FindJfif(bytes);
    if (!jfif || uchar(bytes[*jfif + 2]) != kJfifDotsPerCm)
        return {};
    return {double(Read16(bytes, *jfif + 3)), double(Read16(bytes, *jfif + 5))};
}

// The TIFF's own first directory with the density in its resolution entries. The metadata library keeps these
// entries as part of the file's structure and will not change them, so they are set in place: every file the
// program writes has all three.
QByteArray WithTiffDensity(QByteArray bytes, TPixelDensity density)
{
    const bool big = bytes.startsWith("MM");
    const auto get16 = [&](qsizetype at) {
        const std::uint16_t a = uchar(bytes[at]), b = uchar(bytes[at + 1]);
        return std::uint16_t(big ? (a << 8 | b) : (b << 8 | a));
    };
    const auto get32 = [&](qsizetype at) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(uchar(bytes[at + i])) << (big ? 8 * (3 - i) : 8 * i);
        return value;
    };
    const auto put16 = [&](qsizetype at, std::uint16_t value) {
        bytes[at + (big ? 0 : 1)] = char(value >> 8);
        bytes[at + (big ? 1 : 0)] = char(value & 0xFF);
    };
    const auto put32 = [&](qsizetype at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (big ? 8 * (3 - i) : 8 * i));
    };
    const auto fail = [] { return Error(QStringLiteral("TIFF: soubor nemá místo pro velikost pixelu.")); };

    const qsizetype directory = get32(4);
    if (directory < 8 || directory + 2 > bytes.size())
        throw fail();
    const qsizetype count = get16(directory);
    if (directory + 2 + 12 * count > bytes.size())
        throw fail();
    qsizetype xAt = -1, yAt = -1, unitAt = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = directory + 2 + 12 * i;
        const std::uint16_t tag = get16(entry);
        const std::uint16_t type = get16(entry + 2);
        const std::uint32_t n = get32(entry + 4);
        if ((tag == 282 || tag == 283) && type == 5 && n == 1) {
            const qsizetype at = get32(entry + 8);
            if (at < 8 || at + 8 > bytes.size())
                throw fail();
            (tag == 282 ? xAt : yAt) = at;
        } else if (tag == 296 && type == 3 && n == 1) {
            unitAt = entry + 8;
        }
    }
    const Exiv2::URational x = Rational(density.XPerCm);
    const Exiv2::URational y = Rational(density.YPerCm);
    if (xAt < 0 || yAt < 0 || unitAt < 0 || (xAt == yAt && x != y))
        throw fail();
    put32(xAt, x.first);
    put32(xAt + 4, x.second);
    put32(yAt, y.first);
    put32(yAt + 4, y.second);
    put16(unitAt, kUnitCentimetre);
    return bytes;
}

TPixelDensity Checked(TPixelDensity density) { return density.Known() ? density : TPixelDensity{}; }

} // namespace

bool TPixelDensity::Known() const { return Positive(XPerCm) && Positive(YPerCm); }

QByteArray WritePixelDensity(const QByteArray& file, TPixelDensity density)
{
    if (!density.Known())
        return file;
    const bool jpeg = IsJpeg(file);
    if (!jpeg && !IsTiff(file))
        throw Error(QStringLiteral("Velikost pixelu lze zapsat jen do souboru JPEG nebo TIFF."));
    if (!jpeg)
        return WithTiffDensity(file, density);
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    const std::optional<std::uint16_t> jfifX = JfifDots(density.XPerCm);
    const std::optional<std::uint16_t> jfifY = JfifDots(density.YPerCm);
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()),
                                               long(file.size()));
        if (!image.get())
            throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType);
        image->readMetadata();
        QByteArray written = file;
        if (!image->exifData().empty() || !jfifX || !jfifY) {
            Exiv2::ExifData exif = image->exifData();
            SetResolution(exif, density);
            image->setExifData(exif);
            image->writeMetadata();
            written = ReadAllBytes(image->io());
        }
        return WithJfifDensity(written, jfifX, jfifY);
    } catch (const Exiv2::AnyError& e) {
        throw Error(QStringLiteral("EXIF: %1").arg(QString::fromStdString(e.what())));
    }
}

TPixelDensity ReadPixelDensity(const QByteArray& fileBytes)
{
    const bool jpeg = IsJpeg(fileBytes);
    if (!jpeg && !IsTiff(fileBytes))
        return {};
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(fileBytes.constData()),
                                               long(fileBytes.size()));
        if (image.get()) {
            image->readMetadata();
            if (const TPixelDensity exif = Checked(ExifDensity(image->exifData())); exif.Known())
                return exif;
        }
    } catch (const std::exception&) {
        // Damaged tags give no scale from them; a JPEG's JFIF segment may still have one.
    }
    return jpeg ? Checked(JfifDensity(fileBytes)) : TPixelDensity{};
}

TPixelDensity ReadPixelDensityFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A TIFF may keep its directory anywhere; the file is mapped rather than copied when it can be.
    if (uchar* mapped = file.map(0, file.size()))
        return ReadPixelDensity(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size()));
    return ReadPixelDensity(file.readAll());
}

} // namespace lumivo::formats
