/*
 * Exercises the TIFF reader in lumivo::formats. Pictures are either built in memory by the test
 * builders (PictureTiff, BuildTiff) or written to temporary files through libtiff, then decoded
 * with TTIFFFile, ReadTiff or ReadTiffFile and compared against expected pixels, palettes or error
 * texts. RgbRows and FromRgbRows supply raw sample rows and the QImage those rows should decode
 * to. ErrorOf turns a failed decode into a string that records which exception type was caught,
 * and PatchEntry rewrites one directory entry of a little-endian file. The lower-level pieces are
 * tested directly: DecodePackBits, TPackBitsReader, the predictor undo functions and the CMYK and
 * Lab conversions. The last tests check the reader against libtiff's RGBA reading and feed it
 * truncated and byte-mutated files.
 */
#include "formats/core/gfx_compression.h"
#include "formats/core/gfx_tiff.h"
#include "tests/formats/TiffBuilder.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace lumivo::formats {
namespace {

using test::PictureTiff;
using test::TEntry;
using test::TPicture;

// Raw 8-bit RGB rows with distinct values everywhere.
QByteArray RgbRows(int width, int height)
{
    // Rows are stored one after another with no padding, so the buffer holds width * height * 3
    // bytes. For example, pixel (2, 1) gets 21, 102 and 241.
    QByteArray raw;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            raw.append(char(10 * x + y));
            raw.append(char(100 + x * y));
            raw.append(char(250 - 7 * y - x));
        }
    return raw;
}

// The expected 24-bit picture from raw 8-bit RGB rows.
QImage FromRgbRows(const QByteArray& raw, int width, int height)
{
    // Format_BGR888 matches the format the reader is asserted to produce for 24-bit output, so the
    // QImage comparisons against Bitmap() compare like with like.
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each pixel starts 3 * (y * width + x) bytes in. For width 5, pixel (2, 1) starts at
            // byte 21.
            const char* p = raw.constData() + 3 * (y * width + x);
            picture.setPixelColor(x, y, QColor(uchar(p[0]), uchar(p[1]), uchar(p[2])));
        }
    return picture;
}

// The reader is returned by value so a test can inspect Bitmap(), Params() and Entries()
// afterwards. Any exception propagates and fails the test.
TTIFFFile Read(const QByteArray& bytes)
{
    TTIFFFile reader(bytes);
    reader.ReadImage();
    return reader;
}

// EGraphicFormat is caught first so its text gets the prefix. Other lumivo::Error texts come back
// bare, as the expected "Stream read error" strings show. "no error" makes a file that wrongly
// decodes show up as a readable mismatch. Exceptions of any other type are not caught here.
std::string ErrorOf(const QByteArray& bytes)
{
    try {
        TTIFFFile reader(bytes);
        reader.ReadImage();
    } catch (const EGraphicFormat& e) {
        return std::string("EGraphicFormat: ") + e.what();
    } catch (const lumivo::Error& e) {
        return e.what();
    }
    return "no error";
}

// For 8-bit grey the stored bytes become palette indexes unchanged. Only the 256-entry palette
// depends on the photometric: entry i is i for photometric 1 and 255 - i for photometric 0.
TEST(TiffReader, GreyPicturesGetTheRampPaletteOfTheirPhotometric)
{
    const QByteArray raw("\x00\x01\x80\xFF\x10\x20", 6);
    // TIFF photometric 1 means black is zero and photometric 0 means white is zero.
    for (std::uint16_t photometric : {1, 0}) {
        SCOPED_TRACE(photometric);
        TPicture p{3, 2};
        p.Samples = 1;
        p.Photometric = photometric;
        const TTIFFFile reader = Read(PictureTiff(p, raw));
        const QImage& bitmap = reader.Bitmap();
        ASSERT_EQ(bitmap.format(), QImage::Format_Indexed8);
        ASSERT_EQ(bitmap.colorCount(), 256);
        for (int i : {0, 1, 128, 255}) {
            // For example, index 1 with photometric 0 is grey 254.
            const int grey = photometric == 1 ? i : 255 - i;
            EXPECT_EQ(bitmap.color(i), qRgb(grey, grey, grey)) << i;
        }
        EXPECT_EQ(bitmap.pixelIndex(0, 0), 0);
        EXPECT_EQ(bitmap.pixelIndex(2, 0), 0x80);
        EXPECT_EQ(bitmap.pixelIndex(2, 1), 0x20);
        // The stored value 0 shows white with photometric 0.
        EXPECT_EQ(ReadTiff(PictureTiff(p, raw)).pixelColor(0, 0), photometric == 1 ? QColor(0, 0, 0) : QColor(255, 255, 255));
    }
}

