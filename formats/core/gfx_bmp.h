#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace lumivo::formats {

// Refusals of the bitmap reader (lumivo::Error with these texts).
inline constexpr const char* kBmpNotABitmap = "BMP: Not a bitmap file";
inline constexpr const char* kBmpUnsupportedHeader = "BMP: Unsupported header";
inline constexpr const char* kBmpIllegalDimensions = "BMP: Illegal image dimensions";
inline constexpr const char* kBmpUnsupportedBits = "BMP: Unsupported bits per pixel";
inline constexpr const char* kBmpUnsupportedCompression = "BMP: Unsupported compression";
inline constexpr const char* kBmpInvalidPalette = "BMP: Invalid palette";
inline constexpr const char* kBmpInvalidColourIndex = "BMP: Invalid colour index";
inline constexpr const char* kBmpInsufficientData = "BMP: Insufficient image data";
inline constexpr const char* kBmpPictureTooLarge = "BMP: Picture too large";

// Reads a Windows or OS/2 bitmap file into the 24-bit document (Format_BGR888, padding zeroed).
//
// Taken: the OS/2 header of 12 bytes (3-byte palette entries) and the Windows headers of 40, 52, 56, 108 and
// 124 bytes; 1, 4 and 8 bits per pixel with a palette, 24 bits, and 16 and 32 bits uncompressed (5-5-5 and
// 8-8-8) or with bit-field masks; rows stored bottom-up or, with a negative height, top-down. Channels of
// fewer than 8 bits become bytes by repeating their top bits, so that 5-bit 31 is 255; wider ones are rounded
// to 8 bits. An alpha channel is not read.
//
// Refused with a text above: run-length and embedded JPEG or PNG data, other depths and headers, a palette
// longer than its depth allows or not wholly before the pixels, a pixel whose index is past the palette,
// pixel rows the file does not hold in full, and pictures of more than 2^29 pixels (checked before anything
// is allocated). lumivo::EOutOfMemory when the picture cannot be allocated.
QImage ReadBmp(const std::uint8_t* data, std::size_t size);
QImage ReadBmp(const QByteArray& bytes);

} // namespace lumivo::formats
