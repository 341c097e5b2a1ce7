/*
 * Tests ReadBmp on small bitmap files that BuildBmp assembles from a TBmpLayout. Kinds lists one
 * file per supported header size, bit depth and compression, each with its pixels worked out by
 * hand. The same list is checked against those hand values, against ImageMagick's convert when it
 * runs, and under every truncation and under single-byte header changes. A table of broken or
 * unsupported files checks that each is refused with its own error text, and that none fails by
 * running out of memory.
 */
#include "formats/core/gfx_bmp.h"
#include "tests/formats/BmpBuilder.h"
#include "tests/support/TempHome.h"

#include <QColor>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lumivo::formats {
namespace {

using test::BuildBmp;
using test::TBmpLayout;

// Packs each value into two bytes through test::PutLE, giving rows of 16-bit pixels.
QByteArray LE16(std::initializer_list<std::uint32_t> values)
{
    QByteArray out;
    for (std::uint32_t v : values)
        test::PutLE(out, v, 2);
    return out;
}

// The same with four bytes per value, for rows of 32-bit pixels.
QByteArray LE32(std::initializer_list<std::uint32_t> values)
{
    QByteArray out;
    for (std::uint32_t v : values)
        test::PutLE(out, v, 4);
    return out;
}

// Each int becomes one byte; values above 127 go into a char and keep their bits.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The picture's pixels, top row first, as red, green, blue.
std::vector<int> Rgb(const QImage& picture)
{
    std::vector<int> out;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            out.insert(out.end(), {c.red(), c.green(), c.blue()});
        }
    return out;
}

struct TKind {
    const char* Name;
    TBmpLayout Layout;
    std::vector<int> Expected; // red, green, blue of each pixel, top row first
};

