/*
 * Checks that WritePixelDensity stores a pixels-per-centimetre scale in TIFF and JPEG files, and
 * that ReadPixelDensity and ReadPixelDensityFromFile find that scale again. TIFF results are read
 * through libtiff's resolution tags. JPEG results are read from the JFIF segment's bytes and
 * through Exiv2's view of the EXIF, and one test hands a TIFF to ImageJ when it is installed.
 * Helpers build the inputs and read results back: Picture, CameraExifBlock, JfifOf, ExifOf,
 * RationalOf and LongOf. Further cases cover files with no centimetre scale, densities too fine
 * for JFIF, and inputs the writer refuses.
 */
#include "formats/core/ExifCopy.h"
#include "formats/core/JPEG_IO.h"
#include "formats/core/JpegCodec.h"
#include "formats/core/PixelDensity.h"
#include "formats/core/TiffWriter.h"
#include "formats/core/gfx_tiff.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <exiv2/exiv2.hpp>

#include <cstdint>

namespace lumivo::formats {
namespace {

// 0.345 µm per pixel.
constexpr double kDensity345 = 10000.0 / 0.345;

// Fills a Format_BGR888 image, 40 by 30 by default, with colours set by column and row. Each call
// with the same size gives an equal image, so tests compare against a fresh call.
QImage Picture(int width = 40, int height = 30)
{
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixelColor(x, y, QColor((x * 9) % 256, (y * 7) % 256, (x + y) % 256));
    return picture;
}

// A file's EXIF as a camera writes it, with the 72 dots per inch every camera puts in.
QByteArray CameraExifBlock()
{
    // Starts from a real JPEG so that Exiv2 has a file to write tags into; ReadExifBlock then cuts
    // the EXIF block out of the rewritten bytes.
    QByteArray jpeg = EncodeJpeg(Picture(), 90);
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), long(jpeg.size()));
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = std::string("Velura");
    // Resolution unit 2 is inches in EXIF, so these three tags say 72 dots per inch, which the
    // writer must replace with a centimetre scale.
    exif["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.ResolutionUnit"] = std::uint16_t(2);
    image->writeMetadata();
    // writeMetadata leaves the result in the image's memory io, so that io is reopened and copied
    // whole into a QByteArray.
    Exiv2::BasicIo& io = image->io();
    io.open();
    QByteArray file(qsizetype(io.size()), '\0');
    io.read(reinterpret_cast<Exiv2::byte*>(file.data()), long(file.size()));
    io.close();
    return ReadExifBlock(file);
}

Exiv2::ExifData ExifOf(const QByteArray& file)
{
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(file.constData()), long(file.size()));
    image->readMetadata();
    return image->exifData();
}

// Returns -1 when the tag is absent, a value no density written here can take, so a missing tag
// fails the equality checks instead of matching zero.
double RationalOf(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? -1.0 : it->toFloat(0);
}

long LongOf(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? -1 : it->toLong(0);
}