// With 7 rows at 2 rows per strip there are 4 strips (rows 0-1, 2-3, 4-5 and 6). Each is decoded
// from both byte orders and both strip field types.
TEST(TiffReader, BigEndianTwinsDecodeLikeLittleEndianOnes)
{
    const int w = 5, h = 7;
    const QByteArray raw = RgbRows(w, h);
    const QImage expected = FromRgbRows(raw, w, h);
    // Compression 1 is uncompressed and 32773 is PackBits. Strip types 4 and 3 are the TIFF LONG
    // and SHORT field types for the strip offset and count arrays.
    for (std::uint16_t compression : {1, 32773})
        for (std::uint16_t stripType : {4, 3})
            for (bool big : {false, true}) {
                SCOPED_TRACE(testing::Message() << compression << " " << stripType << " " << big);
                TPicture p{w, h};
                p.RowsPerStrip = 2;
                p.Compression = compression;
                p.StripType = stripType;
                p.BigEndian = big;
                const QByteArray file = PictureTiff(p, raw);
                // "MM" and "II" are the TIFF byte-order marks for big- and little-endian files.
                ASSERT_EQ(file.left(2), big ? "MM" : "II");
                const TTIFFFile reader = Read(file);
                EXPECT_EQ(reader.Params().StripOffsets.size(), 4u);
                EXPECT_EQ(reader.Bitmap(), expected);
            }
}

// Writes a picture with the reference library and reads it back with the reference's RGBA reading.
struct TReferenceCase {
    const char* name;
    // Fields are listed in the order the aggregate initializers below fill them: sample count,
    // bits per sample, photometric, compression, predictor, rows per strip, then the big-endian
    // flag. The name doubles as the temporary file name and the trace label.
    int samples, bits, photometric, compression, predictor, rowsPerStrip;
    bool big;
    // Only separate planes change how WriteWithReference writes the pixel data. The alpha kind is
    // written only for 4-sample RGB.
    int planar = PLANARCONFIG_CONTIG;
    int alpha = EXTRASAMPLE_UNSPECIFIED; // the kind of the fourth sample of RGB
};

// The "b" and "l" mode letters force big- or little-endian byte order. If opening fails, the path
// is still returned after the failed expectation, so the later reads fail visibly rather than
// crash.
QString WriteWithReference(const lumivo::test::TTempHome& home, const TReferenceCase& c, int w, int h)
{
    const QString path = home.file(QStringLiteral("%1.tif").arg(c.name));
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), c.big ? "wb" : "wl");
    EXPECT_NE(tif, nullptr);
    if (!tif)
        return path;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.planar);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
    if (c.predictor == 2)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, 2);
    if (c.samples == 4 && c.photometric == PHOTOMETRIC_RGB) {
        const uint16_t extra[] = {uint16_t(c.alpha)};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    // The high bytes of the three channels are different functions of i (i, 255 - i and 7i mod
    // 256), so a swapped channel or a wrong palette index changes the compared colours. The map is
    // written only for photometric 3.
    std::vector<uint16_t> red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
        red[i] = uint16_t(i * 257);
        green[i] = uint16_t((255 - i) * 256);
        blue[i] = uint16_t((i * 7 % 256) * 256 + 13);
    }
    if (c.photometric == 3)
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    // TIFFScanlineSize gives the bytes of one row; with separate planes that is one row of a
    // single plane. A 23-pixel bilevel row takes 3 bytes.
    const tsize_t rowBytes = TIFFScanlineSize(tif);
    std::vector<uint8_t> row(static_cast<std::size_t>(rowBytes));
    // With separate planes each sample's rows are written as their own plane, selected by the last
    // argument of TIFFWriteScanline.
    const int planes = c.planar == PLANARCONFIG_SEPARATE ? c.samples : 1;
    for (int plane = 0; plane < planes; ++plane)
        for (int y = 0; y < h; ++y) {
            // Byte i of row y in plane p is i * 37 + y * 11 + (i / 5) * 3 + p * 50, modulo 256.
            // For example, i = 5, y = 1, p = 0 gives 199.
            for (tsize_t i = 0; i < rowBytes; ++i)
                row[std::size_t(i)] = uint8_t(i * 37 + y * 11 + (i / 5) * 3 + plane * 50);
            EXPECT_EQ(TIFFWriteScanline(tif, row.data(), uint32_t(y), uint16_t(plane)), 1);
        }
    TIFFClose(tif);
    return path;
}

// Returns all-zero pixels if the file cannot be opened, after recording the failure.
std::vector<uint32_t> ReadWithReference(const QString& path, int w, int h)
{
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    EXPECT_NE(tif, nullptr);
    std::vector<uint32_t> rgba(std::size_t(w * h));
    if (tif) {
        // ORIENTATION_TOPLEFT puts row 0 first, matching the reader's row order. The final 0 asks
        // libtiff to keep going past errors. Each pixel is a packed value read back with TIFFGetR,
        // TIFFGetG and TIFFGetB.
        EXPECT_EQ(TIFFReadRGBAImageOriented(tif, uint32_t(w), uint32_t(h), rgba.data(), ORIENTATION_TOPLEFT, 0), 1);
        TIFFClose(tif);
    }
    return rgba;
}

