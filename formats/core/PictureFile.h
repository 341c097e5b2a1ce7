#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace lumivo::formats {

// A downloaded picture file in memory: bytes starting with "II" or "MM" through the TIFF reader,
// anything else through the JPEG decoder. Returns the 24-bit document or raises.
QImage DecodePictureBytes(const QByteArray& bytes);

} // namespace lumivo::formats