// A failed open is only reported through EXPECT_TRUE; the path is still returned, and the caller
// goes on to fail at its own checks.
QString Save(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// The JFIF segment's units and densities, read from the bytes themselves.
struct TJfif {
    int Units = -1;
    int X = -1;
    int Y = -1;
};
// Finds the first "JFIF\0" identifier. Five bytes of identifier and two version bytes come first,
// then the units byte at offset 7 and the big-endian X and Y densities at 8 and 10. All 12 bytes
// must exist, or the all -1 default is returned.
TJfif JfifOf(const QByteArray& jpeg)
{
    const qsizetype at = jpeg.indexOf(QByteArray("JFIF\0", 5));
    if (at < 0 || at + 12 > jpeg.size())
        return {};
    const auto u16 = [&](qsizetype i) { return int(uchar(jpeg[i])) << 8 | int(uchar(jpeg[i + 1])); };
    return {int(uchar(jpeg[at + 7])), u16(at + 8), u16(at + 10)};
}

TEST(PixelDensity, TiffCarriesPixelsPerCentimetreThatLibtiffReads)
{
    QTemporaryDir dir;
    struct Case {
        const char* Name;
        QByteArray Exif;
        TPixelDensity Density;
    };
    // The camera case starts from EXIF that already says 72 per inch. The oblong case uses
    // different X and Y values, so a swapped axis shows.
    const Case cases[] = {
        {"plain.tif", {}, {kDensity345, kDensity345}},
        // The camera's 72 dots per inch must not win over the scale.
        {"camera.tif", CameraExifBlock(), {kDensity345, kDensity345}},
        {"oblong.tif", {}, {20000, 10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The density is written after the EXIF is embedded, so the writer must override the
        // camera's resolution tags inside the same file.
        const QByteArray written = WritePixelDensity(EmbedExif(EncodeTiff(Picture()), c.Exif, 40, 30), c.Density);
        EXPECT_EQ(ReadTiff(written), Picture());
        const QString path = Save(dir, QString::fromLatin1(c.Name), written);

        // libtiff opens by path, so the bytes go to disk first. TIFFGetField returns 1 for a
        // present tag and 0 for an absent one, which is how the ImageDescription check shows no
        // description was added.
        TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
        ASSERT_NE(tif, nullptr);
        float x = 0;
        float y = 0;
        std::uint16_t unit = 0;
        char* description = nullptr;
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x), 1);
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y), 1);
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit), 1);
        EXPECT_EQ(TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description), 0);
        TIFFClose(tif);
        EXPECT_EQ(unit, RESUNIT_CENTIMETER);
        // libtiff reports the resolution as a float, so the tolerance is relative: about 0.03 at
        // 28985.5 per centimetre.
        EXPECT_NEAR(x, c.Density.XPerCm, c.Density.XPerCm * 1e-6);
        EXPECT_NEAR(y, c.Density.YPerCm, c.Density.YPerCm * 1e-6);

        // The program's own reader must give the same density from the saved file, to within a
        // thousandth.
        const TPixelDensity back = ReadPixelDensityFromFile(path);
        EXPECT_NEAR(back.XPerCm, c.Density.XPerCm, 1e-3);
        EXPECT_NEAR(back.YPerCm, c.Density.YPerCm, 1e-3);
    }
}

TEST(PixelDensity, JpegCarriesItInJfifAndInExifWhenTheFileHasExif)
{
    // kDensity345 is about 28985.5 per centimetre. The JFIF field holds a 16-bit integer, so 28986
    // is stored and read back exactly, and units 2 means per centimetre.
    const QByteArray plain = WritePixelDensity(EncodeJpeg(Picture(), 90), {kDensity345, kDensity345});
    const TJfif jfif = JfifOf(plain);
    EXPECT_EQ(jfif.Units, 2);
    EXPECT_EQ(jfif.X, 28986);
    EXPECT_EQ(jfif.Y, 28986);
    // A file without EXIF gets no EXIF block; its scale lives in JFIF alone.
    EXPECT_TRUE(ExifOf(plain).empty());
    // Only metadata changes: the decoded pixels match a fresh encoding of the same picture.
    EXPECT_EQ(DecodeJpeg(plain), DecodeJpeg(EncodeJpeg(Picture(), 90)));
    EXPECT_DOUBLE_EQ(ReadPixelDensity(plain).XPerCm, 28986);
    // A JPEG from elsewhere without the JFIF segment gets one.
    QByteArray bare = EncodeJpeg(Picture(), 90);
    // After the two-byte start marker, a standard JFIF APP0 segment is a marker plus 16 bytes.
    // Once its identifier is confirmed at offset 6, removing 18 bytes at offset 2 drops the whole
    // segment.
    ASSERT_EQ(bare.mid(6, 4), QByteArray("JFIF"));
    bare.remove(2, 18);
    const QByteArray given = WritePixelDensity(bare, {20000, 20000});
    EXPECT_EQ(JfifOf(given).Units, 2);
    EXPECT_EQ(JfifOf(given).X, 20000);
    EXPECT_EQ(DecodeJpeg(given), DecodeJpeg(bare));

    // With camera EXIF present, the density goes to both places: JFIF with units 2, and EXIF with
    // unit 3, which is centimetres. Other camera tags such as Make stay.
    const QByteArray camera =
        WritePixelDensity(EmbedExif(EncodeJpeg(Picture(), 90), CameraExifBlock(), 40, 30), {20000, 10000});
    EXPECT_EQ(JfifOf(camera).Units, 2);
    EXPECT_EQ(JfifOf(camera).X, 20000);
    EXPECT_EQ(JfifOf(camera).Y, 10000);
    const Exiv2::ExifData exif = ExifOf(camera);
    EXPECT_DOUBLE_EQ(RationalOf(exif, "Exif.Image.XResolution"), 20000);
    EXPECT_DOUBLE_EQ(RationalOf(exif, "Exif.Image.YResolution"), 10000);
    EXPECT_EQ(LongOf(exif, "Exif.Image.ResolutionUnit"), 3);
    EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Make"))->toString(), "Velura");
    const TPixelDensity back = ReadPixelDensity(camera);
    EXPECT_DOUBLE_EQ(back.XPerCm, 20000);
    EXPECT_DOUBLE_EQ(back.YPerCm, 10000);
}