// One small file of every kind the reader takes, with its pixels worked out by hand.
std::vector<TKind> Kinds()
{
    // Entries are stored blue, green, red, reserved, so 30, 20, 10 is the colour 10, 20, 30. In
    // the 8-bit top-down case the negative height stores the top row first, and the indices 0, 1
    // and 2, 2 give its four pixels.
    const QByteArray palette4 = Bytes({30, 20, 10, 0, 60, 50, 40, 0, 90, 80, 70, 0});
    QByteArray ramp16; // blue, green, red, reserved
    // Entry i has red 10 i, green 5 i, blue 255 - 10 i. In the 4-bit case, nibbles 1, F and A pick
    // entries 1, 15 and 10: entry 15 is 150, 75, 105, and the trailing 0 nibble is padding, not a
    // pixel.
    for (int i = 0; i < 16; ++i)
        ramp16 += Bytes({255 - 10 * i, 5 * i, 10 * i, 0});
    QByteArray core256; // blue, green, red
    // OS/2 entries are three bytes; entry i has red (3 i) & 255, green 255 - i and blue i, so
    // entry 200 is 88, 55, 200.
    for (int i = 0; i < 256; ++i)
        core256 += Bytes({i, 255 - i, (3 * i) & 255});
    // In the 1-bit case, palette entry 0 is the colour 3, 2, 1 and entry 1 is 202, 201, 200. The
    // stored rows 0b010 and 0b101 are read bottom-up, so the top row is 1, 0, 1 and the bottom row
    // 0, 1, 0.
    std::vector<TKind> kinds;
    // 1 bit, bottom-up: the stored first row is the picture's last.
    kinds.push_back({"1 bit", {40, 3, 2, 1, 1, 0, 0, {}, Bytes({1, 2, 3, 0, 200, 201, 202, 0}),
                               Bytes({0b01000000, 0, 0, 0, 0b10100000, 0, 0, 0})},
                     {202, 201, 200, 3, 2, 1, 202, 201, 200, 3, 2, 1, 202, 201, 200, 3, 2, 1}});
    // 4 bits, odd width: the padding nibble is no pixel.
    kinds.push_back({"4 bit", {40, 3, 1, 1, 4, 0, 0, {}, ramp16, Bytes({0x1F, 0xA0, 0, 0})},
                     {10, 5, 245, 150, 75, 105, 100, 50, 155}});
    // 8 bits with three palette entries in use, top-down.
    kinds.push_back({"8 bit top-down", {40, 2, -2, 1, 8, 0, 3, {}, palette4, Bytes({0, 1, 0, 0, 2, 2, 0, 0})},
                     {10, 20, 30, 40, 50, 60, 70, 80, 90, 70, 80, 90}});
    // Each 6-byte row is padded to 8. Stored bottom-up and blue first, the second stored row 7 to
    // 12 becomes the top row 9, 8, 7 and 12, 11, 10.
    kinds.push_back({"24 bit", {40, 2, 2, 1, 24, 0, 0, {}, {}, Bytes({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0})},
                     {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}});
    // 16 bits 5-5-5: 5-bit v becomes (v << 3) | (v >> 2), so 31 is 255.
    kinds.push_back({"16 bit 5-5-5", {40, 4, 1, 1, 16, 0, 0, {}, {},
                                      LE16({0x7FFF, (15u << 10) | (1u << 5) | 16u, 0x8000 | (31u << 10), 0})},
                     {255, 255, 255, 123, 8, 132, 255, 0, 0, 0, 0, 0}});
    // 16 bits 5-6-5 by bit fields: 6-bit green v becomes (v << 2) | (v >> 4).
    kinds.push_back({"16 bit 5-6-5", {40, 2, 1, 1, 16, 3, 0, {0xF800, 0x07E0, 0x001F}, {},
                                      LE16({0xFFFF, (1u << 11) | (32u << 5) | 31u})},
                     {255, 255, 255, 8, 130, 255}});
    // Plain 5-5-5: red 15 gives (15 << 3) | 3 = 123, blue 16 gives 132, and the top bit is
    // ignored. For 5-6-5, green 32 gives (32 << 2) | 2 = 130. Here the masks match 5-5-5. In the
    // 124-byte case, 0x8410 read as 5-5-5 is red 1, green 0, blue 16, giving 8, 0, 132; its 5-6-5
    // masks would have made red 16.
    kinds.push_back({"16 bit 5-5-5 by bit fields", {40, 1, 1, 1, 16, 3, 0, {0x7C00, 0x03E0, 0x001F}, {},
                                                    LE16({(31u << 10) | (16u << 5), 0})},
                     {255, 132, 0}});
    // A header's masks are not used without bit fields: 5-5-5 stays.
    kinds.push_back({"16 bit 5-5-5 in a 124-byte header", {124, 1, 1, 1, 16, 0, 0, {0xF800, 0x07E0, 0x001F, 0}, {},
                                                            LE16({0x8410, 0})},
                     {8, 0, 132}});
    // The top byte of each pixel is not shown, so 0x00FA8007 is red 250, green 128, blue 7. In
    // 11-11-10, 2047 and 1024 of 11 bits give 255 and 128, and 1023 of 10 bits gives 255.
    kinds.push_back({"32 bit", {40, 2, 1, 1, 32, 0, 0, {}, {}, LE32({0xFF010203, 0x00FA8007})}, {1, 2, 3, 250, 128, 7}});
    // 11-11-10: the top 16 bits of each channel rounded to 8 bits.
    kinds.push_back({"32 bit 11-11-10", {40, 3, 1, 1, 32, 3, 0, {0xFFE00000, 0x001FFC00, 0x000003FF}, {},
                                         LE32({(2047u << 21) | (1024u << 10) | 1023u, (100u << 21) | (1u << 10) | 512u,
                                               0})},
                     {255, 128, 255, 12, 0, 128, 0, 0, 0}});
    // Alpha in a 124-byte header with bit fields: not read.
    kinds.push_back({"32 bit with alpha", {124, 2, 1, 1, 32, 3, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, {},
                                           LE32({0x001E140A, 0x803C3228})},
                     {30, 20, 10, 60, 50, 40}});
    // These masks put red in the lowest byte, so 0x00030201 reading as 1, 2, 3 shows the 56-byte
    // header's masks are honoured. In the alpha case, 0x803C3228 gives 60, 50, 40, and its alpha
    // byte has no effect.
    kinds.push_back({"56-byte header", {56, 1, 1, 1, 32, 3, 0, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}, {},
                                        LE32({0x00030201})},
                     {1, 2, 3}});
    // OS/2: 12-byte header, 3-byte palette entries.
    kinds.push_back({"OS/2 8 bit", {12, 3, 1, 1, 8, 0, 0, {}, core256, Bytes({0, 1, 200, 0})},
                     {0, 255, 0, 3, 254, 1, 88, 55, 200}});
    // A 24-bit OS/2 file has no palette and is read like the 40-byte 24-bit case.
    kinds.push_back({"OS/2 24 bit", {12, 2, 1, 1, 24, 0, 0, {}, {}, Bytes({1, 2, 3, 4, 5, 6, 0, 0})}, {3, 2, 1, 6, 5, 4}});
    return kinds;
}

