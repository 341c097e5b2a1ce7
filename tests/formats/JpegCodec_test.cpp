#include "formats/core/JPEG_IO.h"
#include "formats/core/JpegCodec.h"
#include "formats/core/PictureBuffer.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace lumivo::formats {
namespace {

// A smooth picture with some detail: JPEG keeps it within a few levels.
QImage TestPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x + 0] = uchar(40 + 3 * x);
            row[3 * x + 1] = uchar(200 - 2 * y);
            row[3 * x + 2] = uchar(90 + x + y);
        }
    }
    return picture;
}

int MaxDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 3; ++x)
            worst = std::max(worst, std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])));
    return worst;
}

// Reference encoding straight through the library from RGB rows, as the command-line encoder does it.
QByteArray ReferenceEncode(const QImage& picture, int quality, J_COLOR_SPACE space = JCS_RGB, int components = 3,
                           const std::vector<std::uint8_t>* raw = nullptr)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(picture.width());
    cinfo.image_height = JDIMENSION(picture.height());
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::vector<std::uint8_t> row(std::size_t(picture.width()) * std::size_t(components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        if (raw)
            std::copy_n(raw->data() + std::size_t(y) * row.size(), row.size(), row.data());
        else
            std::copy_n(rgb.constScanLine(y), row.size(), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

TEST(JpegCodec, EncodesExactlyLikeTheLibraryDefaultsWithBaselineForced)
{
    // Width 5 gives rows of 15 bytes padded to 16: the padding must not leak into the picture.
    for (const auto& [width, quality] : std::vector<std::pair<int, int>>{{5, 95}, {64, 10}, {33, 100}, {17, 50}}) {
        SCOPED_TRACE(width);
        const QImage picture = TestPicture(width, 21);
        const QByteArray ours = EncodeJpeg(picture, quality);
        EXPECT_EQ(ours, ReferenceEncode(picture, quality));
        // Baseline: a SOF0 marker, no progressive SOF2.
        EXPECT_TRUE(ours.contains(QByteArray("\xFF\xC0", 2)));
        EXPECT_FALSE(ours.contains(QByteArray("\xFF\xC2", 2)));
    }
}

TEST(JpegCodec, TheRowWriterGivesTheWholeEncodersBytesHoweverTheRowsCome)
{
    const QImage picture = TestPicture(37, 45);
    const QByteArray whole = EncodeJpeg(picture, 88);
    for (int batch : {1, 7, 16, 45}) {
        SCOPED_TRACE(batch);
        TJpegRowWriter writer(37, 45, 88);
        for (int y = 0; y < 45; y += batch)
            writer.WriteRows(picture.constScanLine(y), picture.bytesPerLine(), std::min(batch, 45 - y));
        EXPECT_EQ(writer.Finish(), whole);
    }
    // rows missing, rows too many, sizes the format cannot hold
    TJpegRowWriter writer(37, 45, 88);
    writer.WriteRows(picture.constBits(), picture.bytesPerLine(), 44);
    EXPECT_THROW(writer.Finish(), EJpegError);
    EXPECT_THROW(writer.WriteRows(picture.constBits(), picture.bytesPerLine(), 2), EJpegError);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 5}, {5, 0}, {65501, 2}})
        EXPECT_THROW(TJpegRowWriter(w, h, 90), EInvalidGraphic);
}

TEST(JpegCodec, RoundTripKeepsThePictureAndSizeGrowsWithQuality)
{
    const QImage picture = TestPicture(40, 30);
    const QImage back = DecodeJpeg(EncodeJpeg(picture, 100));
    ASSERT_EQ(back.format(), QImage::Format_BGR888);
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_LE(MaxDifference(picture, back), 4);
    EXPECT_LT(EncodeJpeg(picture, 10).size(), EncodeJpeg(picture, 100).size());

    // Other formats are encoded from their 24-bit conversion.
    EXPECT_EQ(EncodeJpeg(picture.convertToFormat(QImage::Format_RGB32), 80), EncodeJpeg(picture, 80));
}

