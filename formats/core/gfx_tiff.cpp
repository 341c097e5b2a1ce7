/*
 * Decodes single-directory TIFF pictures, uncompressed or PackBits, into a QImage. TTIFFFile reads
 * the header and the first directory into m_entries. ReadImage turns the tags into m_params and a
 * pixel kind, and refuses unsupported layouts and oversized pictures before allocating.
 * DecodeStrips then walks the strips, undoing the predictor and converting each row into m_bitmap.
 * Directory reads are bounded by Require and strip reads by the computed available length.
 * TTIFFBitmap loads from bytes or from a memory-mapped file and hands out the picture as
 * Format_BGR888, which ReadTiff and ReadTiffFile return.
 */
#include "formats/core/gfx_tiff.h"

#include "formats/core/PictureBuffer.h"
#include "formats/core/PixelSwap.h"
#include "formats/core/gfx_compression.h"
#include "platform/core/Rounding.h"

#include <QFile>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>


namespace lumivo::formats {

namespace {

// Tag numbers of the directory entries this reader looks up. Entries with any other tag are stored
// in m_entries but never searched for.
enum : std::uint16_t {
    tagImageWidth = 256,
    tagImageLength = 257,
    tagBitsPerSample = 258,
    tagCompression = 259,
    tagPhotometric = 262,
    tagStripOffsets = 273,
    tagSamplesPerPixel = 277,
    tagRowsPerStrip = 278,
    tagStripByteCounts = 279,
    tagPlanarConfiguration = 284,
    tagPredictor = 317,
    tagColorMap = 320,
    tagExtraSamples = 338,
    tagYCbCrSubSampling = 530,
};

// Field types as stored in each directory entry; ValueSize maps them to byte widths.
enum : std::uint16_t { ttByte = 1, ttAscii = 2, ttShort = 3, ttLong = 4, ttSByte = 6, ttUndefined = 7, ttSShort = 8, ttSLong = 9 };

constexpr std::uint16_t kCompressionNone = 1;
constexpr std::uint16_t kCompressionPackBits = 32773;
// PackBits turns two source bytes into at most 128: no file can supply more raw picture bytes than
// this many times its own size.
constexpr std::uint64_t kMaxExpansion = 128;
// The largest picture read at all, as for JPEG: 2^29 pixels are 1.5 GB at 24 bits.
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 29;

// Assemble little-endian values from raw bytes. Read16 and Read32 swap the result again for
// big-endian files, so bytes 0x34 0x12 give 0x1234 in an II file and 0x3412 in an MM file.
inline std::uint16_t LE16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t LE32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint16_t Swap16(std::uint16_t v) { return std::uint16_t((v >> 8) | (v << 8)); }
inline std::uint32_t Swap32(std::uint32_t v) { return __builtin_bswap32(v); }

// Byte width of one value of a type. Every type not listed, LONG and SLONG among them, counts as
// four.
std::size_t ValueSize(std::uint16_t type)
{
    switch (type) {
    case ttByte:
    case ttAscii:
    case ttSByte:
    case ttUndefined:
        return 1;
    case ttShort:
    case ttSShort:
        return 2;
    default:
        return 4;
    }
}

// Rounds a converted channel into a byte: below 0 becomes 0 and above 255 becomes 255.
std::uint8_t Clamp255(long long v) { return std::uint8_t(std::clamp(v, 0LL, 255LL)); }

} // namespace

// Directory entries are first read as little-endian, so for big-endian files each field is swapped
// afterwards. A single SHORT sits in the first two bytes of the value field, which the
// little-endian read put in the low half, so only that half is swapped. Other SHORT and LONG
// fields are swapped as one 32-bit word. Raw keeps the file's byte order.
void SwapEntries(std::vector<TTiffEntry>& entries)
{
    for (TTiffEntry& e : entries) {
        e.Tag = Swap16(e.Tag);
        e.Type = Swap16(e.Type);
        e.Count = Swap32(e.Count);
        if ((e.Type == ttShort || e.Type == ttSShort) && e.Count <= 1)
            e.Value = (e.Value & 0xFFFF0000u) | Swap16(std::uint16_t(e.Value & 0xFFFFu));
        else if (e.Type == ttShort || e.Type == ttSShort || e.Type == ttLong || e.Type == ttSLong)
            e.Value = Swap32(e.Value);
    }
}

// Reverses horizontal differencing in place, working left to right. Each byte from the stride-th
// on adds the already restored byte one stride earlier, modulo 256. With stride 1, bytes 10 5 3
// become 10 15 18; a width of 0 or 1 leaves the row unchanged.
void UndoHorizontalPredictor(std::uint8_t* row, int width, int stride)
{
    if (width <= 1 || stride <= 0)
        return;
    const std::size_t end = std::size_t(stride) * std::size_t(width - 1);
    for (std::size_t k = 0; k < end; ++k)
        row[k + std::size_t(stride)] = std::uint8_t(row[k + std::size_t(stride)] + row[k]);
}

// The same for 16-bit samples held in the file's byte order. Width and stride count samples, each
// sum wraps modulo 65536 and is written back in that byte order, so 65535 plus 2 gives 1.
void UndoHorizontalPredictor16(std::uint8_t* row, int width, int stride, bool bigEndian)
{
    if (width <= 1 || stride <= 0)
        return;
    const std::size_t end = std::size_t(stride) * std::size_t(width - 1);
    auto get = [&](std::size_t i) {
        const std::uint8_t* p = row + 2 * i;
        return bigEndian ? std::uint16_t((p[0] << 8) | p[1]) : std::uint16_t(p[0] | (p[1] << 8));
    };
    for (std::size_t k = 0; k < end; ++k) {
        const std::uint16_t v = std::uint16_t(get(k + std::size_t(stride)) + get(k));
        std::uint8_t* p = row + 2 * (k + std::size_t(stride));
        p[bigEndian ? 0 : 1] = std::uint8_t(v >> 8);
        p[bigEndian ? 1 : 0] = std::uint8_t(v & 0xFF);
    }
}

// Inverts ink without any colour profile: each channel is 255 minus ink plus black, floored at
// zero. So C 100 with K 50 gives red 105, and any C plus K of 255 or more gives 0. Output is blue,
// green, red.
void CmykToRgb(const std::uint8_t cmyk[4], std::uint8_t bgr[3])
{
    const int k = cmyk[3];
    auto ink = [k](int c) { return c + k >= 255 ? std::uint8_t(0) : std::uint8_t(255 - (c + k)); };
    bgr[2] = ink(cmyk[0]);
    bgr[1] = ink(cmyk[1]);
    bgr[0] = ink(cmyk[2]);
}

// L is scaled from 0..255 to L* 0..99.6, while a and b are signed. Below an L* of about 8 the
// linear part of the CIE inverse is used, above it the cube. The resulting XYZ goes through a
// fixed matrix to red, green and blue, each rounded half to even, clamped and stored blue first.
void LabToRgb(std::uint8_t l, std::int8_t a, std::int8_t b, std::uint8_t bgr[3])
{
    const double lstar = l / 2.56;
    double x, y, z;
    if (lstar < 7.9996) {
        y = lstar / 903.3;
        x = a / 3893.5 + y;
        z = y - b / 1557.4;
    } else {
        const double fy = (lstar + 16.0) / 116.0;
        const double fx = a / 500.0 + fy;
        const double fz = fy - b / 200.0;
        y = fy * fy * fy;
        x = fx * fx * fx;
        z = fz * fz * fz;
    }
    bgr[2] = Clamp255(RoundHalfEven((2.998 * x - 1.458 * y - 0.541 * z) * 255.0));
    bgr[1] = Clamp255(RoundHalfEven((-0.952 * x + 1.893 * y + 0.059 * z) * 255.0));
    bgr[0] = Clamp255(RoundHalfEven((0.099 * x - 0.198 * y + 1.099 * z) * 255.0));
}

// Full-range conversion with BT.601 coefficients. Cb and Cr of 128 mean no colour, so Y 128, Cb
// 128, Cr 128 yields 128 in all three channels.
void YCbCrToRgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr, std::uint8_t bgr[3])
{
    const double cbd = cb - 128.0, crd = cr - 128.0;
    bgr[2] = Clamp255(RoundHalfEven(y + 1.402 * crd));
    bgr[1] = Clamp255(RoundHalfEven(y - 0.344136 * cbd - 0.714136 * crd));
    bgr[0] = Clamp255(RoundHalfEven(y + 1.772 * cbd));
}

