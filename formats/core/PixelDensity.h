#pragma once

#include <QByteArray>
#include <QString>

namespace lumivo::formats {

// A picture file's scale as files keep it: pixels per centimetre along a row (X) and down a column (Y). Zero:
// the file says nothing about its scale. Densities per inch, and the files that carry no unit, are no scale: a
// camera writes 72 or 300 dots per inch into every picture, which says nothing about the specimen.
struct TPixelDensity {
    double XPerCm = 0;
    double YPerCm = 0;

    bool Known() const;
};

// The JPEG or TIFF file with the density written into it.
// TIFF: XResolution and YResolution in pixels per centimetre, ResolutionUnit 3, set in the entries of the first
// directory (the program's TIFF writer always writes them; a TIFF without them raises lumivo::Error).
// JPEG: the JFIF density in dots per centimetre (units 2), rounded to whole dots as the field holds them; and the
// same in EXIF (XResolution, YResolution, ResolutionUnit 3) when the file has EXIF, or when the density is too
// large for the JFIF field (above 65535 per centimetre, pixels smaller than about 0.15 µm), so that the scale is
// never lost. A density that is not Known gives the file unchanged; a file that is neither, or that the metadata
// library cannot take, raises lumivo::Error.
QByteArray WritePixelDensity(const QByteArray& file, TPixelDensity density);

// The density a JPEG or TIFF file carries: the EXIF or TIFF resolution when its unit is the centimetre, else a
// JPEG's JFIF density in dots per centimetre; nothing for any other file. Reading never throws.
TPixelDensity ReadPixelDensity(const QByteArray& fileBytes);
TPixelDensity ReadPixelDensityFromFile(const QString& path);

} // namespace lumivo::formats