// The width of 23 leaves bilevel and 4-bit rows ending mid-byte, and rows-per-strip values of 2 to
// 5 leave a short last strip for 11 rows. For example, 3 rows per strip gives 4 strips, the last
// with 2 rows. The 4-sample RGB case uses an unspecified extra sample, which is accepted, whereas
// the alpha kinds are refused in the next test.
TEST(TiffReader, AgreesWithTheReferenceLibrary)
{
    const TReferenceCase cases[] = {
        {"rgb", 3, 8, 2, 1, 1, 3, false},      {"rgb packbits be", 3, 8, 2, 32773, 1, 4, true},
        {"rgb tall strips", 3, 8, 2, 1, 1, 5, false}, {"rgb and unspecified sample", 4, 8, 2, 1, 1, 8, false},
        {"grey", 1, 8, 1, 32773, 1, 2, true},  {"grey white zero", 1, 8, 0, 1, 1, 3, false},
        {"bilevel", 1, 1, 1, 1, 1, 3, false},  {"grey 4 bit", 1, 4, 1, 32773, 1, 3, true},
        {"grey 4 bit white zero", 1, 4, 0, 1, 1, 3, false},
        {"palette", 1, 8, 3, 1, 1, 5, true},   {"rgb 16 bit", 3, 16, 2, 1, 1, 4, true},
        {"one-sample planes", 1, 8, 1, 1, 1, 4, false, PLANARCONFIG_SEPARATE},
    };
    lumivo::test::TTempHome home;
    // The same temporary directory holds every case's file, named after the case.
    const int w = 23, h = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteWithReference(home, c, w, h);
        const std::vector<uint32_t> rgba = ReadWithReference(path, w, h);
        const QImage ours = ReadTiffFile(path);
        ASSERT_EQ(ours.format(), QImage::Format_BGR888);
        ASSERT_EQ(ours.size(), QSize(w, h));
        // 16-bit samples: we keep the high byte, the reference rounds; they differ by at most one.
        const int tolerance = c.bits == 16 ? 1 : 0;
        // worst keeps the largest single-channel difference over all pixels, so each case makes
        // one comparison against its tolerance.
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t ref = rgba[std::size_t(y * w + x)];
                const QColor px = ours.pixelColor(x, y);
                worst = std::max({worst, std::abs(px.red() - int(TIFFGetR(ref))), std::abs(px.green() - int(TIFFGetG(ref))),
                                  std::abs(px.blue() - int(TIFFGetB(ref)))});
            }
        EXPECT_LE(worst, tolerance);
    }
}

// Each file is first read with libtiff so its expectations confirm the file is valid. The reader
// must then refuse the file with the listed text rather than decode it.
TEST(TiffReader, KindsItWouldMisreadAreRefused)
{
    // Valid files that the reference reads, but whose pixels our reader cannot give exactly.
    const struct {
        TReferenceCase file;
        std::string error;
    } cases[] = {
        {{"rgb planes", 3, 8, 2, 1, 1, 4, false, PLANARCONFIG_SEPARATE},
         "EGraphicFormat: TIFF: Unsupported photometric interpretation"},
        {{"rgb planes be", 3, 8, 2, 32773, 1, 11, true, PLANARCONFIG_SEPARATE},
         "EGraphicFormat: TIFF: Unsupported photometric interpretation"},
        {{"grey 16 bit", 1, 16, 1, 1, 1, 4, false}, "EGraphicFormat: TIFF: Unsupported Bits Per Sample"},
        {{"grey 16 bit white zero be", 1, 16, 0, 1, 1, 4, true}, "EGraphicFormat: TIFF: Unsupported Bits Per Sample"},
        {{"grey and alpha 16 bit", 2, 16, 1, 1, 1, 4, false}, "EGraphicFormat: TIFF: Unsupported Bits Per Sample"},
        {{"rgba unassociated", 4, 8, 2, 1, 1, 8, false, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA},
         "EGraphicFormat: TIFF: Unsupported photometric interpretation"},
        {{"rgba associated be", 4, 8, 2, 1, 1, 8, true, PLANARCONFIG_CONTIG, EXTRASAMPLE_ASSOCALPHA},
         "EGraphicFormat: TIFF: Unsupported photometric interpretation"},
    };
    lumivo::test::TTempHome home;
    const int w = 9, h = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.name);
        const QString path = WriteWithReference(home, c.file, w, h);
        // The returned pixels are discarded; only the expectations inside the call matter here.
        ReadWithReference(path, w, h);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(ErrorOf(file.readAll()), c.error);
    }
}