// Keeps the caller's pointer, so the buffer must outlive the object. A null pointer makes the size
// 0, so every Require refuses.
TTIFFFile::TTIFFFile(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(data ? size : 0) {}

// Holds its own reference to the bytes so m_data stays valid for the object's lifetime.
TTIFFFile::TTIFFFile(const QByteArray& bytes) : m_keep(bytes)
{
    m_data = reinterpret_cast<const std::uint8_t*>(m_keep.constData());
    m_size = std::size_t(m_keep.size());
}

// Throws unless offset..offset+length lies within the data. Testing offset first keeps m_size -
// offset from wrapping, and the 64-bit arguments let callers pass products such as count * 12
// without overflow.
void TTIFFFile::Require(std::uint64_t offset, std::uint64_t length) const
{
    if (offset > m_size || length > m_size - offset)
        throw lumivo::Error(kStreamReadError);
}

std::uint16_t TTIFFFile::Read16(std::size_t offset) const
{
    Require(offset, 2);
    const std::uint16_t v = LE16(m_data + offset);
    return m_bigEndian ? Swap16(v) : v;
}

std::uint32_t TTIFFFile::Read32(std::size_t offset) const
{
    Require(offset, 4);
    const std::uint32_t v = LE32(m_data + offset);
    return m_bigEndian ? Swap32(v) : v;
}

// Linear search; with duplicate tags the first entry wins.
const TTiffEntry* TTIFFFile::Find(std::uint16_t tag) const
{
    for (const TTiffEntry& e : m_entries)
        if (e.Tag == tag)
            return &e;
    return nullptr;
}

// A missing tag reads as 0, which callers rely on for defaults. A single BYTE or SHORT is masked
// to its width. For counts other than one, the value field itself, usually an offset, is returned.
std::uint32_t TTIFFFile::TagValue(std::uint16_t tag) const
{
    const TTiffEntry* e = Find(tag);
    if (!e)
        return 0;
    if (e->Count != 1)
        return e->Value;
    switch (e->Type) {
    case ttByte:
        return e->Value & 0xFFu;
    case ttShort:
    case ttSShort:
        return e->Value & 0xFFFFu;
    default:
        return e->Value;
    }
}

// Returns 1 when the tag is absent. For byte and short types only the low 8 or 16 bits of the
// stored count are kept.
std::uint32_t TTIFFFile::TagCount(std::uint16_t tag) const
{
    const TTiffEntry* e = Find(tag);
    if (!e)
        return 1;
    switch (e->Type) {
    case ttByte:
    case ttAscii:
    case ttSByte:
        return e->Count & 0xFFu;
    case ttShort:
    case ttSShort:
        return e->Count & 0xFFFFu;
    default:
        return e->Count;
    }
}

// Leaves values untouched when the tag is absent, so callers preset defaults. Values of at most
// four bytes in total are taken from Raw, the value field as it stood in the file. Larger arrays,
// such as three SHORTs of six bytes, are read from the offset in Value. Each element is read in
// the file's byte order.
void TTIFFFile::TagValues(std::uint16_t tag, TCardinalArray& values) const
{
    const TTiffEntry* e = Find(tag);
    if (!e)
        return;
    if (e->Count == 1) {
        values.assign(1, TagValue(tag));
        return;
    }
    const std::size_t size = ValueSize(e->Type);
    const std::uint64_t bytes = std::uint64_t(e->Count) * size;
    const std::uint8_t* source = e->Raw;
    if (bytes > 4) {
        // Checked before allocating: a count the file cannot hold is refused, however large.
        Require(e->Value, bytes);
        source = m_data + e->Value;
    }
    values.resize(e->Count);
    for (std::uint32_t i = 0; i < e->Count; ++i) {
        const std::uint8_t* p = source + std::size_t(i) * size;
        if (size == 1)
            values[i] = p[0];
        else if (size == 2)
            values[i] = m_bigEndian ? Swap16(LE16(p)) : LE16(p);
        else
            values[i] = m_bigEndian ? Swap32(LE32(p)) : LE32(p);
    }
}

// Builds 2, 16 or 256 entries for 1, 4 and 8 bits; any other depth gets 256. WhiteIsZero (0) runs
// from white down to black and BlackIsZero (1) from black up. A colour map (3) keeps the high byte
// of each 16-bit value, so 65535 becomes 255. The map is three planes, all reds, then all greens,
// then all blues. Without a map offset, photometric 3 yields black entries because m_colourMap was
// zeroed.
QVector<QRgb> TTIFFFile::BuildPalette(std::uint32_t colourMapOffset, std::uint8_t photometric, int bitsPerSample)
{
    const int entries = bitsPerSample == 1 ? 2 : bitsPerSample == 4 ? 16 : 256;
    std::memset(m_colourMap, 0, sizeof(m_colourMap));
    const bool haveMap = photometric == 3 && colourMapOffset != 0;
    if (haveMap) {
        Require(colourMapOffset, std::uint64_t(entries) * 6);
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < entries; ++i)
                m_colourMap[c][i] = Read16(colourMapOffset + std::size_t(2 * (c * entries + i)));
    }
    QVector<QRgb> palette(entries, qRgb(0, 0, 0));
    for (int i = 0; i < entries; ++i) {
        int grey = 0;
        switch (photometric) {
        case 0:
            grey = bitsPerSample == 1 ? (i == 0 ? 255 : 0) : bitsPerSample == 4 ? (15 - i) * 17 : 255 - i;
            break;
        case 1:
            // Sixteen steps from black to white: 15 is white, 255.
            grey = bitsPerSample == 1 ? (i == 0 ? 0 : 255) : bitsPerSample == 4 ? i * 17 : i;
            break;
        case 3:
            palette[i] = qRgb(m_colourMap[0][i] >> 8, m_colourMap[1][i] >> 8, m_colourMap[2][i] >> 8);
            continue;
        default:
            grey = bitsPerSample == 1 ? i : 0;
            break;
        }
        palette[i] = qRgb(grey, grey, grey);
    }
    return palette;
}