TEST(BmpReader, EveryKindTakenGivesItsPixels)
{
    for (const TKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        const QImage picture = ReadBmp(BuildBmp(kind.Layout));
        ASSERT_EQ(picture.format(), QImage::Format_BGR888);
        // A negative height counts too: the picture's height is its absolute value.
        ASSERT_EQ(picture.size(), QSize(kind.Layout.Width, std::abs(kind.Layout.Height)));
        EXPECT_EQ(Rgb(picture), kind.Expected);
        // the row padding is zeroed
        for (int y = 0; y < picture.height(); ++y)
            for (qsizetype i = qsizetype(picture.width()) * 3; i < picture.bytesPerLine(); ++i)
                EXPECT_EQ(picture.constScanLine(y)[i], 0);
    }
}

TEST(BmpReader, AgreesWithImageMagick)
{
    lumivo::test::TTempHome home;
    for (const TKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        const QString path = home.write(QStringLiteral("kind.bmp"), BuildBmp(kind.Layout));
        QProcess convert;
        // ImageMagick writes 1- and 4-bit palette pictures packed at their depth unless asked for bytes.
        QStringList args{path};
        if (kind.Layout.Bits < 8)
            args << QStringLiteral("-depth") << QStringLiteral("8");
        // rgb:- makes convert print raw 8-bit red, green and blue bytes, top row first, the same
        // order Rgb gives.
        convert.start(QStringLiteral("convert"), args << QStringLiteral("rgb:-"));
        // If convert cannot start or does not exit normally, the whole test is skipped; a normal
        // exit with a nonzero code fails it.
        if (!convert.waitForFinished(30000) || convert.exitStatus() != QProcess::NormalExit)
            GTEST_SKIP() << "ImageMagick's convert is not available";
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
        std::vector<int> reference;
        for (char c : convert.readAllStandardOutput())
            reference.push_back(uchar(c));
        EXPECT_EQ(Rgb(ReadBmp(BuildBmp(kind.Layout))), reference);
    }
}

