#pragma once

#include <QByteArray>
#include <QImage>

namespace lumivo::formats {

// A baseline TIFF of the picture: 8-bit RGB, uncompressed (the form the program's own reader and every
// other TIFF reader take), little-endian, rows in strips of about 64 KiB, 72 dpi. Any picture format is
// converted to 24 bits first. An empty picture, or one whose file would pass the format's 4 GiB limit,
// raises lumivo::Error.
QByteArray EncodeTiff(const QImage& picture);

} // namespace lumivo::formats
