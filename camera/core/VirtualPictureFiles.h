#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

namespace lumivo::camera {

// JPEG bytes of a Format_BGR888 picture at a quality of 10..100, baseline, libjpeg defaults otherwise.
QByteArray EncodeCameraJpeg(const QImage& picture, int quality);

// An uncompressed baseline RGB TIFF (little endian, 8 bits per sample, chunky, one strip per 64 rows).
QByteArray EncodeCameraTiff(const QImage& picture);

// What the camera records about a picture.
struct TPictureExif {
    QString Model;          // "K-120" and so on; the make is always "Velura"
    QDateTime Taken;
    int Iso = 100;
    int ExposureBiasTenths = 0;
    int Flash = 0;          // the EXIF flash value (bit 0 fired, bits 3-4 mode, bit 6 red-eye)
    bool ManualWhiteBalance = false;
    int FocalLengthTenthsMm = 71;
    int ExposureMicroseconds = 16667;
    int FNumberTenths = 56;
};

// Writes the EXIF block into JPEG or TIFF bytes with exiv2; raises lumivo::Error when that fails.
QByteArray WriteCameraExif(const QByteArray& file, const TPictureExif& exif);

} // namespace lumivo::camera