// A PackBits header n from 0 to 127 copies the next n + 1 bytes. A header from -1 to -127 repeats
// the next byte 1 - n times, and -128 does nothing. So 0xFD repeats 4 times, 0x81 repeats 128
// times but is cut to 5, 0x7F asks for 128 literals of which only 2 exist, and a final 0xF0 with
// no byte after it adds nothing.
TEST(PackBits, DecodesRunsAndLiteralsAndCutsAtBothEnds)
{
    const struct {
        const char* name;
        QByteArray source;
        std::size_t targetSize;
        QByteArray expected;
    } cases[] = {
        {"literal", QByteArray("\x02" "abc", 4), 8, "abc"},
        {"repeat", QByteArray("\xFD" "x", 2), 8, "xxxx"},
        {"-128 skipped", QByteArray("\x80\x00" "q", 3), 8, "q"},
        {"run cut at the target", QByteArray("\x81" "z" "\x00" "y", 4), 5, "zzzzz"},
        {"literal cut at the target", QByteArray("\x05" "abcdef", 7), 3, "abc"},
        {"literal cut at the source", QByteArray("\x7F" "ab", 3), 200, "ab"},
        {"repeat header at the source end", QByteArray("\x00" "a" "\xF0", 3), 8, "a"},
        {"mixed", QByteArray("\x01" "ab" "\xFE" "c" "\x00" "d", 7), 16, "abcccd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guard bytes after the target catch any write past its end.
        std::vector<std::uint8_t> target(c.targetSize + 4, 0xEE);
        // The decoder is given only targetSize bytes of room. n is the number of bytes it wrote,
        // and it is compared with the expected output.
        const std::size_t n = DecodePackBits(reinterpret_cast<const std::uint8_t*>(c.source.constData()),
                                             std::size_t(c.source.size()), target.data(), c.targetSize);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(target.data()), qsizetype(n)), c.expected);
        for (std::size_t i = c.targetSize; i < target.size(); ++i)
            EXPECT_EQ(target[i], 0xEE);
    }

    // A run crossing from one row into the next continues there.
    const QByteArray source("\xF9" "r" "\x01" "st", 5);
    // The reader keeps its place between Read calls. 0xF9 asks for 8 copies of 'r', so the first
    // row takes 5 and the second gets the remaining 3 followed by the 2 literals "st". A third
    // call finds the source exhausted and returns 0.
    TPackBitsReader reader(reinterpret_cast<const std::uint8_t*>(source.constData()), std::size_t(source.size()));
    std::uint8_t row[5];
    ASSERT_EQ(reader.Read(row, 5), 5u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(row), 5), "rrrrr");
    ASSERT_EQ(reader.Read(row, 5), 5u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(row), 5), "rrrst");
    EXPECT_EQ(reader.Read(row, 5), 0u);
}

