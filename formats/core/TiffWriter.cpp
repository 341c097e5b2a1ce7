/*
 * Builds an uncompressed, little-endian, 8-bit RGB TIFF in one buffer sized up front. EncodeTiff
 * first fixes every offset (header, a single directory of twelve entries, their out-of-line
 * values, the strip tables, then the pixel rows), checks that the total fits, and only then fills
 * the zeroed buffer in that order. TEntry holds one directory entry until the loop lays it out
 * with Put16 and Put32.
 */
#include "formats/core/TiffWriter.h"

#include "platform/core/Error.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace lumivo::formats {
namespace {

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kRational = 5;
// Target bytes per strip; a row 3000 bytes wide gives 65536 / 3000 = 21 rows per strip.
constexpr qint64 kStripBytes = 64 * 1024;

struct TEntry {
    std::uint16_t Tag;
    std::uint16_t Type;
    std::uint32_t Count;
    std::uint32_t Value; // the value itself when it fits into four bytes, else the offset of the values
};

void Put16(QByteArray& out, qint64 at, std::uint16_t value) { qToLittleEndian(value, out.data() + at); }
void Put32(QByteArray& out, qint64 at, std::uint32_t value) { qToLittleEndian(value, out.data() + at); }

} // namespace

QByteArray EncodeTiff(const QImage& picture)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        throw Error(QStringLiteral("TIFF: an empty picture cannot be written"));
    // After conversion each pixel is exactly three bytes, R, G, B, which is what BitsPerSample,
    // SamplesPerPixel and Photometric below declare.
    const QImage rgb = picture.format() == QImage::Format_RGB888 ? picture : picture.convertToFormat(QImage::Format_RGB888);
    const qint64 width = rgb.width();
    const qint64 height = rgb.height();
    const qint64 rowBytes = width * 3;
    // The clamp gives a row wider than 64 KiB a strip of its own, and caps a short picture at one
    // strip. For a height of 50 and 21 rows per strip: (50 + 20) / 21 = 3 strips.
    const qint64 rowsPerStrip = std::clamp<qint64>(kStripBytes / rowBytes, 1, height);
    const qint64 strips = (height + rowsPerStrip - 1) / rowsPerStrip;

    // Layout: header, directory, the directory's out-of-line values, then the pixel rows.
    constexpr int kEntries = 12;
    const qint64 directory = 8;
    // 8 + 2 + 12 * 12 + 4 = 158, so bitsAt is 158, resolutionAt 164 and offsetsAt 180.
    const qint64 directoryEnd = directory + 2 + kEntries * 12 + 4;
    const qint64 bitsAt = directoryEnd;            // 3 x SHORT 8
    const qint64 resolutionAt = bitsAt + 6;        // two RATIONALs 72/1
    const qint64 offsetsAt = resolutionAt + 16;    // strips x LONG
    const qint64 countsAt = offsetsAt + 4 * strips;
    const qint64 pixelsAt = countsAt + 4 * strips;
    const qint64 total = pixelsAt + rowBytes * height;
    // Every offset in a TIFF entry is a 32-bit value, so no byte of the file may lie past 4 GiB.
    if (total > qint64(std::numeric_limits<std::uint32_t>::max()) || total > qint64(std::numeric_limits<qsizetype>::max()))
        throw Error(QStringLiteral("TIFF: the picture of %1 x %2 pixels is too large for a TIFF file").arg(width).arg(height));

    QByteArray out(total, '\0');
    out[0] = 'I';
    out[1] = 'I';
    Put16(out, 2, 42);
    Put32(out, 4, std::uint32_t(directory));

    // One strip's offset and count sit in the entry itself; more go out of line.
    const auto stripValue = [&](qint64 at, std::uint32_t single) { return strips == 1 ? single : std::uint32_t(at); };
    // This equals height when there is one strip, the only case in which the entry's byte count
    // uses it.
    const std::uint32_t lastStripRows = std::uint32_t(height - (strips - 1) * rowsPerStrip);
    const TEntry entries[kEntries] = {
        {256, kLong, 1, std::uint32_t(width)},                                   // ImageWidth
        {257, kLong, 1, std::uint32_t(height)},                                  // ImageLength
        {258, kShort, 3, std::uint32_t(bitsAt)},                                 // BitsPerSample 8,8,8
        {259, kShort, 1, 1},                                                     // Compression: none
        {262, kShort, 1, 2},                                                     // Photometric: RGB
        {273, kLong, std::uint32_t(strips), stripValue(offsetsAt, std::uint32_t(pixelsAt))}, // StripOffsets
        {277, kShort, 1, 3},                                                     // SamplesPerPixel
        {278, kLong, 1, std::uint32_t(rowsPerStrip)},                            // RowsPerStrip
        {279, kLong, std::uint32_t(strips), stripValue(countsAt, std::uint32_t(rowBytes * lastStripRows))}, // StripByteCounts
        {282, kRational, 1, std::uint32_t(resolutionAt)},                        // XResolution
        {283, kRational, 1, std::uint32_t(resolutionAt + 8)},                    // YResolution
        {296, kShort, 1, 2},                                                     // ResolutionUnit: inch
    };
    Put16(out, directory, kEntries);
    qint64 at = directory + 2;
    for (const TEntry& e : entries) {
        Put16(out, at, e.Tag);
        Put16(out, at + 2, e.Type);
        Put32(out, at + 4, e.Count);
        // BitsPerSample has three SHORTs, six bytes, which do not fit the field, so its value is
        // an offset.
        if (e.Type == kShort && e.Count == 1)
            Put16(out, at + 8, std::uint16_t(e.Value)); // a SHORT stands in the first two bytes of the field
        else
            Put32(out, at + 8, e.Value);
        at += 12;
    }
    Put32(out, at, 0); // no further directory

    for (int i = 0; i < 3; ++i)
        Put16(out, bitsAt + 2 * i, 8);
    for (int i = 0; i < 2; ++i) {
        Put32(out, resolutionAt + 8 * i, 72);
        Put32(out, resolutionAt + 8 * i + 4, 1);
    }
    // With one strip both values are already in the entries, and the tables take no bytes.
    if (strips > 1)
        for (qint64 s = 0; s < strips; ++s) {
            const qint64 rows = std::min(rowsPerStrip, height - s * rowsPerStrip);
            Put32(out, offsetsAt + 4 * s, std::uint32_t(pixelsAt + s * rowsPerStrip * rowBytes));
            Put32(out, countsAt + 4 * s, std::uint32_t(rows * rowBytes));
        }
    // Rows are copied one by one because a QImage scan line may carry padding after its width * 3
    // bytes.
    for (qint64 y = 0; y < height; ++y)
        std::memcpy(out.data() + pixelsAt + y * rowBytes, rgb.constScanLine(int(y)), size_t(rowBytes));
    return out;
}

} // namespace lumivo::formats