TEST(JpegCodec, DecodesGreyAndAdobeCmykPictures)
{
    QImage grey(9, 4, QImage::Format_Grayscale8);
    grey.fill(77);
    const QImage fromGrey = DecodeJpeg(ReferenceEncode(grey, 95, JCS_GRAYSCALE, 1, nullptr));
    ASSERT_EQ(fromGrey.size(), grey.size());
    for (int x = 0; x < 3 * 9; ++x)
        EXPECT_NEAR(fromGrey.constScanLine(2)[x], 77, 1);

    // The library writes CMYK with the Adobe marker, whose values are stored inverted: full cyan ink
    // alone is (0, 255, 255, 255) and must come out as cyan.
    const std::vector<std::uint8_t> cyan(8 * 8 * 4, 255);
    std::vector<std::uint8_t> raw(cyan);
    for (std::size_t i = 0; i < raw.size(); i += 4)
        raw[i] = 0;
    const QImage fromCmyk = DecodeJpeg(ReferenceEncode(QImage(8, 8, QImage::Format_BGR888), 100, JCS_CMYK, 4, &raw));
    const uchar* px = fromCmyk.constScanLine(4) + 3 * 4;
    EXPECT_GE(px[0], 250); // blue
    EXPECT_GE(px[1], 250); // green
    EXPECT_LE(px[2], 5);   // red
}

TEST(JpegCodec, BrokenInputRaisesAClearErrorAndNoPicture)
{
    const QByteArray good = EncodeJpeg(TestPicture(64, 64), 90);
    // A frame header declaring 65000 x 65000 pixels: refused before anything is allocated.
    QByteArray huge = good;
    const qsizetype sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    huge.replace(sof + 5, 4, QByteArray("\xFD\xE8\xFD\xE8", 4));
    EXPECT_THROW(
        {
            try {
                DecodeJpeg(huge);
            } catch (const EJpegError& e) {
                EXPECT_EQ(e.text(), "JPEG: Picture too large");
                throw;
            }
        },
        EJpegError);

    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not a JPEG", QByteArray("GIF89a and more")},
        {"header only", good.left(20)},
        {"truncated", good.left(good.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QImage picture = DecodeJpeg(c.bytes);
            ADD_FAILURE() << "decoded " << picture.width() << "x" << picture.height();
        } catch (const EJpegError& e) {
            EXPECT_TRUE(e.text().startsWith("JPEG: ")) << e.what();
            EXPECT_GT(e.text().size(), 7);
        }
    }
    EXPECT_THROW(DecodeJpegFile(QStringLiteral("/nonexistent/x.jpg")), EJpegError);
    EXPECT_THROW(EncodeJpeg(QImage(), 95), EInvalidGraphic);
}

TEST(JpegCodec, EveryCutBeforeTheEndMarkerIsRefused)
{
    // Any prefix that loses picture data fails; a file that lacks only its end marker still gives the
    // whole picture.
    const QImage picture = TestPicture(24, 20);
    const QByteArray baseline = EncodeJpeg(picture, 90);
    for (qsizetype length = 0; length < baseline.size() - 2; ++length)
        EXPECT_THROW(DecodeJpeg(baseline.left(length)), EJpegError) << length;
    EXPECT_EQ(DecodeJpeg(baseline.left(baseline.size() - 2)), DecodeJpeg(baseline));
}

TEST(JpegCodec, ADamagedSegmentOrStrayBytesBeforeAMarkerStillOpen)
{
    // A picture with a restart marker after every row of blocks, as cameras write them.
    test::TTempHome home;
    const QImage picture = TestPicture(64, 64);
    ASSERT_TRUE(picture.save(home.file("in.ppm"), "PPM"));
    QProcess cjpeg;
    cjpeg.start("cjpeg", {"-quality", "90", "-restart", "1", "-outfile", home.file("rst.jpg"), home.file("in.ppm")});
    if (!cjpeg.waitForFinished(30000) || cjpeg.exitCode() != 0)
        GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not available";
    const QByteArray good = home.read("rst.jpg");
    const qsizetype sos = good.indexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype rst1 = good.indexOf(QByteArray("\xFF\xD1", 2), sos);
    ASSERT_GT(rst1, sos);

    // The second segment loses its last bytes: the scan meets the next restart marker early.
    QByteArray damaged = good;
    damaged.remove(rst1 - 6, 6);
    // Stray bytes between the last segment and the end marker.
    QByteArray stray = good;
    stray.insert(stray.size() - 2, QByteArray("\x12\x34\x56", 3));
    for (const QByteArray& bytes : {damaged, stray}) {
        const QImage decoded = DecodeJpeg(bytes);
        ASSERT_EQ(decoded.size(), picture.size());
        // everything but the damaged row of blocks (rows 16 to 31, restart segment 1) and the rows that share
        // its smoothed colour is the picture
        const QImage whole = DecodeJpeg(good);
        for (int y = 0; y < 64; ++y) {
            if (y >= 8 && y < 40)
                continue;
            ASSERT_EQ(std::memcmp(decoded.constScanLine(y), whole.constScanLine(y), 64 * 3), 0) << "row " << y;
        }
    }
    // A cut inside the scan stays refused, restart markers or not.
    EXPECT_THROW(DecodeJpeg(good.left(rst1 + 40)), EJpegError);
}

