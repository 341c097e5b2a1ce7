/*
 * Tests EncodeTiff by reading its output back both with the program's ReadTiff and with libtiff.
 * Tests ReadExifBlock and EmbedExif by carrying a camera's EXIF into newly written JPEG and TIFF
 * files. Pattern supplies pictures whose every channel varies with position, and ReadWithLibtiff
 * gives libtiff's view as a Format_BGR888 image. CameraJpeg builds a tagged JPEG, whose EXIF
 * ExifOf and Value then inspect through Exiv2. The EXIF tests check which tags survive, which are
 * rewritten for the new picture's size, and that the pixels stay the same.
 */
#include "formats/core/ExifCopy.h"
#include "formats/core/JPEG_IO.h"
#include "formats/core/JpegCodec.h"
#include "formats/core/TiffWriter.h"
#include "formats/core/gfx_tiff.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <vector>

namespace lumivo::formats {
namespace {

// Distinct values in every channel of every pixel, so a swapped channel or a shifted row shows.
QImage Pattern(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        // Writes bytes straight into each scan line. Values wrap modulo 256 through uchar, so
        // large sizes stay valid.
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x + 0] = uchar(7 * x + 3 * y);
            row[3 * x + 1] = uchar(200 - x + 5 * y);
            row[3 * x + 2] = uchar(11 * y + x * x);
        }
    }
    return picture;
}

// The picture as libtiff reads the file, in Format_BGR888.
QImage ReadWithLibtiff(const QString& path)
{
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    // An open or read failure gives a null image, which cannot equal a test picture.
    if (!tif)
        return {};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    std::vector<std::uint32_t> raster(size_t(width) * height);
    QImage picture;
    // ORIENTATION_TOPLEFT puts row 0 at the top, as QImage stores it. Each raster word packs one
    // pixel, whose channels TIFFGetR, TIFFGetG and TIFFGetB take apart.
    if (TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        picture = QImage(int(width), int(height), QImage::Format_BGR888);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t p = raster[y * width + x];
                picture.setPixelColor(int(x), int(y), QColor(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p))));
            }
    }
    TIFFClose(tif);
    return picture;
}

TEST(TiffWriter, ProgramReaderAndLibtiffReadBackTheSamePixels)
{
    struct Case {
        int Width;
        int Height;
    };
    // 1x1; a width whose rows are not a multiple of four bytes; one strip of many rows; several strips with a
    // short last one; a row wider than a strip.
    const Case cases[] = {{1, 1}, {5, 3}, {64, 64}, {100, 500}, {30000, 2}};
    test::TTempHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height);
        const QImage picture = Pattern(c.Width, c.Height);
        // Each size is checked against the program's own reader and against libtiff, which reads a
        // copy written into the temporary home.
        const QByteArray file = EncodeTiff(picture);
        EXPECT_EQ(ReadTiff(file), picture);
        EXPECT_EQ(ReadWithLibtiff(home.write(QStringLiteral("out.tif"), file)), picture);
    }
}

TEST(TiffWriter, OtherPictureFormatsAreWrittenAsTheirColours)
{
    QImage argb(3, 2, QImage::Format_ARGB32);
    argb.fill(QColor(10, 20, 30));
    // An ARGB32 picture is stored as its colours only, so it reads back equal to its conversion to
    // Format_BGR888.
    EXPECT_EQ(ReadTiff(EncodeTiff(argb)), argb.convertToFormat(QImage::Format_BGR888));
}

// A null QImage makes EncodeTiff throw lumivo::Error.
TEST(TiffWriter, EmptyPictureIsRefused) { EXPECT_THROW(EncodeTiff(QImage()), lumivo::Error); }

// A camera JPEG as the virtual camera would deliver it: turned by its orientation tag, with a thumbnail.
QByteArray CameraJpeg(int orientation = 6)
{
    // Orientation is 6 unless given. Exiv2 writes the tags into the JPEG, and the whole rewritten
    // file is copied out of Exiv2's memory io.
    QByteArray jpeg = CompressPicture(Pattern(40, 30), 90);
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = std::string("Velura");
    exif["Exif.Image.Model"] = std::string("V-500");
    exif["Exif.Image.Orientation"] = std::uint16_t(orientation);
    exif["Exif.Photo.DateTimeOriginal"] = std::string("2026:03:04 10:11:12");
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    exif["Exif.Photo.LensModel"] = std::string("Macro 60");
    exif["Exif.Photo.PixelXDimension"] = std::uint32_t(40);
    exif["Exif.Photo.PixelYDimension"] = std::uint32_t(30);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    QByteArray result(qsizetype(io.size()), '\0');
    io.read(reinterpret_cast<Exiv2::byte*>(result.data()), long(result.size()));
    io.close();
    return result;
}