// Reads the header and the first directory only, and turns the tags into m_params. It then picks a
// pixel kind and refuses unsupported or oversized pictures before AllocatePicture. DecodeStrips
// fills the picture last.
void TTIFFFile::ReadImage()
{
    Require(0, 8);
    // Only 'MM' selects big-endian; any other first two bytes, 'II' included, are read as
    // little-endian.
    m_bigEndian = m_data[0] == 'M' && m_data[1] == 'M';
    m_version = Read16(2);
    m_directoryOffset = Read32(4);
    if (m_version != 42)
        throw EGraphicFormat(kTiffUnsupportedVersion);

    const std::uint16_t count = Read16(m_directoryOffset);
    // Checks the whole directory of twelve-byte entries before allocating them, so a bogus count
    // of up to 65535 costs no memory.
    Require(std::uint64_t(m_directoryOffset) + 2, std::uint64_t(count) * 12);
    m_entries.assign(count, TTiffEntry{});
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* p = m_data + m_directoryOffset + 2 + std::size_t(i) * 12;
        TTiffEntry& e = m_entries[i];
        e.Tag = LE16(p);
        e.Type = LE16(p + 2);
        e.Count = LE32(p + 4);
        e.Value = LE32(p + 8);
        std::memcpy(e.Raw, p + 8, 4);
    }
    if (m_bigEndian)
        SwapEntries(m_entries);

    TTiffParams& p = m_params;
    p = TTiffParams{};
    // A missing SamplesPerPixel or BitsPerSample defaults to 1. Only the first BitsPerSample value
    // is used, for all samples.
    p.SamplesPerPixel = std::uint8_t(TagValue(tagSamplesPerPixel));
    if (p.SamplesPerPixel == 0)
        p.SamplesPerPixel = 1;
    p.BitsPerSample.assign(1, 1);
    TagValues(tagBitsPerSample, p.BitsPerSample);
    if (p.BitsPerSample.empty())
        p.BitsPerSample.assign(1, 1);
    p.BitsPerPixel = std::uint8_t(p.BitsPerSample[0] * p.SamplesPerPixel);
    p.Photometric = std::uint8_t(TagValue(tagPhotometric));
    p.ExtraSamples = std::uint8_t(TagValue(tagExtraSamples));
    TagValues(tagRowsPerStrip, p.RowsPerStrip);
    p.ColorMapOffset = TagValue(tagColorMap);
    // With no StripOffsets tag the count is 0 and no offsets are read, so the picture is later
    // refused as having no image data.
    p.StripCount = Find(tagStripOffsets) ? TagCount(tagStripOffsets) : 0;
    p.FirstStripOffset = TagValue(tagStripOffsets);
    p.FirstStripByteCount = TagValue(tagStripByteCounts);
    p.Compression = std::uint16_t(TagValue(tagCompression));
    p.Predictor = std::uint16_t(TagValue(tagPredictor));

    const std::uint32_t width = TagValue(tagImageWidth);
    const std::uint32_t height = TagValue(tagImageLength);
    // Sides of 65536 and more are refused rather than taken modulo 65536 into a sheared picture.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        throw EGraphicFormat(kTiffIllegalDimensions);

    // A single strip holds the whole picture whatever RowsPerStrip says. Without StripByteCounts,
    // PackBits decoding reads up to the end of the file.
    if (p.StripCount == 1) {
        p.RowsPerStrip.assign(1, height);
        p.StripOffsets.assign(1, p.FirstStripOffset);
        if (Find(tagStripByteCounts))
            p.StripByteCounts.assign(1, p.FirstStripByteCount);
    } else if (p.StripCount > 1) {
        // Offsets and counts are read by their declared type, SHORT or LONG.
        TagValues(tagStripOffsets, p.StripOffsets);
        TagValues(tagStripByteCounts, p.StripByteCounts);
    }

    const int samples = p.SamplesPerPixel;
    const std::uint32_t bits = p.BitsPerSample[0];
    if (samples == 1) {
        // One-sample pictures of 16 bits (grey or palette) would have to lose their low byte into an 8-bit
        // palette and would show different greys and colours than the file holds, so they are refused.
        if (bits != 1 && bits != 4 && bits != 8)
            throw EGraphicFormat(kTiffUnsupportedBitsPerSample);
        p.PixelKind = TPixelKind::pkCopyRows;
    } else {
        if (bits != 8 && bits != 16)
            throw EGraphicFormat(kTiffUnsupportedBitsPerSample);
        const std::uint8_t ph = p.Photometric;
        // Samples stored in separate planes, one after another, would be read as if interleaved.
        if (TagValue(tagPlanarConfiguration) == 2)
            throw EGraphicFormat(kTiffUnsupportedPhotometric);
        // Two grey samples per pixel are decoded as the first sample of each pair, indexed through
        // the grey palette.
        if (samples == 2 && (ph == 0 || ph == 1)) {
            if (bits != 8)
                throw EGraphicFormat(kTiffUnsupportedBitsPerSample);
            p.PixelKind = TPixelKind::pkGreyExtra;
        } else if (samples >= 3 && ph == 2) {
            // A fourth sample that is an alpha channel (associated 1, unassociated 2) makes the colours
            // depend on how it is laid over a background; such pictures are not read.
            TCardinalArray extra;
            TagValues(tagExtraSamples, extra);
            if (samples > 3 && !extra.empty() && (extra[0] == 1 || extra[0] == 2))
                throw EGraphicFormat(kTiffUnsupportedPhotometric);
            p.PixelKind = samples == 3 && p.ExtraSamples != 0 ? TPixelKind::pkRGBExtra : TPixelKind::pkRGB;
        } else if (samples >= 4 && ph == 5)
            p.PixelKind = TPixelKind::pkCMYK;
        else if (samples == 3 && ph == 8)
            p.PixelKind = TPixelKind::pkCIELab;
        else if (samples == 3 && ph == 6) {
            // Only full-resolution YCbCr; the subsampled layout (the default 2 x 2) is refused.
            TCardinalArray subsampling;
            TagValues(tagYCbCrSubSampling, subsampling);
            if (subsampling.size() < 2 || subsampling[0] != 1 || subsampling[1] != 1)
                throw EGraphicFormat(kTiffUnsupportedPhotometric);
            p.PixelKind = TPixelKind::pkYCbCr;
        } else
            throw EGraphicFormat(kTiffUnsupportedPhotometric);
    }

    QVector<QRgb> palette;
    // Grey and palette pictures are kept as 8-bit indices with a colour table and only become
    // 24-bit in ToBitmap24.
    const bool indexed = p.PixelKind == TPixelKind::pkCopyRows || p.PixelKind == TPixelKind::pkGreyExtra;
    if (indexed)
        palette = BuildPalette(p.ColorMapOffset, p.Photometric, int(bits));

    if (p.Compression != kCompressionNone && p.Compression != kCompressionPackBits)
        throw EGraphicFormat(kTiffUnsupportedCompression);
    if (p.StripOffsets.empty())
        throw EGraphicFormat(kTiffNoImageData);

    // Refused before allocating: a picture whose rows need more bytes than the file could ever supply.
    const std::uint64_t rowBytes = (std::uint64_t(bits) * std::uint64_t(samples) * width + 7) / 8;
    // For example, 1000 by 1000 at 8 bits needs 1,000,000 bytes, so a file shorter than 7,813
    // bytes is refused.
    if (rowBytes * height > kMaxExpansion * std::uint64_t(m_size))
        throw EGraphicFormat(kTiffIllegalDimensions);
    // Needed because sides up to 65535 allow about 4.3 billion pixels, far above 2^29.
    if (std::uint64_t(width) * height > kMaxPixels)
        throw EGraphicFormat(kTiffPictureTooLarge);

    m_bitmap = AllocatePicture(int(width), int(height), indexed ? QImage::Format_Indexed8 : QImage::Format_BGR888);
    if (indexed)
        m_bitmap.setColorTable(palette);
    DecodeStrips(int(width), int(height), int(bits), samples);
}

