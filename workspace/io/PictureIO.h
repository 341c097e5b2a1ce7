#pragma once

#include <QByteArray>
#include "imaging/core/Calibration.h"
#include "imaging/core/resample.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace lumivo::workspace {

// Kinds of picture file the program reads, by extension (any letter case).
enum class TPictureKind { Unknown, Jpeg, Tiff, Bmp };
TPictureKind PictureKindOf(const QString& fileName);

// A picture file as the program opens it: the 24-bit document (Format_BGR888) and the file's length in bytes.
// Damaged: the file's picture data are damaged and the decoder filled the missing part (a JPEG whose last
// segment breaks off before its end marker); the picture opens, and the user is told.
// PixelSize: the scale a JPEG or TIFF file carries in pixels per centimetre (formats::ReadPixelDensity), or none.
struct TLoadedPicture {
    QImage Picture;
    qint64 FileSize = 0;
    bool Damaged = false;
    imaging::TPixelSize PixelSize;
};

// Reads a picture file by its extension: ".jpg"/".jpeg" with the JPEG decoder, ".tif"/".tiff" with the
// program's TIFF reader, ".bmp" with the program's bitmap reader; the result is always Format_BGR888. An extension
// without a reader, a file that cannot be read, or one that its reader refuses raises lumivo::Error (the
// decoders' own error types and texts come through unchanged).
TLoadedPicture LoadPictureFile(const QString& path);

// A JPEG file resampled to size with filter straight from its rows, as LoadPictureFile followed by
// ResampleBitmap gives it byte for byte, but without ever holding the decoded file whole and with the decoding
// overlapping the resampling. Errors as LoadPictureFile's.
QImage LoadJpegResized(const QString& path, QSize size, const imaging::TResampleFilter& filter);

// LoadJpegResized's picture as a JPEG file of the given quality, each row encoded as soon as it is made, so
// that resampling and encoding both overlap the decoding: the bytes EncodeJpeg gives for that picture. The
// source's EXIF block (ReadExifBlock) comes back in exifBlock. Errors as LoadJpegResized's and EncodeJpeg's.
QByteArray LoadJpegResizedAsJpeg(const QString& path, QSize size, const imaging::TResampleFilter& filter,
                                 int quality, QByteArray& exifBlock);

// Writes the picture uncompressed at 24 bits per pixel as ".bmp" or ".ppm" (binary), whole or not at all.
// Another extension raises lumivo::Error.
void WriteUncompressedPicture(const QImage& picture, const QString& path);

} // namespace lumivo::workspace
