#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace lumivo::formats {

// A JPEG that cannot be decoded (not a JPEG, corrupt, truncated, too large) or a picture the
// encoder refuses. The text names the cause; no picture is produced.
class EJpegError : public lumivo::Error {
public:
    using lumivo::Error::Error;
};

// The encoder refuses the picture itself (empty, or larger than a JPEG can hold). The quality dialog
// then falls back to the file writer, which gives the same answer with its own error text.
class EInvalidGraphic : public EJpegError {
public:
    using EJpegError::EJpegError;
};

// Decodes a whole JPEG into a picture in QImage::Format_BGR888 (rows padded to 4 bytes).
// Grey pictures come out grey in all three channels; CMYK pictures are converted to RGB.
// A file cut short (its picture data break off where the file ends) or not a JPEG raises EJpegError;
// libjpeg never prints to stderr. A file whose picture data are damaged but which ends with its end
// marker decodes with the missing part filled as libjpeg fills it, and *damaged (when given) is set.
QImage DecodeJpeg(const std::uint8_t* data, std::size_t size, bool* damaged = nullptr);
QImage DecodeJpeg(const QByteArray& bytes, bool* damaged = nullptr);
// Reads the file whole, then decodes it; a file that cannot be read raises EJpegError.
QImage DecodeJpegFile(const QString& path);

// Decodes a JPEG a batch of rows at a time, for work that never needs the whole picture at once. The rows
// are byte for byte those DecodeJpeg gives, and the same pictures are refused with the same texts. The
// bytes must outlive the reader.
class TJpegRowReader {
public:
    TJpegRowReader(const std::uint8_t* data, std::size_t size);
    ~TJpegRowReader();
    TJpegRowReader(const TJpegRowReader&) = delete;
    TJpegRowReader& operator=(const TJpegRowReader&) = delete;

    int Width() const;
    int Height() const;
    // True once a damaged part of the picture data was filled in (see DecodeJpeg).
    bool Damaged() const;
    // Reads up to maxRows next rows of 24-bit pixels into first, rows pitch bytes apart (the padding after
    // each row zeroed); returns how many, 0 after the last row.
    int ReadRows(std::uint8_t* first, std::ptrdiff_t pitch, int maxRows);

private:
    struct TState;
    TState* m_state;
};

// Encodes a picture as a baseline JPEG: libjpeg's default parameters, the given quality (clamped
// to 1..100), colour (YCbCr 4:2:0) from the 24-bit rows. Any other format than Format_BGR888 is
// converted to it first. Raises EInvalidGraphic for an empty picture or one wider or taller than
// 65500 pixels.
QByteArray EncodeJpeg(const QImage& picture, int quality);

// EncodeJpeg a batch of rows at a time, for rows that are made while the file is written; the bytes are those
// EncodeJpeg gives for the same picture. The rows are 24-bit (Format_BGR888's byte order).
class TJpegRowWriter {
public:
    // Raises EInvalidGraphic for an empty picture or one wider or taller than 65500 pixels.
    TJpegRowWriter(int width, int height, int quality);
    ~TJpegRowWriter();
    TJpegRowWriter(const TJpegRowWriter&) = delete;
    TJpegRowWriter& operator=(const TJpegRowWriter&) = delete;

    // The next count rows, rows pitch bytes apart; more rows than the picture has left raise EJpegError.
    void WriteRows(const std::uint8_t* first, std::ptrdiff_t pitch, int count);
    // The whole file once every row is written; raises EJpegError before that.
    QByteArray Finish();

private:
    struct TState;
    [[noreturn]] void Fail();
    TState* m_state = nullptr;
};

// True when the bytes start like a TIFF file ("II" or "MM"); the camera download uses this to pick
// the decoder.
bool LooksLikeTiff(const QByteArray& bytes);

} // namespace lumivo::formats