TEST(PixelDensity, JpegTooFineForJfifKeepsItsScaleInExif)
{
    // 0.1 µm per pixel: 100000 per centimetre, past the JFIF field's 65535.
    const QByteArray fine = WritePixelDensity(EncodeJpeg(Picture(), 90), {100000, 100000});
    // JFIF units 0 gives an aspect ratio only, and X density 1 claims no physical scale. The EXIF
    // tags carry the 100000 per centimetre, which ReadPixelDensity then returns.
    EXPECT_EQ(JfifOf(fine).Units, 0);
    EXPECT_EQ(JfifOf(fine).X, 1);
    const Exiv2::ExifData exif = ExifOf(fine);
    EXPECT_DOUBLE_EQ(RationalOf(exif, "Exif.Image.XResolution"), 100000);
    EXPECT_EQ(LongOf(exif, "Exif.Image.ResolutionUnit"), 3);
    EXPECT_DOUBLE_EQ(ReadPixelDensity(fine).XPerCm, 100000);
    // Written again at a density JFIF holds, no trace of the old one is left.
    EXPECT_DOUBLE_EQ(ReadPixelDensity(WritePixelDensity(fine, {20000, 20000})).XPerCm, 20000);
}

TEST(PixelDensity, FilesWithoutACentimetreScaleHaveNone)
{
    struct Case {
        const char* Name;
        QByteArray Bytes;
    };
    // Sets units 1 and a density of 1 * 256 + 44 = 300. That is a real density but per inch, so no
    // centimetre scale may be read from it.
    QByteArray inches = EncodeJpeg(Picture(), 90);
    const qsizetype jfif = inches.indexOf(QByteArray("JFIF\0", 5));
    inches[jfif + 7] = 1; // dots per inch
    inches[jfif + 8] = 1;
    inches[jfif + 9] = 44; // 300
    // Keeps only 12 bytes, ending before the units byte at offset 13, so the JFIF identifier is
    // present but its fields are cut off.
    QByteArray cutShort = WritePixelDensity(EncodeJpeg(Picture(), 90), {20000, 20000}).left(12);
    const Case cases[] = {
        {"the TIFF writer's 72 dpi", EncodeTiff(Picture())},
        {"a camera's 72 dpi", EmbedExif(EncodeJpeg(Picture(), 90), CameraExifBlock(), 40, 30)},
        {"a JFIF density per inch", inches},
        {"a JFIF segment cut short", cutShort},
        {"not a picture", QByteArray("II*\0garbage", 11)},
        {"a TIFF's start and nothing else", QByteArray("MM\0*", 4)},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ReadPixelDensity(c.Bytes).Known()) << c.Name;
    // A file that cannot be opened gives an unknown density rather than an exception.
    EXPECT_FALSE(ReadPixelDensityFromFile(QStringLiteral("/nonexistent/picture.tif")).Known());
}

