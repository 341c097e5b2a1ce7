#pragma once

// EXIF orientation for the tests: a picture file given a tag, the tag read back, and the pixels as a viewer
// shows them once it has applied the tag.

#include <QByteArray>
#include <QImage>
#include <QTransform>

#include <exiv2/exiv2.hpp>

#include <cstdint>

namespace lumivo::test {

// The JPEG or TIFF file with its Orientation tag set to value.
inline QByteArray WithOrientation(const QByteArray& file, int value)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = std::string("Velura");
    exif["Exif.Image.Orientation"] = std::uint16_t(value);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    QByteArray result(qsizetype(io.size()), '\0');
    io.read(reinterpret_cast<Exiv2::byte*>(result.data()), long(result.size()));
    io.close();
    return result;
}

// The file's Orientation tag; 0 when it has none.
inline int OrientationOf(const QByteArray& file)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    return it == exif.end() ? 0 : int(it->toLong());
}

// The stored pixels turned as a viewer turns them for the tag (1 or none: as stored).
inline QImage AsViewed(const QImage& stored, int orientation)
{
    switch (orientation) {
    case 2:
        return stored.mirrored(true, false);
    case 3:
        return stored.mirrored(true, true);
    case 4:
        return stored.mirrored(false, true);
    case 5: // transposed: the stored row y is the shown column y
        return stored.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return stored.transformed(QTransform().rotate(90));
    case 7: // transversed
        return stored.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8:
        return stored.transformed(QTransform().rotate(270));
    default:
        return stored;
    }
}

} // namespace lumivo::test