// m is the number of bytes per packed row; 4 bits, one sample and width 5 give 3. hi picks the
// high byte of a 16-bit sample, which is the second byte in little-endian files. So colour
// conversion keeps only the top 8 bits of 16-bit samples.
void TTIFFFile::DecodeStrips(int width, int height, int bitsPerSample, int samples)
{
    const TTiffParams& p = m_params;
    const std::size_t m = std::size_t((std::uint64_t(bitsPerSample) * std::uint64_t(samples) * std::uint64_t(width) + 7) / 8);
    const std::size_t bytesPerSample = bitsPerSample == 16 ? 2 : 1;
    const std::size_t step = bytesPerSample * std::size_t(samples);
    const std::size_t hi = bytesPerSample == 2 && !m_bigEndian ? 1 : 0;
    // Only Predictor 2, horizontal differencing, is undone; other values are ignored.
    const bool predict = p.Predictor == 2;
    const bool packBits = p.Compression == kCompressionPackBits;
    std::vector<std::uint8_t> scratch(m);
    std::uint8_t* const first = m_bitmap.bits();
    const std::ptrdiff_t pitch = m_bitmap.bytesPerLine();
    const std::size_t strips = p.StripOffsets.size();

    auto undo = [&](std::uint8_t* row) {
        if (bitsPerSample == 16)
            UndoHorizontalPredictor16(row, width, samples, m_bigEndian);
        else if (bitsPerSample == 8)
            UndoHorizontalPredictor(row, width, samples);
        else
            UndoHorizontalPredictor(row, int(m), 1); // within the row's bytes, whatever the pixel count
    };

    // Writes one picture row from one packed row s. The 1-bit and 4-bit cases read the most
    // significant bits first, so byte 0xA5 at 4 bits yields indices 10 and 5.
    auto convert = [&](const std::uint8_t* s, std::uint8_t* d) {
        switch (p.PixelKind) {
        case TPixelKind::pkCopyRows:
            if (bitsPerSample == 8)
                std::memcpy(d, s, std::size_t(width));
            else if (bitsPerSample == 4)
                for (int x = 0; x < width; ++x)
                    d[x] = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
            else
                for (int x = 0; x < width; ++x)
                    d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case TPixelKind::pkGreyExtra:
            for (int x = 0; x < width; ++x)
                d[x] = s[std::size_t(x) * step];
            break;
        case TPixelKind::pkRGB:
        case TPixelKind::pkRGBExtra:
            if (step == 3) {
                RgbToBgr(s, d, width);
                break;
            }
            for (int x = 0; x < width; ++x, s += step, d += 3) {
                d[0] = s[2 * bytesPerSample + hi];
                d[1] = s[bytesPerSample + hi];
                d[2] = s[hi];
            }
            break;
        case TPixelKind::pkCMYK:
            for (int x = 0; x < width; ++x, s += step, d += 3) {
                const std::uint8_t cmyk[4] = {s[hi], s[bytesPerSample + hi], s[2 * bytesPerSample + hi],
                                              s[3 * bytesPerSample + hi]};
                CmykToRgb(cmyk, d);
            }
            break;
        case TPixelKind::pkCIELab:
            for (int x = 0; x < width; ++x, s += step, d += 3)
                LabToRgb(s[hi], std::int8_t(s[bytesPerSample + hi]), std::int8_t(s[2 * bytesPerSample + hi]), d);
            break;
        case TPixelKind::pkYCbCr:
            for (int x = 0; x < width; ++x, s += step, d += 3)
                YCbCrToRgb(s[hi], s[bytesPerSample + hi], s[2 * bytesPerSample + hi], d);
            break;
        case TPixelKind::pkNone:
            break;
        }
    };

    // The padding at the end of each row is zeroed, so no stale memory ever reaches a saved file.
    const std::size_t used = std::size_t(width) * (m_bitmap.format() == QImage::Format_Indexed8 ? 1 : 3);
    auto convertRow = [&](const std::uint8_t* s, int y) {
        std::uint8_t* d = first + pitch * y;
        convert(s, d);
        std::memset(d + used, 0, std::size_t(pitch) - used);
    };

    // Only 8-bit indices and three 8-bit RGB samples have a packed row no longer than the picture
    // row that converts byte for byte, so only those are decoded in place.
    const bool inPlace = (p.PixelKind == TPixelKind::pkCopyRows && bitsPerSample == 8) ||
                         ((p.PixelKind == TPixelKind::pkRGB || p.PixelKind == TPixelKind::pkRGBExtra) && step == 3);

    auto blank = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            std::memset(first + pitch * y, 0, std::size_t(pitch));
    };

    // Rows per strip: one strip holds the whole picture; a missing or zero RowsPerStrip with several
    // strips shares the rows out evenly, as writers do.
    const std::uint64_t evenShare = (std::uint64_t(height) + strips - 1) / strips;
    // With height 100 in 3 strips and no RowsPerStrip, each strip takes 34 rows and the min below
    // cuts the last to 32. A RowsPerStrip array shorter than the strip list repeats its last
    // value.
    auto rowsOf = [&](std::size_t i) -> std::uint64_t {
        if (strips == 1)
            return std::uint64_t(height);
        if (p.RowsPerStrip.empty())
            return evenShare;
        const std::uint32_t v = i < p.RowsPerStrip.size() ? p.RowsPerStrip[i] : p.RowsPerStrip.back();
        return v == 0 ? evenShare : v;
    };

    int r = 0;
    for (std::size_t i = 0; i < strips && r < height; ++i) {
        // Rows are clipped to what remains of the picture, and strips left over once it is full
        // are not read.
        const int rows = int(std::min<std::uint64_t>(rowsOf(i), std::uint64_t(height - r)));
        const std::uint64_t offset = p.StripOffsets[i];
        // An offset past the end leaves nothing available. The source then points at the start,
        // but both valid and the reader length are zero, so no byte is read.
        const std::size_t available = offset < m_size ? m_size - std::size_t(offset) : 0;
        const std::uint8_t* source = m_data + (available ? offset : 0);
        int done = 0;
        if (!packBits) {
            // Read as far as the file goes; a row cut short is completed with zeros.
            const std::size_t valid = std::min<std::uint64_t>(available, std::uint64_t(rows) * m);
            for (; done < rows && std::size_t(done) * m < valid; ++done) {
                const std::uint8_t* row = source + std::size_t(done) * m;
                const std::size_t length = std::min(m, valid - std::size_t(done) * m);
                // Whole rows without a predictor are converted straight from the file bytes. A
                // short row, or one needing the predictor, is copied to scratch first, since
                // undoing the predictor writes into the row.
                if (length < m || predict) {
                    std::memcpy(scratch.data(), row, length);
                    std::memset(scratch.data() + length, 0, m - length);
                    if (predict)
                        undo(scratch.data());
                    row = scratch.data();
                }
                convertRow(row, r + done);
            }
        } else {
            // A strip without a byte count decodes up to the end of the file. The reader stops at
            // whichever limit is smaller.
            const std::size_t count = i < p.StripByteCounts.size() ? p.StripByteCounts[i] : available;
            TPackBitsReader reader(source, std::min(count, available));
            for (; done < rows; ++done) {
                // Rows whose bytes land where their pixels go are decoded straight into the picture and
                // converted in place there, saving a pass over a scratch row.
                std::uint8_t* row = inPlace ? first + pitch * (r + done) : scratch.data();
                const std::size_t got = reader.Read(row, m);
                // A source that yields nothing ends this strip. A partly decoded row keeps its
                // bytes and the rest is zeroed.
                if (got == 0)
                    break;
                std::memset(row + got, 0, m - got);
                // The predictor is undone on the samples as stored, before any reordering.
                if (predict)
                    undo(row);
                if (inPlace) {
                    // 8-bit indices are already final, while RGB is swapped to BGR in place.
                    if (p.PixelKind != TPixelKind::pkCopyRows)
                        RgbToBgr(row, row, width);
                    std::memset(row + used, 0, std::size_t(pitch) - used);
                } else {
                    convertRow(row, r + done);
                }
            }
        }
        // Rows the strip does not supply stay blank.
        blank(r + done, r + rows);
        r += rows;
    }
    // Rows below the last strip are zeroed too.
    blank(r, height);
}