TEST(TiffReader, PackBitsRunPastTheStripStopsAtTheStripEnd)
{
    // Two strips of one row each (2 RGB pixels, 6 bytes); the first strip's run asks for 100 bytes.
    test::TTiffLayout layout;
    // 0x9D is -99, a run of 100 copies of 0x40, so the first strip's row must be cut at its 6
    // bytes and not spill into row 1.
    layout.Strips = {QByteArray("\x9D\x40", 2), test::PackBits(QByteArray("\x01\x02\x03\x04\x05\x06", 6))};
    // The tags are width, length, bits per sample, compression, photometric, samples per pixel and
    // rows per strip, all of type SHORT.
    layout.Entries = {{256, 3, {2}}, {257, 3, {2}}, {258, 3, {8, 8, 8}}, {259, 3, {32773}},
                    {262, 3, {2}}, {277, 3, {3}}, {278, 3, {1}}};
    const QImage bitmap = Read(test::BuildTiff(layout)).Bitmap();
    EXPECT_EQ(bitmap.pixelColor(1, 0), QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(bitmap.pixelColor(0, 1), QColor(1, 2, 3));
    EXPECT_EQ(bitmap.pixelColor(1, 1), QColor(4, 5, 6));
}

TEST(TiffReader, PredictorAddsTheSampleOneSampleLeft)
{
    // Each sample adds the decoded sample one pixel (3 bytes) to its left, modulo 256. The third
    // pixel becomes 250 + 11 = 261 → 5, 250 + 22 → 16 and 250 + 33 → 27.
    std::uint8_t row[] = {10, 20, 30, 1, 2, 3, 250, 250, 250};
    UndoHorizontalPredictor(row, 3, 3);
    EXPECT_EQ(std::vector<int>(row, row + 9), (std::vector<int>{10, 20, 30, 11, 22, 33, 5, 16, 27}));

    std::uint8_t single[] = {7, 8, 9};
    UndoHorizontalPredictor(single, 1, 3);
    EXPECT_EQ(std::vector<int>(single, single + 3), (std::vector<int>{7, 8, 9}));

    // 16-bit samples add as 16-bit numbers, carry included.
    std::uint8_t wide[] = {0xFF, 0x00, 0x01, 0x00}; // little-endian 255, 1
    // false selects little-endian samples, matching the buffer. 255 + 1 = 256 is stored back as
    // bytes 00 01.
    UndoHorizontalPredictor16(wide, 2, 1, false);
    EXPECT_EQ(std::vector<int>(wide, wide + 4), (std::vector<int>{0xFF, 0x00, 0x00, 0x01}));

    // In a file: a 1-pixel-wide RGB picture with the predictor stays as stored.
    TPicture p{1, 2};
    p.Predictor = 2;
    // With one pixel per row there is nothing to the left, so the predictor leaves row 1's stored
    // bytes as they are.
    EXPECT_EQ(Read(PictureTiff(p, QByteArray("\x01\x02\x03\x04\x05\x06", 6))).Bitmap().pixelColor(0, 1), QColor(4, 5, 6));
}

TEST(TiffReader, PixelConversions)
{
    const struct {
        std::uint8_t cmyk[4];
        QColor rgb;
    } cmykCases[] = {
        {{255, 0, 0, 0}, QColor(0, 255, 255)},   // cyan
        {{0, 0, 0, 0}, QColor(255, 255, 255)},   // paper
        {{0, 100, 200, 55}, QColor(200, 100, 0)}, // sums reaching 255 give 0
        {{10, 20, 30, 255}, QColor(0, 0, 0)},
    };
    // Each channel is 255 minus the sum of its ink and K, floored at 0. For {0, 100, 200, 55} that
    // gives 200, 100 and 0.
    for (const auto& c : cmykCases) {
        std::uint8_t bgr[3];
        // The conversions write blue first, so the QColor is built from the bytes in reverse
        // order.
        CmykToRgb(c.cmyk, bgr);
        EXPECT_EQ(QColor(bgr[2], bgr[1], bgr[0]), c.rgb);
    }

    const struct {
        std::uint8_t l;
        std::int8_t a, b;
        QColor rgb;
    } labCases[] = {
        {255, 0, 0, QColor(252, 252, 252)},
        {0, 0, 0, QColor(0, 0, 0)},
        {10, 0, 0, QColor(1, 1, 1)},    // the linear branch below L* 7.9996
        {128, 127, -128, QColor(114, 0, 255)},
    };
    for (const auto& c : labCases) {
        std::uint8_t bgr[3];
        // a and b are signed bytes. An L byte of 255 gives 252 grey rather than 255.
        LabToRgb(c.l, c.a, c.b, bgr);
        EXPECT_EQ(QColor(bgr[2], bgr[1], bgr[0]), c.rgb) << int(c.l);
    }

    // A CMYK file: the cyan pixel comes out cyan.
    TPicture p{2, 1};
    // Photometric 5 with four samples is CMYK. The second pixel has no ink and comes out white.
    p.Samples = 4;
    p.Photometric = 5;
    const QImage cmyk = Read(PictureTiff(p, QByteArray("\xFF\x00\x00\x00\x00\x00\x00\x00", 8))).Bitmap();
    EXPECT_EQ(cmyk.pixelColor(0, 0), QColor(0, 255, 255));
    EXPECT_EQ(cmyk.pixelColor(1, 0), QColor(255, 255, 255));

    // Full-resolution YCbCr is converted; the default 2 x 2 subsampling is refused.
    p = TPicture{1, 1};
    p.Photometric = 6;
    const QByteArray ycc("\x80\x80\x80", 3);
    // Tag 530 is YCbCrSubSampling. {1, 1} means no subsampling and is decoded; leaving it out
    // means the default 2 x 2, which is refused.
    EXPECT_EQ(Read(PictureTiff(p, ycc, {{530, 3, {1, 1}}})).Bitmap().pixelColor(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(ErrorOf(PictureTiff(p, ycc)), "EGraphicFormat: TIFF: Unsupported photometric interpretation");
}

// 65535 × 65535 = 4,294,836,225 pixels, well over 2^29 = 536,870,912.
TEST(TiffReader, APictureOverTwoToTheTwentyNinePixelsIsRefusedBeforeAnyAllocation)
{
    // 65535 x 65535 at 8 bits in a file long enough for the reader's guard relative to the file size.
    TPicture grey{65535, 65535};
    grey.Samples = 1;
    grey.Photometric = 1;
    QByteArray file = PictureTiff(grey, QByteArray(65535, 7));
    // The 34 MiB of padding keeps the size-relative check from firing, so the refusal seen here is
    // "Picture too large". In HostileFilesFailCleanlyOrDecodeWhatIsThere, the same dimensions in a
    // small file give "Illegal image dimensions" instead.
    file.append(QByteArray(34 * 1024 * 1024, 0));
    EXPECT_EQ(ErrorOf(file), "EGraphicFormat: TIFF: Picture too large");
}

TEST(TiffReader, RefusalsCarryTheirTextsInTheirOrder)
{
    const QByteArray rgb = RgbRows(2, 2);
    TPicture p{2, 2};
    // The extra entries change the listed tags. Going by the case names, an entry with type 0 and
    // no values leaves its tag out of the file.
    auto with = [&](std::vector<TEntry> extra, TPicture q) { return PictureTiff(q, rgb, std::move(extra)); };
    TPicture big = p;
    big.BigEndian = true;
    TPicture three = p;
    three.Photometric = 5;
    TPicture four = p;
    four.Samples = 4;
    four.Photometric = 6;
    TPicture lzw = p;
    lzw.Compression = 5;
    TPicture grey12 = p;
    grey12.Samples = 1;
    grey12.Bits = 12;
    TPicture rgb4 = p;
    rgb4.Bits = 4;

    QByteArray version43 = PictureTiff(p, rgb);
    // Byte 2 holds the version number in a little-endian header; TIFF uses 42.
    version43[2] = 43;
    const struct {
        const char* name;
        QByteArray file;
        std::string error;
    } cases[] = {
        {"version 43", version43, "EGraphicFormat: TIFF: Unsupported version"},
        {"zero width", with({{256, 3, {0}}}, p), "EGraphicFormat: TIFF: Illegal image dimensions"},
        {"zero height big-endian", with({{257, 4, {0}}}, big), "EGraphicFormat: TIFF: Illegal image dimensions"},
        {"width 65536", with({{256, 4, {65536}}}, p), "EGraphicFormat: TIFF: Illegal image dimensions"},
        {"12-bit grey", PictureTiff(grey12, QByteArray(6, 0)), "EGraphicFormat: TIFF: Unsupported Bits Per Sample"},
        {"4-bit RGB", PictureTiff(rgb4, QByteArray(6, 0)), "EGraphicFormat: TIFF: Unsupported Bits Per Sample"},
        {"3 samples photometric 5", PictureTiff(three, rgb), "EGraphicFormat: TIFF: Unsupported photometric interpretation"},
        {"4 samples photometric 6", PictureTiff(four, QByteArray(16, 0)), "EGraphicFormat: TIFF: Unsupported photometric interpretation"},
        {"LZW", PictureTiff(lzw, rgb), "EGraphicFormat: TIFF: Unsupported compression scheme"},
        {"no Compression tag", with({{259, 0, {}}}, p), "EGraphicFormat: TIFF: Unsupported compression scheme"},
        {"dimensions before compression", with({{256, 3, {0}}}, lzw), "EGraphicFormat: TIFF: Illegal image dimensions"},
        {"no StripOffsets", with({{273, 0, {}}}, p), "EGraphicFormat: TIFF: No image data"},
    };
    // The "dimensions before compression" case shows that a zero width in an LZW file is reported
    // before the compression is checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf(c.file), c.error);
    }
}

// Overwrites 4 bytes of the little-endian directory entry with the tag: at 4 the count, at 8 the value.
QByteArray PatchEntry(QByteArray file, std::uint16_t tag, int field, std::uint32_t value)
{
    // The header's bytes 4 to 7 hold the directory offset, little-endian. The directory starts
    // with a 2-byte entry count.
    const int dir = int(uchar(file[4]) | uchar(file[5]) << 8 | uchar(file[6]) << 16 | uchar(file[7]) << 24);
    const int entries = uchar(file[dir]) | uchar(file[dir + 1]) << 8;
    for (int i = 0; i < entries; ++i) {
        // Each 12-byte entry is tag (2 bytes), type (2), count (4) and value or offset (4). Only
        // the first entry with the tag is changed; if none has it, a failure is recorded and the
        // file is returned unchanged.
        const int at = dir + 2 + 12 * i;
        if ((uchar(file[at]) | uchar(file[at + 1]) << 8) == tag) {
            const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
            file.replace(at + field, 4, QByteArray(bytes, 4));
            return file;
        }
    }
    ADD_FAILURE() << "no tag " << tag;
    return file;
}

TEST(TiffReader, HostileFilesFailCleanlyOrDecodeWhatIsThere)
{
    const int w = 4, h = 6;
    const QByteArray raw = RgbRows(w, h);
    TPicture p{w, h};
    p.RowsPerStrip = 2;
    const QByteArray good = PictureTiff(p, raw);
    const QImage expected = FromRgbRows(raw, w, h);

    TPicture palette{2, 1};
    palette.Samples = 1;
    palette.Photometric = 3;
    // 768 values give red, green and blue 256 entries each for the 8-bit palette picture.
    const QByteArray withMap = PictureTiff(palette, QByteArray(2, 0), {{320, 3, std::vector<std::uint32_t>(768, 1)}});

    const struct {
        const char* name;
        QByteArray file;
        std::string error;
    } failures[] = {
        {"empty", QByteArray(), "Stream read error"},
        {"header cut", good.left(7), "Stream read error"},
        {"directory past the end", good.left(4) + QByteArray("\xF0\xFF\xFF\xFF", 4) + good.mid(8), "Stream read error"},
        {"entries cut", good.left(good.size() - 20), "Stream read error"},
        {"strip offsets array past the end", PatchEntry(good, 273, 8, 0xFFFFFFF0u), "Stream read error"},
        // 4 x 0x40000001 wraps to 4 in 32 bits: the count must be checked in 64 bits before allocating.
        {"overflowing strip count", PatchEntry(good, 273, 4, 0x40000001u), "Stream read error"},
        {"overflowing byte count", PatchEntry(good, 279, 4, 0xFFFFFFFFu), "Stream read error"},
        {"colour map past the end", PatchEntry(withMap, 320, 8, 0x00FFFF00u), "Stream read error"},
        {"65535 x 65535", PatchEntry(PatchEntry(good, 256, 8, 65535), 257, 8, 65535),
         "EGraphicFormat: TIFF: Illegal image dimensions"},
        {"65535 x 65535 PackBits", PatchEntry(PatchEntry(PatchEntry(good, 256, 8, 65535), 257, 8, 65535), 259, 8, 32773),
         "EGraphicFormat: TIFF: Illegal image dimensions"},
    };
    // Cutting the file to 7 bytes leaves less than the 8-byte header. The patched offsets point
    // far past the end of the file, so every case must end in one of the listed texts.
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(ErrorOf(f.file), f.error);
    }

    // Strips past the end of the file, or cut by it, leave their missing rows black; a row cut
    // short is completed with black.
    std::vector<std::uint32_t> offsets;
    {
        // With 6 rows at 2 per strip there are 3 strips.
        const TTIFFFile reader = Read(good);
        offsets = reader.Params().StripOffsets;
        ASSERT_EQ(offsets.size(), 3u);
    }
    QByteArray cut = good;
    // The last strip now starts 5 bytes before the end of the file: one full pixel, one partial.
    const std::uint32_t tail = std::uint32_t(cut.size() - 5);
    // The value of the StripOffsets entry is where the 3-entry offset array lies in the file,
    // because 12 bytes do not fit in the entry itself. Adding 8 addresses the third strip's
    // offset.
    const std::uint32_t offsetsAt = [&] {
        const TTIFFFile reader = Read(good);
        for (const TTiffEntry& e : reader.Entries())
            if (e.Tag == 273)
                return e.Value;
        return 0u;
    }();
    // The tail offset is copied in host byte order into a little-endian file.
    cut.replace(int(offsetsAt) + 8, 4, QByteArray(reinterpret_cast<const char*>(&tail), 4));
    const QImage partial = Read(cut).Bitmap();
    // Rows 0 to 3 come from the first two strips, which are untouched.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(partial.pixelColor(x, y), expected.pixelColor(x, y)) << x << "," << y;
    const QByteArray last = cut.right(5);
    EXPECT_EQ(partial.pixelColor(0, 4), QColor(uchar(last[0]), uchar(last[1]), uchar(last[2])));
    // Only 2 bytes of the second pixel remain, so its blue is 0.
    EXPECT_EQ(partial.pixelColor(1, 4), QColor(uchar(last[3]), uchar(last[4]), 0));
    EXPECT_EQ(partial.pixelColor(2, 4), QColor(0, 0, 0));
    EXPECT_EQ(partial.pixelColor(3, 5), QColor(0, 0, 0));

    // With a count of 1, the entry's value field holds the single strip's offset itself. Pointing
    // it far past the end yields a black picture rather than an error.
    const QImage gone = Read(PatchEntry(PatchEntry(good, 273, 4, 1), 273, 8, 0x7FFFFFF0u)).Bitmap();
    EXPECT_EQ(gone.pixelColor(0, 0), QColor(0, 0, 0));
}

// For each file, every prefix is tried, and every byte is overwritten with 0x00 or 0xFF or has its
// top or bottom bit flipped. A file of N bytes therefore gives 5N attempts. The attempts must
// produce both pictures and errors, and any other exception or a null bitmap fails the test.
TEST(TiffReader, EveryCutAndByteChangeGivesAPictureOrAnError)
{
    TPicture rgb{5, 4};
    rgb.Compression = 32773;
    rgb.Predictor = 2;
    rgb.RowsPerStrip = 2;
    TPicture palette{7, 3};
    palette.Samples = 1;
    palette.Bits = 4;
    palette.Photometric = 3;
    palette.BigEndian = true;
    palette.StripType = 3;
    // The second file is a 7 × 3 4-bit palette picture: 4 bytes per row and a colour map of 3 × 16
    // entries.
    const QByteArray files[] = {
        PictureTiff(rgb, RgbRows(5, 4)),
        PictureTiff(palette, QByteArray("\x01\x23\x45\x67\x89\xAB\xCD\xEF\x01\x23\x45\x67", 12),
                    {{320, 3, std::vector<std::uint32_t>(48, 0x8000)}}),
    };
    int pictures = 0, errors = 0;
    auto attempt = [&](const QByteArray& bytes) {
        try {
            TTIFFFile reader(bytes);
            reader.ReadImage();
            ASSERT_FALSE(reader.Bitmap().isNull());
            ++pictures;
        } catch (const lumivo::Error&) {
            ++errors;
        }
    };
    for (const QByteArray& file : files) {
        for (qsizetype length = 0; length < file.size(); ++length)
            attempt(file.left(length));
        for (qsizetype at = 0; at < file.size(); ++at)
            for (int change : {0x00, 0xFF, 0x80, 0x01}) {
                QByteArray mutated = file;
                // 0x80 and 0x01 are XOR masks; 0x00 and 0xFF replace the byte outright.
                mutated[at] = char(change == 0x80 || change == 0x01 ? uchar(mutated[at]) ^ change : change);
                attempt(mutated);
            }
    }
    EXPECT_GT(pictures, 0);
    EXPECT_GT(errors, 0);
}

TEST(TiffReader, StripLayoutsOutsideTheUsual)
{
    const int w = 3, h = 4;
    const QByteArray raw = RgbRows(w, h);
    const QImage expected = FromRgbRows(raw, w, h);
    TPicture p{w, h};
    p.RowsPerStrip = 2;
    // Several strips without RowsPerStrip share the rows out evenly.
    EXPECT_EQ(Read(PictureTiff(p, raw, {{278, 0, {}}})).Bitmap(), expected);
    // SHORT offsets and counts of two strips fit into their entries and are read from there.
    p.StripType = 3;
    // Two strips need two SHORT offsets and two SHORT counts, 4 bytes each, which fit in the
    // entries' value fields.
    EXPECT_EQ(Read(PictureTiff(p, raw)).Bitmap(), expected);
    // A RowsPerStrip larger than the picture is cut to the picture.
    p.RowsPerStrip = 0;
    EXPECT_EQ(Read(PictureTiff(p, raw, {{278, 4, {0xFFFFFFFFu}}})).Bitmap(), expected);
}

// Indexes are the stored bit fields read from the most significant bit down. 0xA0 gives 1, 0, 1,
// 0, 0, and 0x1F 0x80 0x23 gives the nibbles 1, 15, 8, 0, 2. The palette size is 2 or 16 entries.
TEST(TiffReader, OneSampleDepthsAndPalettes)
{
    const struct {
        const char* name;
        std::uint16_t bits, photometric;
        bool big;
        QByteArray raw;
        std::vector<int> indexes;
        int colours;
    } cases[] = {
        {"bilevel", 1, 0, false, QByteArray("\xA0\x40", 2), {1, 0, 1, 0, 0}, 2},
        {"4 bit", 4, 1, false, QByteArray("\x1F\x80\x23\x40", 4), {1, 15, 8, 0, 2}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture p{5, 1};
        p.Samples = 1;
        p.Bits = c.bits;
        p.Photometric = c.photometric;
        p.BigEndian = c.big;
        const QByteArray file = PictureTiff(p, c.raw);
        const QImage bitmap = Read(file).Bitmap();
        ASSERT_EQ(bitmap.colorCount(), c.colours);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(bitmap.pixelIndex(x, 0), c.indexes[std::size_t(x)]) << x;
    }

    // 1 bit with photometric 0: entry 0 white, entry 1 black; 4 bits: entry i grey (15 - i) x 17.
    TPicture p{2, 1};
    p.Samples = 1;
    p.Bits = 1;
    p.Photometric = 0;
    const QImage bilevel = Read(PictureTiff(p, QByteArray(1, 0))).Bitmap();
    EXPECT_EQ(bilevel.color(0), qRgb(255, 255, 255));
    EXPECT_EQ(bilevel.color(1), qRgb(0, 0, 0));
    p.Bits = 4;
    // With photometric 0, entry 3 is (15 - 3) × 17 = 204.
    EXPECT_EQ(Read(PictureTiff(p, QByteArray(1, 0))).Bitmap().color(3), qRgb(204, 204, 204));
    // 4-bit grey runs from black to white in sixteen steps: 15 is white with photometric 1, 0 with photometric 0.
    for (std::uint16_t photometric : {1, 0}) {
        SCOPED_TRACE(photometric);
        p.Photometric = photometric;
        // 0xF0 holds nibble 15 for pixel 0 and nibble 0 for pixel 1.
        const QImage ramp = ReadTiff(PictureTiff(p, QByteArray("\xF0", 1)));
        EXPECT_EQ(ramp.pixelColor(0, 0), photometric == 1 ? QColor(255, 255, 255) : QColor(0, 0, 0));
        EXPECT_EQ(ramp.pixelColor(1, 0), photometric == 1 ? QColor(0, 0, 0) : QColor(255, 255, 255));
    }

    // A palette picture takes the high bytes of its colour map; without one its entries are black.
    p = TPicture{2, 1};
    p.Samples = 1;
    p.Photometric = 3;
    // The map holds red at 0 to 255, green at 256 to 511 and blue at 512 to 767. Entry 1's values
    // 0xAB00, 0x12FF and 0x0001 keep only their high bytes: AB, 12 and 00.
    std::vector<std::uint32_t> map(768, 0);
    map[1] = 0xAB00;
    map[256 + 1] = 0x12FF;
    map[512 + 1] = 0x0001;
    for (bool big : {false, true}) {
        p.BigEndian = big;
        const QImage pal = Read(PictureTiff(p, QByteArray("\x01\x00", 2), {{320, 3, map}})).Bitmap();
        EXPECT_EQ(pal.color(1), qRgb(0xAB, 0x12, 0x00));
        EXPECT_EQ(ReadTiff(PictureTiff(p, QByteArray("\x01\x00", 2), {{320, 3, map}})).pixelColor(0, 0), QColor(0xAB, 0x12, 0));
    }
    // Here p is still big-endian from the last loop pass.
    EXPECT_EQ(Read(PictureTiff(p, QByteArray("\x01\x00", 2))).Bitmap().color(1), qRgb(0, 0, 0));
}

} // namespace
} // namespace lumivo::formats
