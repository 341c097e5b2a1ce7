/*
 * Turns a picture into the bytes of a camera file. EncodeCameraJpeg compresses through libjpeg
 * into memory, EncodeCameraTiff lays out an uncompressed little-endian TIFF by hand, and
 * WriteCameraExif opens either result with exiv2, sets the EXIF fields and reads the rewritten
 * file back. Both encoders first convert the input to Format_BGR888, so any QImage format is
 * accepted. Failures of libjpeg and of exiv2 surface as lumivo::Error; for libjpeg this happens by
 * jumping from the error handler back into the encoder.
 */
#include "camera/core/VirtualPictureFiles.h"

#include "platform/core/Error.h"

#include <QtEndian>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <vector>

namespace lumivo::camera {
namespace {

// base must stay the first member, so that the err pointer libjpeg hands back can be cast to the
// whole struct to reach the jump target.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a longjmp back to the setjmp
// in EncodeCameraJpeg.
void OnJpegError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

} // namespace

QByteArray EncodeCameraJpeg(const QImage& picture, int quality)
{
    const QImage source = picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
    jpeg_compress_struct info{};
    JpegErrorManager error{};
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // setjmp returns nonzero only when OnJpegError jumps here; the compressor and any buffer
    // jpeg_mem_dest allocated are then released before the throw.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw lumivo::Error("Error writing JPEG");
    }
    jpeg_create_compress(&info);
    // libjpeg allocates and grows the output itself and reports the pointer and length through
    // buffer and size; both are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(source.width());
    info.image_height = static_cast<JDIMENSION>(source.height());
    info.input_components = 3;
    // JCS_EXT_BGR, a libjpeg-turbo extension, lets the BGR888 rows be read as they are, without
    // swapping channels.
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    // A quality of 5 encodes as 10 and 150 as 100; TRUE forces baseline-compatible quantisation
    // tables.
    jpeg_set_quality(&info, std::clamp(quality, 10, 100), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes non-const rows, hence the const_cast on QImage's read-only scan line.
        JSAMPROW row = const_cast<JSAMPROW>(source.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Copies the malloc'ed buffer so that it can be freed right after.
    QByteArray result(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return result;
}

namespace {

// One 12-byte directory entry: type 3 is SHORT, 4 is LONG and 5 is RATIONAL; Value holds the value
// itself or, when the values exceed four bytes, their file offset.
struct TiffEntry {
    quint16 Tag;
    quint16 Type;
    quint32 Count;
    quint32 Value;
};

// Little endian, matching the "II" byte order written in the header.
void Put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

QByteArray EncodeCameraTiff(const QImage& picture)
{
    const QImage source = picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
    const quint32 width = static_cast<quint32>(source.width());
    const quint32 height = static_cast<quint32>(source.height());
    const quint32 rowsPerStrip = 64;
    // Rounds up: 150 rows give (150 + 63) / 64 = 3 strips of 64, 64 and 22 rows.
    const quint32 strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    const quint32 rowBytes = width * 3;

    // Header, then the pixel strips, then the tables the directory points at, then the directory.
    QByteArray out;
    out.reserve(static_cast<qsizetype>(8 + rowBytes * height + strips * 8 + 256));
    out.append("II", 2);
    Put16(out, 42);
    Put32(out, 0); // directory offset, patched below
    std::vector<quint32> offsets, counts;
    for (quint32 s = 0; s < strips; ++s) {
        offsets.push_back(static_cast<quint32>(out.size()));
        const quint32 first = s * rowsPerStrip, last = std::min(height, first + rowsPerStrip);
        for (quint32 y = first; y < last; ++y) {
            const uchar* line = source.constScanLine(static_cast<int>(y));
            const qsizetype start = out.size();
            out.append(reinterpret_cast<const char*>(line), static_cast<qsizetype>(rowBytes));
            char* rgb = out.data() + start;
            // The row arrives in BGR order and is swapped in place to the RGB order that
            // photometric value 2 declares.
            for (quint32 x = 0; x < width; ++x)
                std::swap(rgb[x * 3], rgb[x * 3 + 2]);
        }
        counts.push_back((last - first) * rowBytes);
    }
    // TIFF values referenced by offset start on a word boundary, so an odd length gets one pad
    // byte.
    if (out.size() % 2)
        out.append('\0');
    const quint32 bitsOffset = static_cast<quint32>(out.size());
    // Three SHORT bits-per-sample values do not fit in an entry, so they are stored here and tag
    // 258 points at them.
    Put16(out, 8);
    Put16(out, 8);
    Put16(out, 8);
    quint32 offsetsOffset = 0, countsOffset = 0;
    // With one strip, the single offset and count fit in the entry itself; 40 rows give one strip
    // and tag 273 holds offsets[0] = 8, just past the header.
    if (strips > 1) {
        offsetsOffset = static_cast<quint32>(out.size());
        for (quint32 v : offsets)
            Put32(out, v);
        countsOffset = static_cast<quint32>(out.size());
        for (quint32 v : counts)
            Put32(out, v);
    }
    // One 72/1 rational that both XResolution and YResolution point at.
    const quint32 resolutionOffset = static_cast<quint32>(out.size());
    Put32(out, 72);
    Put32(out, 1);

    // The entries are listed in ascending tag order, as a TIFF directory requires.
    const std::vector<TiffEntry> entries = {
        {256, 4, 1, width},
        {257, 4, 1, height},
        {258, 3, 3, bitsOffset},
        {259, 3, 1, 1},                 // no compression
        {262, 3, 1, 2},                 // RGB
        {273, 4, strips, strips > 1 ? offsetsOffset : offsets[0]},
        {277, 3, 1, 3},
        {278, 4, 1, rowsPerStrip},
        {279, 4, strips, strips > 1 ? countsOffset : counts[0]},
        {282, 5, 1, resolutionOffset},
        {283, 5, 1, resolutionOffset},
        {284, 3, 1, 1},                 // chunky
        {296, 3, 1, 2},                 // inches
    };
    // The directory comes last, so its offset is known only once every block it points at is
    // written.
    const quint32 directory = static_cast<quint32>(out.size());
    Put16(out, static_cast<quint16>(entries.size()));
    for (const TiffEntry& e : entries) {
        Put16(out, e.Tag);
        Put16(out, e.Type);
        Put32(out, e.Count);
        // A single SHORT sits left-justified in the four-byte value field: two bytes of value,
        // then two zero bytes.
        if (e.Type == 3 && e.Count == 1) {
            Put16(out, static_cast<quint16>(e.Value));
            Put16(out, 0);
        } else {
            Put32(out, e.Value);
        }
    }
    // A next-directory offset of zero makes this the only directory.
    Put32(out, 0);
    // Fills the placeholder at byte 4 of the header.
    qToLittleEndian(directory, out.data() + 4);
    return out;
}

QByteArray WriteCameraExif(const QByteArray& file, const TPictureExif& exif)
{
    try {
        // exiv2 detects from the bytes whether they are JPEG or TIFF; readMetadata keeps what is
        // already there.
        auto image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), static_cast<long>(file.size()));
        image->readMetadata();
        Exiv2::ExifData& data = image->exifData();
        // EXIF's colon-separated date form, written to both DateTime and DateTimeOriginal.
        const QByteArray stamp = exif.Taken.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1();
        data["Exif.Image.Make"] = std::string("Velura");
        data["Exif.Image.Model"] = exif.Model.toStdString();
        data["Exif.Image.DateTime"] = stamp.toStdString();
        data["Exif.Photo.DateTimeOriginal"] = stamp.toStdString();
        data["Exif.Photo.ISOSpeedRatings"] = static_cast<uint16_t>(exif.Iso);
        // Signed rational: a bias of -7 tenths becomes -7/10 = -0.7 EV.
        data["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(exif.ExposureBiasTenths, 10);
        data["Exif.Photo.Flash"] = static_cast<uint16_t>(exif.Flash);
        data["Exif.Photo.WhiteBalance"] = static_cast<uint16_t>(exif.ManualWhiteBalance ? 1 : 0);
        // 71 tenths becomes 71/10 = 7.1 mm.
        data["Exif.Photo.FocalLength"] = Exiv2::URational(static_cast<uint32_t>(exif.FocalLengthTenthsMm), 10);
        // Flooring at 1 keeps a zero or negative input from wrapping or giving a zero rational;
        // 16667 µs becomes 16667/1000000 s, about 1/60 s.
        data["Exif.Photo.ExposureTime"] = Exiv2::URational(static_cast<uint32_t>(std::max(exif.ExposureMicroseconds, 1)), 1000000);
        data["Exif.Photo.FNumber"] = Exiv2::URational(static_cast<uint32_t>(std::max(exif.FNumberTenths, 1)), 10);
        image->writeMetadata();
        // writeMetadata rewrites the in-memory io; reopening it and reading from offset 0 copies
        // out the whole new file.
        Exiv2::BasicIo& io = image->io();
        io.open();
        QByteArray result(static_cast<qsizetype>(io.size()), '\0');
        io.seek(0, Exiv2::BasicIo::beg);
        io.read(reinterpret_cast<Exiv2::byte*>(result.data()), static_cast<long>(result.size()));
        io.close();
        return result;
    } catch (const Exiv2::AnyError& e) {
        throw lumivo::Error(QStringLiteral("Error writing EXIF: %1").arg(QString::fromStdString(e.what())));
    }
}

} // namespace lumivo::camera