TEST(BmpReader, KindsItCannotShowExactlyAndBrokenFilesAreRefused)
{
    const QByteArray pixels24 = Bytes({1, 2, 3, 0});
    // Starts from a valid 1 by 1 24-bit file and applies one change, so each case breaks a single
    // thing.
    const auto with = [&](auto change) {
        TBmpLayout b{40, 1, 1, 1, 24, 0, 0, {}, {}, pixels24};
        change(b);
        return BuildBmp(b);
    };
    QByteArray notBm = with([](TBmpLayout&) {});
    // The signature becomes BA instead of BM.
    notBm[1] = 'A';
    QByteArray pastTheEnd = with([](TBmpLayout&) {});
    // Bytes 10 to 13 of the file header hold the offset of the pixel data; 0x7FFFFFFF,
    // little-endian, points far past the file.
    pastTheEnd.replace(10, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
    const struct {
        const char* name;
        QByteArray file;
        const char* error;
    } cases[] = {
        {"empty", QByteArray(), kBmpNotABitmap},
        {"BA signature", notBm, kBmpNotABitmap},
        {"header cut short", with([](TBmpLayout&) {}).left(30), kBmpNotABitmap},
        {"OS/2 2.x header", with([](TBmpLayout& b) { b.HeaderSize = 64; }), kBmpUnsupportedHeader},
        {"zero width", with([](TBmpLayout& b) { b.Width = 0; }), kBmpIllegalDimensions},
        {"negative width", with([](TBmpLayout& b) { b.Width = -1; }), kBmpIllegalDimensions},
        {"zero height", with([](TBmpLayout& b) { b.Height = 0; }), kBmpIllegalDimensions},
        {"two planes", with([](TBmpLayout& b) { b.Planes = 2; }), kBmpIllegalDimensions},
        {"OS/2 top-down", with([](TBmpLayout& b) { b.HeaderSize = 12; b.Height = -1; }), kBmpIllegalDimensions},
        {"2 bits", with([](TBmpLayout& b) { b.Bits = 2; }), kBmpUnsupportedBits},
        {"64 bits", with([](TBmpLayout& b) { b.Bits = 64; }), kBmpUnsupportedBits},
        {"OS/2 16 bits", with([](TBmpLayout& b) { b.HeaderSize = 12; b.Bits = 16; }), kBmpUnsupportedBits},
        {"RLE8", with([](TBmpLayout& b) { b.Bits = 8; b.Compression = 1; }), kBmpUnsupportedCompression},
        {"RLE4", with([](TBmpLayout& b) { b.Bits = 4; b.Compression = 2; }), kBmpUnsupportedCompression},
        {"embedded JPEG", with([](TBmpLayout& b) { b.Compression = 4; }), kBmpUnsupportedCompression},
        {"bit fields at 24 bits", with([](TBmpLayout& b) { b.Compression = 3; b.Masks = {0xFF, 0xFF00, 0xFF0000}; }),
         kBmpUnsupportedCompression},
        {"more colours than 1 bit holds", with([](TBmpLayout& b) { b.Bits = 1; b.ColoursUsed = 3; b.Palette = QByteArray(12, 0); }),
         kBmpInvalidPalette},
        {"palette past the pixels", with([](TBmpLayout& b) { b.Bits = 8; b.Palette = QByteArray(1024, 0); b.PixelOffset = 100; }),
         kBmpInvalidPalette},
        {"palette past the file", with([](TBmpLayout& b) { b.Bits = 8; b.Palette = QByteArray(16, 0); b.Rows.clear(); }),
         kBmpInvalidPalette},
        {"index past the palette", with([](TBmpLayout& b) { b.Bits = 8; b.ColoursUsed = 2; b.Palette = QByteArray(8, 0); b.Rows = Bytes({2, 0, 0, 0}); }),
         kBmpInvalidColourIndex},
        {"rows cut short", with([](TBmpLayout& b) { b.Height = 2; }), kBmpInsufficientData},
        {"pixels inside the header", with([](TBmpLayout& b) { b.PixelOffset = 20; }), kBmpInsufficientData},
        {"pixels past the end", pastTheEnd, kBmpInsufficientData},
        // 2^30 pixels in a file of a few bytes: refused before anything is allocated
        {"too large", with([](TBmpLayout& b) { b.Width = 65536; b.Height = 16384; }), kBmpPictureTooLarge},
        {"huge and short", with([](TBmpLayout& b) { b.Width = 20000; b.Height = 20000; }), kBmpInsufficientData},
    };
    // Each case must throw lumivo::Error with exactly its expected text. Returning a picture fails
    // the case, and so does an out-of-memory error, because each file must be refused by a check
    // rather than by a failed allocation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QImage picture = ReadBmp(c.file);
            ADD_FAILURE() << "read " << picture.width() << "x" << picture.height();
        } catch (const EOutOfMemory& e) {
            ADD_FAILURE() << e.what();
        } catch (const lumivo::Error& e) {
            EXPECT_EQ(e.text(), QString::fromLatin1(c.error));
        }
    }
}

TEST(BmpReader, EveryCutOfAFileGivesAPictureOrAnError)
{
    for (const TKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        const QByteArray file = BuildBmp(kind.Layout);
        // Every strictly shorter prefix, from empty to one byte short, must throw, so even the
        // last row's final padding byte is required.
        for (qsizetype length = 0; length < file.size(); ++length)
            EXPECT_THROW(ReadBmp(file.left(length)), lumivo::Error) << length;
    }
}

TEST(BmpReader, EveryChangedHeaderByteGivesAPictureOrAnError)
{
    // Sizes, offsets, depths and masks changed one byte at a time: never a read outside the file, never a
    // picture larger than the file can fill.
    for (const TKind& kind : Kinds()) {
        SCOPED_TRACE(kind.Name);
        const QByteArray file = BuildBmp(kind.Layout);
        // Only the first 160 bytes change, which covers the file header and the largest 124-byte
        // info header. Each byte takes five values at the edges of the signed and unsigned ranges.
        for (qsizetype at = 0; at < std::min<qsizetype>(file.size(), 160); ++at)
            for (char value : {'\x00', '\x01', '\x7F', '\x80', '\xFF'}) {
                QByteArray changed = file;
                changed[at] = value;
                try {
                    const QImage picture = ReadBmp(changed);
                    ASSERT_EQ(picture.format(), QImage::Format_BGR888) << at;
                    // Eight pixels per byte is the most a 1-bit file can describe, so a larger
                    // picture would have more pixels than the file holds bits for.
                    EXPECT_LE(qint64(picture.width()) * picture.height(), qint64(changed.size()) * 8) << at;
                } catch (const lumivo::Error&) {
                }
            }
    }
}

} // namespace
} // namespace lumivo::formats