TEST(PixelDensity, WritingRefusesOtherFilesAndLeavesUnscaledOnesAlone)
{
    const QByteArray jpeg = EncodeJpeg(Picture(), 90);
    // An empty TPixelDensity returns the bytes exactly as given; it is not written as zero.
    EXPECT_EQ(WritePixelDensity(jpeg, {}), jpeg);
    // Bytes that are neither JPEG nor TIFF make the writer throw lumivo::Error instead of passing
    // them through.
    EXPECT_THROW(WritePixelDensity(QByteArray("BM not a jpeg"), {20000, 20000}), lumivo::Error);
    // A TIFF from elsewhere without resolution entries.
    QByteArray bare = EncodeTiff(Picture());
    // The writer does not add resolution entries to a TIFF that lacks them; it throws instead.
    bare[8] = 9; // the directory's count: its last three entries are the resolution
    EXPECT_THROW(WritePixelDensity(bare, {20000, 20000}), lumivo::Error);
}

// The microscopist's reader of such files must find the same pixel size. ImageJ runs in batch mode under a
// virtual display; its start script ends with status 1 even when the macro ran, so its printout is what counts.
TEST(PixelDensity, ImageJReadsTheTiffsPixelSize)
{
    // Both programs must be found on PATH; without them the test is skipped, not failed.
    const QString imagej = QStandardPaths::findExecutable(QStringLiteral("imagej"));
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (imagej.isEmpty() || xvfbRun.isEmpty())
        GTEST_SKIP() << "imagej or xvfb-run is not installed (Debian packages imagej and xvfb)";
    QTemporaryDir dir;
    const QString tiff = Save(dir, QStringLiteral("micrometer.tif"),
                              WritePixelDensity(EncodeTiff(Picture(200, 100)), {kDensity345, kDensity345}));
    // The macro opens the file given as its argument and prints the unit, pixel width and pixel
    // height to six decimals behind a PIXEL marker. The regular expression below looks for that
    // marker amid ImageJ's other output.
    const QString macro = Save(dir, QStringLiteral("pixel.ijm"),
                               "open(getArgument());\n"
                               "getPixelSize(unit, pw, ph);\n"
                               "print(\"PIXEL \" + unit + \" \" + d2s(pw, 6) + \" \" + d2s(ph, 6));\n");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path()); // ImageJ keeps its locks and preferences there
    process.setProcessEnvironment(environment);
    // Merged channels let readAll collect what ImageJ printed on either stream.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // xvfb-run -a picks a free display number; imagej -b runs the macro in batch mode with the
    // TIFF path as its argument.
    process.start(xvfbRun, {QStringLiteral("-a"), imagej, QStringLiteral("-b"), macro, tiff});
    // Waits three minutes. On timeout the process is killed and waited for, so no ImageJ is left
    // running.
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        FAIL() << "ImageJ did not finish within three minutes";
    }
    const QString output = QString::fromUtf8(process.readAll());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("PIXEL (\\S+) ([0-9.]+) ([0-9.]+)")).match(output);
    ASSERT_TRUE(match.hasMatch()) << output.toStdString();
    // ImageJ may name the unit either way. 1 / 28985.5 cm is 0.345 µm, checked to within half a
    // thousandth.
    EXPECT_TRUE(match.captured(1) == QStringLiteral("µm") || match.captured(1) == QStringLiteral("micron"))
        << match.captured(1).toStdString();
    EXPECT_NEAR(match.captured(2).toDouble(), 0.345, 0.0005);
    EXPECT_NEAR(match.captured(3).toDouble(), 0.345, 0.0005);
}

} // namespace
} // namespace lumivo::formats
