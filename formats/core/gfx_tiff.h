#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumivo::formats {

// Refusals of the TIFF reader. The texts are fixed; the checks run in this order.
inline constexpr const char* kTiffUnsupportedVersion = "TIFF: Unsupported version";
inline constexpr const char* kTiffIllegalDimensions = "TIFF: Illegal image dimensions";
inline constexpr const char* kTiffUnsupportedBitsPerSample = "TIFF: Unsupported Bits Per Sample";
inline constexpr const char* kTiffUnsupportedPhotometric = "TIFF: Unsupported photometric interpretation";
inline constexpr const char* kTiffUnsupportedCompression = "TIFF: Unsupported compression scheme";
// A file without any strip to read the picture from.
inline constexpr const char* kTiffNoImageData = "TIFF: No image data";
inline constexpr const char* kTiffPictureTooLarge = "TIFF: Picture too large";
// A file too short for what its header or directory points at (header, directory, tag values, colour map).
inline constexpr const char* kStreamReadError = "Stream read error";

class EGraphicFormat : public lumivo::Error {
public:
    using lumivo::Error::Error;
};

using TCardinalArray = std::vector<std::uint32_t>;

// How strip bytes become bitmap pixels.
enum class TPixelKind {
    pkCopyRows,   // one sample: palette indexes (1, 4, 8 bits)
    pkRGB,        // three or more samples, the first three red, green, blue
    pkRGBExtra,   // three samples declared with extra samples: decoded as pkRGB
    pkCMYK,       // four or more samples, the first four cyan, magenta, yellow, black
    pkCIELab,     // three samples L, a, b
    pkYCbCr,      // three samples Y, Cb, Cr without subsampling
    pkGreyExtra,  // two 8-bit samples: a grey index and an extra sample that is dropped
    pkNone,
};

struct TTiffParams {
    std::uint8_t BitsPerPixel = 0; // first BitsPerSample x SamplesPerPixel, modulo 256
    std::uint8_t Photometric = 0;
    std::uint8_t SamplesPerPixel = 1;
    std::uint8_t ExtraSamples = 0;
    TCardinalArray RowsPerStrip;
    TCardinalArray BitsPerSample;
    TCardinalArray StripByteCounts;
    TCardinalArray StripOffsets;
    std::uint32_t ColorMapOffset = 0;
    std::uint32_t StripCount = 0;
    std::uint32_t FirstStripOffset = 0;
    std::uint32_t FirstStripByteCount = 0;
    std::uint16_t Compression = 0;
    std::uint16_t Predictor = 0;
    TPixelKind PixelKind = TPixelKind::pkNone;
};

// One directory entry. Value holds the value field after byte swapping; Raw keeps its four bytes as
// they stand in the file, from which values that fit into the entry are read.
struct TTiffEntry {
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    std::uint32_t Value = 0;
    std::uint8_t Raw[4] = {0, 0, 0, 0};
};

// Byte-swaps entries read as little-endian from a big-endian file: tag, type and count always; the
// value field as a 16-bit value for SHORT/SSHORT with a count of at most 1, as a 32-bit value for
// SHORT/SSHORT with a larger count and for LONG/SLONG; other types keep their value as read.
void SwapEntries(std::vector<TTiffEntry>& entries);

// Horizontal differencing undone on one row of 8-bit samples: byte[k + stride] += byte[k] (mod 256),
// left to right, for k from 0 to stride x (width - 1) - 1. A width of 1 or less changes nothing.
void UndoHorizontalPredictor(std::uint8_t* row, int width, int stride);
// The same for 16-bit samples stored in the file's byte order.
void UndoHorizontalPredictor16(std::uint8_t* row, int width, int stride, bool bigEndian);

// Pixel conversions into blue, green, red.
void CmykToRgb(const std::uint8_t cmyk[4], std::uint8_t bgr[3]);
void LabToRgb(std::uint8_t l, std::int8_t a, std::int8_t b, std::uint8_t bgr[3]);
void YCbCrToRgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr, std::uint8_t bgr[3]);

// The reader. It works on the file's bytes in memory and never reads outside them; the bytes must
// outlive it. Offsets in the file count from its first byte.
class TTIFFFile {
public:
    TTIFFFile(const std::uint8_t* data, std::size_t size);
    explicit TTIFFFile(const QByteArray& bytes);

    // Reads the first image into Bitmap(), or raises EGraphicFormat (or lumivo::Error for a file too
    // short for its header, directory, tag values or colour map).
    void ReadImage();

    // One-sample (and grey with extra sample) pictures: Format_Indexed8 with the palette of 2, 16 or
    // 256 entries, one index byte per pixel. Everything else: Format_BGR888.
    const QImage& Bitmap() const { return m_bitmap; }
    const TTiffParams& Params() const { return m_params; }
    bool BigEndian() const { return m_bigEndian; }
    const std::vector<TTiffEntry>& Entries() const { return m_entries; }

    // The first entry with the tag; absent gives 0. Count 1: the value reduced by type (BYTE to 8,
    // SHORT/SSHORT to 16 bits); any other count: the value field as it stands (an offset).
    std::uint32_t TagValue(std::uint16_t tag) const;
    // Count of the first entry with the tag, absent gives 1; reduced to 8 bits for BYTE, ASCII and
    // SBYTE, to 16 bits for SHORT and SSHORT.
    std::uint32_t TagCount(std::uint16_t tag) const;
    // All values of the tag; an absent tag leaves the array unchanged. Values that fit into the entry's
    // four bytes are read from there, others from the offset in the file's byte order.
    void TagValues(std::uint16_t tag, TCardinalArray& values) const;

    // Palette of one-sample pictures: 2 entries for 1 bit, 16 for 4, 256 for 8 or 16; photometric 3
    // reads the colour map at the offset (its high bytes), black entries without one.
    QVector<QRgb> BuildPalette(std::uint32_t colourMapOffset, std::uint8_t photometric, int bitsPerSample);

private:
    const TTiffEntry* Find(std::uint16_t tag) const;
    std::uint16_t Read16(std::size_t offset) const;
    std::uint32_t Read32(std::size_t offset) const;
    void Require(std::uint64_t offset, std::uint64_t length) const;
    void DecodeStrips(int width, int height, int bitsPerSample, int samples);

    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    QByteArray m_keep;
    bool m_bigEndian = false;
    std::uint16_t m_version = 0;
    std::uint32_t m_directoryOffset = 0;
    std::vector<TTiffEntry> m_entries;
    std::uint16_t m_colourMap[3][256] = {};
    TTiffParams m_params;
    QImage m_bitmap;
};

// The picture object of a loaded TIFF: the reader's bitmap (8-bit with palette or 24-bit).
// A failed load raises and keeps the previous picture.
class TTIFFBitmap {
public:
    void LoadFromStream(const QByteArray& bytes);
    void LoadFromFile(const QString& path);
    const QImage& Picture() const { return m_picture; }
    // The picture as the 24-bit document (Format_BGR888); lumivo::EOutOfMemory when there is no memory for it.
    QImage ToBitmap24() const;

private:
    QImage m_picture;
};

// The 24-bit document (Format_BGR888) from TIFF bytes or a TIFF file.
QImage ReadTiff(const QByteArray& bytes);
QImage ReadTiffFile(const QString& path);

} // namespace lumivo::formats