// The picture as djpeg (libjpeg-turbo-progs) decodes the file, or a null picture when djpeg is not there.
QImage DecodedByDjpeg(const test::TTempHome& home, const QByteArray& bytes)
{
    const QString in = home.write(QStringLiteral("djpeg-in.jpg"), bytes);
    const QString out = home.file(QStringLiteral("djpeg-out.ppm"));
    QFile::remove(out);
    QProcess djpeg;
    djpeg.start("djpeg", {"-ppm", "-outfile", out, in});
    // djpeg ends with 2 when the file gave warnings, as a damaged one does
    if (!djpeg.waitForFinished(30000) || djpeg.exitStatus() != QProcess::NormalExit ||
        (djpeg.exitCode() != 0 && djpeg.exitCode() != 2))
        return {};
    return QImage(out, "PPM").convertToFormat(QImage::Format_BGR888);
}

TEST(JpegCodec, ADamagedLastSegmentBeforeTheEndMarkerOpensAsDjpegShowsIt)
{
    // The file keeps its end marker but its last picture data are lost, so the scan meets the end marker early:
    // the picture opens with the missing rows as the library fills them, and the decoder says it is damaged.
    // Without the end marker the same bytes are a file cut short, refused as before.
    test::TTempHome home;
    const QByteArray good = EncodeJpeg(TestPicture(64, 48), 90);
    ASSERT_TRUE(good.endsWith(QByteArray("\xFF\xD9", 2)));
    const qsizetype scanEnd = good.size() - 2;
    struct Case {
        const char* name;
        qsizetype lost; // bytes of picture data lost before the end marker
    };
    for (const Case& c : {Case{"last blocks", 40}, Case{"half the scan", (scanEnd - good.indexOf("\xFF\xDA")) / 2}}) {
        SCOPED_TRACE(c.name);
        const QByteArray damaged = good.left(scanEnd - c.lost) + good.right(2);
        bool isDamaged = false;
        const QImage decoded = DecodeJpeg(damaged, &isDamaged);
        EXPECT_TRUE(isDamaged);
        ASSERT_EQ(decoded.size(), QSize(64, 48));
        EXPECT_GT(MaxDifference(decoded, DecodeJpeg(good)), 20) << "the lost rows are not the picture's";

        TJpegRowReader reader(reinterpret_cast<const std::uint8_t*>(damaged.constData()), std::size_t(damaged.size()));
        QImage rows(64, 48, QImage::Format_BGR888);
        for (int y = 0; y < 48;)
            y += reader.ReadRows(rows.scanLine(y), rows.bytesPerLine(), 48 - y);
        EXPECT_EQ(rows, decoded) << "the row reader opens it alike";
        EXPECT_TRUE(reader.Damaged());

        const QByteArray cut = damaged.left(damaged.size() - 2);
        try {
            DecodeJpeg(cut);
            ADD_FAILURE() << "a file cut short was opened";
        } catch (const EJpegError& e) {
            EXPECT_EQ(e.text(), "JPEG: Corrupt JPEG data: premature end of data segment");
        }

        const QImage reference = DecodedByDjpeg(home, damaged);
        if (reference.isNull())
            GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not available";
        EXPECT_EQ(decoded, reference);
    }
    bool isDamaged = true;
    DecodeJpeg(good, &isDamaged);
    EXPECT_FALSE(isDamaged);
}

TEST(JpegCodec, TiffDetectionLooksAtTheFirstTwoBytes)
{
    EXPECT_TRUE(LooksLikeTiff("II*\0"));
    EXPECT_TRUE(LooksLikeTiff("MM"));
    EXPECT_FALSE(LooksLikeTiff("\xFF\xD8"));
    EXPECT_FALSE(LooksLikeTiff("I"));
    EXPECT_FALSE(LooksLikeTiff("IM"));
}

