#pragma once

#include <QByteArray>

namespace Exiv2 {
class BasicIo;
}

namespace lumivo::formats {

// The whole content of an exiv2 stream (a file exiv2 has just written in memory); an exiv2 error when it cannot
// all be read.
QByteArray ReadAllBytes(Exiv2::BasicIo& io);

} // namespace lumivo::formats
