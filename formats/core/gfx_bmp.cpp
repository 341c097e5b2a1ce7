#include "formats/core/gfx_bmp.h"

#include "formats/core/PictureBuffer.h"

#include <cstring>
#include <vector>

namespace lumivo::formats {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitFields = 3;
// The largest picture read at all, as for JPEG and TIFF.
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 29;

// The file's bytes, read only after their range is checked.
class TBytes {
public:
    TBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(data ? size : 0) {}
    bool Holds(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }
    void Require(std::uint64_t offset, std::uint64_t length, const char* reason) const
    {
        if (!Holds(offset, length))
            throw Error(reason);
    }
    std::uint16_t U16(std::size_t at) const { return std::uint16_t(m_data[at] | (m_data[at + 1] << 8)); }
    std::uint32_t U32(std::size_t at) const
    {
        return std::uint32_t(m_data[at]) | (std::uint32_t(m_data[at + 1]) << 8) |
               (std::uint32_t(m_data[at + 2]) << 16) | (std::uint32_t(m_data[at + 3]) << 24);
    }
    const std::uint8_t* At(std::size_t at) const { return m_data + at; }
    std::size_t Size() const { return m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
};

// A 16-bit sample scaled to a byte, rounded.
std::uint8_t ToByte(std::uint32_t q) { return std::uint8_t(((q + 128) - ((q + 128) >> 8)) >> 8); }

// One colour channel of a 16- or 32-bit pixel, given by its bit mask: the mask's top bit is moved to bit 31
// and the 16 bits from there down taken as a 16-bit sample.
struct TChannel {
    std::uint32_t Mask = 0;
    int Shift = 0; // places the mask's top bit moves up to bit 31
    int Bits = 0;  // length of the run of ones from the mask's top bit

    explicit TChannel(std::uint32_t mask) : Mask(mask)
    {
        if (mask == 0)
            return;
        while (((mask << Shift) & 0x80000000u) == 0)
            ++Shift;
        int end = Shift;
        while (end < 32 && ((mask << end) & 0x80000000u) != 0)
            ++end;
        Bits = end - Shift;
    }
    std::uint32_t Sample(std::uint32_t pixel) const { return ((pixel & Mask) << Shift) >> 16; }