TEST(JpegFile, WriteJpegFileWritesGreyAndColourAndRefusesOtherFormats)
{
    test::TTempHome home;
    const QImage picture = TestPicture(5, 7);
    ASSERT_TRUE(WriteJpegFile(picture, home.file("a.jpg"), 95));
    EXPECT_EQ(home.read("a.jpg"), EncodeJpeg(picture, 95));

    QImage grey(6, 3, QImage::Format_Grayscale8);
    grey.fill(128);
    ASSERT_TRUE(WriteJpegFile(grey, home.file("g.jpg"), 80));
    const QImage greyBack = DecodeJpegFile(home.file("g.jpg"));
    EXPECT_NEAR(greyBack.pixelColor(2, 1).red(), 128, 1);

    const struct {
        const char* name;
        QImage bitmap;
        QString path;
    } failures[] = {
        {"32-bit", picture.convertToFormat(QImage::Format_RGB32), home.file("b.jpg")},
        {"empty", QImage(), home.file("c.jpg")},
        {"missing folder", picture, home.file("no/such/dir/d.jpg")},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        try {
            WriteJpegFile(f.bitmap, f.path, 95);
            ADD_FAILURE() << "no error";
        } catch (const EJpegWriteError& e) {
            EXPECT_EQ(e.text(), "Error writing JPEG to file");
        }
        EXPECT_FALSE(QFile::exists(f.path));
    }
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), (QStringList{"a.jpg", "g.jpg"}));
}

TEST(JpegFile, FallbackAppendsTheEncodedBytesAndLeavesNoTemporaryFile)
{
    test::TTempHome home;
    const QImage picture = TestPicture(13, 11);
    QByteArray stream("prefix");
    CompressThroughTempFile(stream, picture.convertToFormat(QImage::Format_RGB32), 60);
    EXPECT_EQ(stream, QByteArray("prefix") + EncodeJpeg(picture, 60));
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    QByteArray untouched;
    try {
        CompressThroughTempFile(untouched, QImage(), 60);
        ADD_FAILURE() << "no error";
    } catch (const EJpegWriteError& e) {
        EXPECT_EQ(e.text(), "Error writing JPEG to file");
    }
    EXPECT_TRUE(untouched.isEmpty());
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(PictureBuffer, AFreedLargeBufferServesTheNextPictureOfItsSizeWithItsPaddingCleared)
{
    ReleaseKeptPictureBuffer();
    const uchar* first = nullptr;
    {
        QImage picture = AllocatePicture(1001, 700); // rows of 3003 bytes padded to 3004
        first = picture.constBits();
        std::memset(picture.bits(), 0xAB, std::size_t(picture.sizeInBytes()));
    }
    QImage again = AllocatePicture(700, 1001); // another shape of the same rounded size: the freed buffer
    EXPECT_EQ(again.constBits(), first);
    EXPECT_EQ(again.bytesPerLine(), 2100);
    QImage padded = AllocatePicture(1001, 700); // a new buffer: the first is in use
    EXPECT_NE(padded.constBits(), first);
    padded = QImage();
    again = QImage();
    QImage reused = AllocatePicture(1001, 700);
    ASSERT_EQ(reused.constBits(), first) << "the buffer freed last is kept";
    for (int y = 0; y < reused.height(); ++y)
        ASSERT_EQ(reused.constScanLine(y)[3003], 0) << "row " << y;
}

TEST(PictureBuffer, LargePicturesSitOnHugePageAlignedBuffersAndBadSizesAreRefused)
{
    QImage big = AllocatePicture(1001, 700);
    ASSERT_EQ(big.format(), QImage::Format_BGR888);
    EXPECT_EQ(big.bytesPerLine(), 3004);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big.constBits()) % (2u * 1024u * 1024u), 0u);
    big.fill(Qt::red);
    EXPECT_EQ(big.pixelColor(1000, 699), QColor(Qt::red));
    const QImage copy = big;
    EXPECT_EQ(copy.constBits(), big.constBits());

    EXPECT_EQ(AllocatePicture(3, 2).bytesPerLine(), 12);
    EXPECT_EQ(AllocatePicture(5, 1, QImage::Format_Indexed8).bytesPerLine(), 8);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 5}, {5, -1}, {2000000000, 2000000000}})
        EXPECT_THROW(AllocatePicture(w, h), lumivo::Error);
}

} // namespace
} // namespace lumivo::formats