void TTIFFBitmap::LoadFromStream(const QByteArray& bytes)
{
    TTIFFFile reader(bytes);
    reader.ReadImage();
    m_picture = reader.Bitmap();
}

// Maps the file read-only when it has a size, and falls back to reading it whole when mapping
// fails or the size is 0. An empty file then fails in ReadImage's header check.
void TTIFFBitmap::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw lumivo::Error(QStringLiteral("Cannot open file %1").arg(path));
    const qint64 size = file.size();
    if (size > 0) {
        // Mapped with its page tables filled in one call: far cheaper than a fault per few pages.
        void* mapped = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.handle(), 0);
        if (mapped != MAP_FAILED) {
            // Unmaps on return and when ReadImage throws. The decoded picture was allocated
            // separately by AllocatePicture, so it outlives the mapping.
            struct Unmap {
                void* at;
                std::size_t length;
                ~Unmap() { ::munmap(at, length); }
            } unmap{mapped, std::size_t(size)};
            TTIFFFile reader(static_cast<const std::uint8_t*>(mapped), std::size_t(size));
            reader.ReadImage();
            m_picture = reader.Bitmap();
            return;
        }
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw lumivo::Error(QStringLiteral("Cannot read file %1").arg(path));
    LoadFromStream(bytes);
}

// A 24-bit picture is returned as it is; an indexed one is expanded through its colour table by
// Qt.
QImage TTIFFBitmap::ToBitmap24() const
{
    if (m_picture.format() == QImage::Format_BGR888)
        return m_picture;
    // Qt answers a conversion it has no memory for with a null picture.
    QImage converted = m_picture.convertToFormat(QImage::Format_BGR888);
    if (converted.isNull() && !m_picture.isNull())
        throw lumivo::EOutOfMemory();
    return converted;
}

// Each entry point loads through a TTIFFBitmap and returns the picture in 24-bit BGR form.
QImage ReadTiff(const QByteArray& bytes)
{
    TTIFFBitmap bitmap;
    bitmap.LoadFromStream(bytes);
    return bitmap.ToBitmap24();
}

QImage ReadTiffFile(const QString& path)
{
    TTIFFBitmap bitmap;
    bitmap.LoadFromFile(path);
    return bitmap.ToBitmap24();
}

} // namespace lumivo::formats
