#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace lumivo::formats {

// Reads a picture file by its extension, in any letter case: ".jpg" and ".jpeg" with the JPEG
// decoder, ".tif" and ".tiff" with the TIFF reader, ".bmp" with Qt's bitmap reader. Returns the
// 24-bit document (Format_BGR888). An extension without a reader raises lumivo::Error
// "Unknown picture file extension (.png)"; a file its reader refuses raises that reader's error.
QImage LoadPictureFile(const QString& path);

// A downloaded picture file in memory: bytes starting with "II" or "MM" through the TIFF reader,
// anything else through the JPEG decoder. Returns the 24-bit document or raises.
QImage DecodePictureBytes(const QByteArray& bytes);

} // namespace lumivo::formats