Exiv2::ExifData ExifOf(const QByteArray& file)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
    image->readMetadata();
    return image->exifData();
}

std::string Value(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    // A missing tag gives the text "(none)", so absence can be expected with EXPECT_EQ.
    return it == exif.end() ? std::string("(none)") : it->toString();
}

TEST(ExifCopy, CameraTagsFollowTheEditedPictureIntoJpegAndTiff)
{
    // The block is read once, then embedded into both a JPEG and a TIFF of a smaller picture.
    const QByteArray block = ReadExifBlock(CameraJpeg());
    ASSERT_FALSE(block.isEmpty());
    const QImage edited = Pattern(7, 5); // e.g. cropped by the user
    struct Case {
        const char* Name;
        QByteArray File;
    };
    const Case targets[] = {{"jpeg", CompressPicture(edited, 95)}, {"tiff", EncodeTiff(edited)}};
    for (const Case& target : targets) {
        SCOPED_TRACE(target.Name);
        // EmbedExif is given the new size, which replaces the 40 by 30 in PixelXDimension and
        // PixelYDimension with 7 and 5. The other camera tags are kept as they were.
        const QByteArray saved = EmbedExif(target.File, block, edited.width(), edited.height());
        const Exiv2::ExifData exif = ExifOf(saved);
        EXPECT_EQ(Value(exif, "Exif.Image.Make"), "Velura");
        EXPECT_EQ(Value(exif, "Exif.Image.Model"), "V-500");
        EXPECT_EQ(Value(exif, "Exif.Photo.DateTimeOriginal"), "2026:03:04 10:11:12");
        EXPECT_EQ(Value(exif, "Exif.Photo.ExposureTime"), "1/125");
        EXPECT_EQ(Value(exif, "Exif.Photo.LensModel"), "Macro 60");
        EXPECT_EQ(Value(exif, "Exif.Image.Orientation"), "6") << "the pixels stay as stored, so the turn stays";
        EXPECT_EQ(Value(exif, "Exif.Photo.PixelXDimension"), "7");
        EXPECT_EQ(Value(exif, "Exif.Photo.PixelYDimension"), "5");
        // The pixels are untouched by the metadata.
        const QImage read = QByteArray(target.Name) == "tiff" ? ReadTiff(saved) : DecodeJpeg(saved);
        const QImage plain = QByteArray(target.Name) == "tiff" ? ReadTiff(target.File) : DecodeJpeg(target.File);
        EXPECT_EQ(read, plain);
    }
}

TEST(ExifCopy, TiffWithTagsStaysReadableByLibtiff)
{
    test::TTempHome home;
    const QImage picture = Pattern(100, 500);
    // upright, so that the reference's reading (which turns by the tag) gives the stored pixels
    const QByteArray saved = EmbedExif(EncodeTiff(picture), ReadExifBlock(CameraJpeg(1)), 100, 500);
    // libtiff must read the 100 by 500 picture unchanged from the tagged file, so the added EXIF
    // must leave the TIFF structure intact.
    EXPECT_EQ(ReadWithLibtiff(home.write(QStringLiteral("tags.tif"), saved)), picture);
}

TEST(ExifCopy, StructureOfTheSourceFileIsNotCarried)
{
    // A TIFF source's width, strips and compression describe that file; a JPEG written from it must not claim them.
    const QByteArray tiffSource = EmbedExif(EncodeTiff(Pattern(40, 30)), ReadExifBlock(CameraJpeg()), 40, 30);
    const QByteArray block = ReadExifBlock(tiffSource);
    const Exiv2::ExifData exif = ExifOf(EmbedExif(CompressPicture(Pattern(4, 3), 90), block, 4, 3));
    EXPECT_EQ(Value(exif, "Exif.Image.Make"), "Velura");
    EXPECT_EQ(Value(exif, "Exif.Image.StripOffsets"), "(none)");
    EXPECT_EQ(Value(exif, "Exif.Image.ImageWidth"), "(none)");
    EXPECT_EQ(Value(exif, "Exif.Image.BitsPerSample"), "(none)");
}

TEST(ExifCopy, NothingToCarryLeavesTheFileAsItIs)
{
    const QByteArray plain = CompressPicture(Pattern(4, 3), 90);
    // A JPEG without EXIF, bytes that are no picture and a missing file all give an empty block.
    // Embedding an empty block returns the file unchanged.
    EXPECT_TRUE(ReadExifBlock(plain).isEmpty());
    EXPECT_TRUE(ReadExifBlock(QByteArray("not a picture")).isEmpty());
    EXPECT_TRUE(ReadExifBlockFromFile(QStringLiteral("/nonexistent/x.jpg")).isEmpty());
    EXPECT_EQ(EmbedExif(plain, QByteArray(), 4, 3), plain);
}

} // namespace
} // namespace lumivo::formats