    // In a 16-bit pixel a channel of up to 8 bits fills the byte by repeating its top bits: 5 bits v give
    // (v << 3) | (v >> 2), 6 bits of green (v << 2) | (v >> 4), so that the brightest value is 255.
    std::uint8_t From16(std::uint32_t pixel, bool green) const
    {
        std::uint32_t q = Sample(pixel);
        if (Bits == 5)
            q |= (q & 0xE000u) >> 5;
        if (green && Bits == 6)
            q |= (q & 0xC000u) >> 6;
        if (Bits <= 8)
            q |= (q & 0xFF00u) >> 8;
        return ToByte(q);
    }
    // In a 32-bit pixel only an 8-bit channel is repeated (it is then its byte); others are rounded.
    std::uint8_t From32(std::uint32_t pixel) const
    {
        std::uint32_t q = Sample(pixel);
        if (Bits == 8)
            q |= q >> 8;
        return ToByte(q);
    }
};

} // namespace

QImage ReadBmp(const std::uint8_t* data, std::size_t size)
{
    const TBytes file(data, size);
    file.Require(0, kFileHeaderSize + 4, kBmpNotABitmap);
    if (file.At(0)[0] != 'B' || file.At(0)[1] != 'M')
        throw Error(kBmpNotABitmap);
    const std::uint32_t pixelOffset = file.U32(10);
    const std::uint32_t headerSize = file.U32(kFileHeaderSize);
    const bool core = headerSize == kCoreHeaderSize;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        throw Error(kBmpUnsupportedHeader);
    file.Require(kFileHeaderSize, headerSize, kBmpNotABitmap);
    const std::size_t h = kFileHeaderSize;

    std::int64_t width, height;
    std::uint16_t planes, bits;
    std::uint32_t compression = kBiRgb, coloursUsed = 0;
    if (core) {
        width = std::int16_t(file.U16(h + 4));
        height = std::int16_t(file.U16(h + 6));
        planes = file.U16(h + 8);
        bits = file.U16(h + 10);
    } else {
        width = std::int32_t(file.U32(h + 4));
        height = std::int32_t(file.U32(h + 8));
        planes = file.U16(h + 12);
        bits = file.U16(h + 14);
        compression = file.U32(h + 16);
        coloursUsed = file.U32(h + 32);
    }
    // A negative height stores the rows top-down; the OS/2 header knows no such thing.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height == 0 || planes != 1 || (core && topDown))
        throw Error(kBmpIllegalDimensions);

    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (!indexed && bits != 16 && bits != 24 && bits != 32)
        throw Error(kBmpUnsupportedBits);
    const bool bitFields = compression == kBiBitFields;
    if (compression != kBiRgb && !(bitFields && (bits == 16 || bits == 32)))
        throw Error(kBmpUnsupportedCompression);
    if (core && bits != 24 && !indexed)
        throw Error(kBmpUnsupportedBits);

    // Colour masks: 5-5-5 and 8-8-8 without bit fields (masks a larger header may hold then are not used);
    // with bit fields from the header, or from the 12 bytes after a 40-byte one.
    std::uint32_t masks[3] = {0x7C00u, 0x03E0u, 0x001Fu};
    if (bits == 32) {
        masks[0] = 0x00FF0000u;
        masks[1] = 0x0000FF00u;
        masks[2] = 0x000000FFu;
    }
    std::uint64_t headersEnd = kFileHeaderSize + std::uint64_t(headerSize);
    if (bitFields) {
        const std::uint64_t at = kFileHeaderSize + 40;
        file.Require(at, 12, kBmpNotABitmap);
        for (int c = 0; c < 3; ++c)
            masks[c] = file.U32(std::size_t(at) + 4 * std::size_t(c));
        if (headerSize == 40)
            headersEnd += 12;
    }

    // The palette follows the headers and ends before the pixels.
    std::vector<std::uint8_t> palette; // blue, green, red for each entry
    std::uint32_t colours = 0;
    if (indexed) {
        const std::uint32_t most = 1u << bits;
        if (coloursUsed > most)
            throw Error(kBmpInvalidPalette);
        colours = coloursUsed != 0 ? coloursUsed : most;
        const std::uint64_t entry = core ? 3 : 4;
        if (headersEnd + colours * entry > pixelOffset || !file.Holds(headersEnd, colours * entry))
            throw Error(kBmpInvalidPalette);
        palette.resize(std::size_t(colours) * 3);
        for (std::uint32_t i = 0; i < colours; ++i)
            std::memcpy(&palette[3 * std::size_t(i)], file.At(std::size_t(headersEnd + i * entry)), 3);
    } else if (pixelOffset < headersEnd) {
        throw Error(kBmpInsufficientData);
    }

    // Everything is checked against the file before the picture is allocated.
    if (std::uint64_t(width) * std::uint64_t(height) > kMaxPixels)
        throw Error(kBmpPictureTooLarge);
    const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    if (!file.Holds(pixelOffset, stride * std::uint64_t(height)))
        throw Error(kBmpInsufficientData);

    const int w = int(width), ht = int(height);
    QImage picture = AllocatePicture(w, ht);
    const TChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    const std::size_t used = std::size_t(w) * 3;
    const std::size_t padding = std::size_t(picture.bytesPerLine()) - used;
    for (int y = 0; y < ht; ++y) {
        const std::uint8_t* s = file.At(std::size_t(pixelOffset + stride * std::uint64_t(y)));
        std::uint8_t* d = picture.scanLine(topDown ? y : ht - 1 - y);
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / bits;
            const unsigned mask = (1u << bits) - 1;
            for (int x = 0; x < w; ++x, d += 3) {
                const int shift = bits * (perByte - 1 - x % perByte);
                const unsigned index = (s[x / perByte] >> shift) & mask;
                if (index >= colours)
                    throw Error(kBmpInvalidColourIndex);
                std::memcpy(d, &palette[3 * std::size_t(index)], 3);
            }
            break;
        }
        case 16:
            for (int x = 0; x < w; ++x, s += 2, d += 3) {
                const std::uint32_t pixel = std::uint32_t(s[0]) | (std::uint32_t(s[1]) << 8);
                d[0] = blue.From16(pixel, false);
                d[1] = green.From16(pixel, true);
                d[2] = red.From16(pixel, false);
            }
            break;
        case 24:
            std::memcpy(d, s, used);
            d += used;
            break;
        case 32:
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                const std::uint32_t pixel = std::uint32_t(s[0]) | (std::uint32_t(s[1]) << 8) |
                                            (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[3]) << 24);
                d[0] = blue.From32(pixel);
                d[1] = green.From32(pixel);
                d[2] = red.From32(pixel);
            }
            break;
        }
        // The padding at the end of each row is zeroed, so no stale memory ever reaches a saved file.
        std::memset(d, 0, padding);
    }
    return picture;
}

QImage ReadBmp(const QByteArray& bytes)
{
    return ReadBmp(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

} // namespace lumivo::formats
