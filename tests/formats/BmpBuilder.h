#pragma once

// A small BMP writer for fixtures: file header, one of the info headers, masks, palette and the pixel rows
// exactly as given (stored order, padding included).

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace lumivo::formats::test {

struct TBmpLayout {
    std::uint32_t HeaderSize = 40; // 12: the OS/2 header
    std::int32_t Width = 1;
    std::int32_t Height = 1; // negative: top-down
    std::uint16_t Planes = 1;
    std::uint16_t Bits = 24;
    std::uint32_t Compression = 0;
    std::uint32_t ColoursUsed = 0;
    std::vector<std::uint32_t> Masks; // red, green, blue[, alpha]: in the header, or after a 40-byte one
    QByteArray Palette;               // entries as stored: 3 bytes (OS/2) or 4 bytes each
    QByteArray Rows;                  // the pixel data as stored
    std::int64_t PixelOffset = -1;    // -1: right after the palette
};

inline void PutLE(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

inline QByteArray BuildBmp(const TBmpLayout& b)
{
    QByteArray info;
    PutLE(info, b.HeaderSize, 4);
    if (b.HeaderSize == 12) {
        PutLE(info, std::uint32_t(b.Width), 2);
        PutLE(info, std::uint32_t(b.Height), 2);
        PutLE(info, b.Planes, 2);
        PutLE(info, b.Bits, 2);
    } else {
        PutLE(info, std::uint32_t(b.Width), 4);
        PutLE(info, std::uint32_t(b.Height), 4);
        PutLE(info, b.Planes, 2);
        PutLE(info, b.Bits, 2);
        PutLE(info, b.Compression, 4);
        PutLE(info, std::uint32_t(b.Rows.size()), 4);
        PutLE(info, 2835, 4);
        PutLE(info, 2835, 4);
        PutLE(info, b.ColoursUsed, 4);
        PutLE(info, 0, 4);
        for (std::uint32_t mask : b.Masks)
            PutLE(info, mask, 4);
        while (info.size() < qsizetype(b.HeaderSize))
            info.append('\0');
    }
    const std::uint32_t offset =
        b.PixelOffset >= 0 ? std::uint32_t(b.PixelOffset) : std::uint32_t(14 + info.size() + b.Palette.size());
    QByteArray file("BM");
    PutLE(file, std::uint32_t(14 + info.size() + b.Palette.size() + b.Rows.size()), 4);
    PutLE(file, 0, 4);
    PutLE(file, offset, 4);
    file += info + b.Palette;
    while (file.size() < qsizetype(offset))
        file.append('\0');
    return file + b.Rows;
}

} // namespace lumivo::formats::test
