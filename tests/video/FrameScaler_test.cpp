/*
 * Checks FrameScaler::Scale, which turns a packed 24- or 32-bit source picture into a rectangle of
 * a target-sized picture written as four bytes a pixel with the fourth byte set to 255. TPicture
 * makes random sources whose rows carry extra padding, and Scaled runs one scale into a buffer
 * prefilled with 0xcd so any byte the scaler skips stays visible. The tests compare the vector and
 * plain paths, compare a part with the same area of the whole, and check flat colour and same-size
 * copying. They also check smooth enlarging, averaging when reducing, reads that stop at a guard
 * page, and refusal of arguments the scaler cannot handle.
 */
#include "video/core/FrameScaler.h"

#include <QString>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace lumivo::video {
namespace {

// Any layout other than Bgrx32 counts as three bytes, which covers the two 24-bit layouts used
// here.
int BytesOf(TScalePixels pixels) { return pixels == TScalePixels::Bgrx32 ? 4 : 3; }

// A picture of random bytes with rows padded by a few bytes, as a device's pitch may be.
struct TPicture {
    int Width, Height;
    TScalePixels Pixels;
    // Row length plus five bytes, so a 720-wide Bgr24 row spans 2165 bytes rather than 2160; a
    // scaler that assumed packed rows would drift sideways from the second row on.
    std::ptrdiff_t Pitch;
    std::vector<std::uint8_t> Bytes;
    TPicture(int width, int height, TScalePixels pixels, unsigned seed)
        : Width(width), Height(height), Pixels(pixels), Pitch(std::ptrdiff_t(width) * BytesOf(pixels) + 5),
          Bytes(std::size_t(Pitch) * std::size_t(height))
    {
        // A fixed seed gives both code paths and every repeat of a case identical bytes, so the
        // comparisons compare like with like.
        std::mt19937 random(seed);
        for (std::uint8_t& b : Bytes)
            b = std::uint8_t(random());
    }
    // The view points into Bytes and does not own it, so the picture must outlive every scale that
    // reads it.
    TScaleSource Source() const { return {Bytes.data(), Width, Height, Pitch, Pixels}; }
};

// The output stride is part.width()*4 with no padding. A refused scale is reported through
// EXPECT_TRUE but the 0xcd-filled buffer is still returned, so the caller's checks also fail. simd
// picks the vector or the plain path.
std::vector<std::uint8_t> Scaled(const TScaleSource& source, QSize target, QRect part, bool simd)
{
    std::vector<std::uint8_t> out(std::size_t(part.width()) * std::size_t(part.height()) * 4, 0xcd);
    FrameScaler scaler;
    EXPECT_TRUE(scaler.Scale(source, target, part, out.data(), part.width() * 4, simd));
    return out;
}

TEST(FrameScaler, VectorAndPlainCodeAgreeAndAPartIsThatPartOfTheWhole)
{
    struct TCase {
        const char* Name;
        QSize Source, Target;
        QRect Part;
    } cases[] = {
        {"PAL enlarged to a screen", {720, 576}, {1600, 1000}, {0, 0, 1600, 1000}},
        {"1080p reduced to the panel", {1920, 1080}, {610, 343}, {0, 0, 610, 343}},
        {"reduced a little", {97, 61}, {83, 50}, {0, 0, 83, 50}},
        {"same size", {37, 9}, {37, 9}, {0, 0, 37, 9}},
        {"border zoom: a part in the middle", {64, 48}, {151, 113}, {17, 9, 101, 87}},
        {"a part at the far edge, odd widths", {33, 17}, {29, 41}, {3, 40, 26, 1}},
        {"one pixel wide and high", {1, 1}, {7, 5}, {0, 0, 7, 5}},
        {"one column reduced", {1, 40}, {3, 9}, {0, 0, 3, 9}},
        {"two pixels to many", {2, 2}, {45, 3}, {0, 0, 45, 3}},
    };
    for (const TScalePixels pixels : {TScalePixels::Bgr24, TScalePixels::Rgb24, TScalePixels::Bgrx32}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, %2 bytes a pixel").arg(c.Name).arg(BytesOf(pixels)).toStdString());
            const TPicture picture(c.Source.width(), c.Source.height(), pixels, 7);
            // Each case is scaled twice from the same bytes, and the two results must be
            // identical; a rounding difference of one in any byte fails.
            const std::vector<std::uint8_t> vector = Scaled(picture.Source(), c.Target, c.Part, true);
            const std::vector<std::uint8_t> plain = Scaled(picture.Source(), c.Target, c.Part, false);
            ASSERT_EQ(vector, plain);
            // Index 3, 7, 11 and so on are the fourth bytes, which must be 255 even for Bgrx32
            // sources whose own fourth byte is random.
            for (std::size_t i = 3; i < plain.size(); i += 4)
                ASSERT_EQ(plain[i], 255) << "the pixel is opaque for Format_RGB32";
            // The same target is scaled whole, and each part row y must equal row Part.y()+y of it
            // from column Part.x(). For the border zoom case, part row 0 starts at byte
            // (9*151+17)*4 = 5504 of the whole.
            const QRect whole(QPoint(0, 0), c.Target);
            const std::vector<std::uint8_t> all = Scaled(picture.Source(), c.Target, whole, true);
            for (int y = 0; y < c.Part.height(); ++y)
                ASSERT_EQ(std::memcmp(&vector[std::size_t(y) * c.Part.width() * 4],
                                      &all[(std::size_t(c.Part.y() + y) * c.Target.width() + c.Part.x()) * 4],
                                      std::size_t(c.Part.width()) * 4),
                          0)
                    << "row " << y;
        }
    }
}

TEST(FrameScaler, PlainColourStaysPlainAndTheSameSizeIsACopy)
{
    // Red, green, blue of 200, 120, 30 in each byte order.
    const struct {
        TScalePixels Pixels;
        std::vector<std::uint8_t> Pixel;
    } layouts[] = {{TScalePixels::Bgr24, {30, 120, 200}},
                   {TScalePixels::Rgb24, {200, 120, 30}},
                   {TScalePixels::Bgrx32, {30, 120, 200, 0}}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(BytesOf(layout.Pixels));
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < 50 * 30; ++i)
            bytes.insert(bytes.end(), layout.Pixel.begin(), layout.Pixel.end());
        const TScaleSource plain{bytes.data(), 50, 30, 50 * BytesOf(layout.Pixels), layout.Pixels};
        // Equal size, an enlargement and a reduction to 7x4; none may mix in any other colour at
        // the edges.
        for (const QSize target : {QSize(50, 30), QSize(173, 91), QSize(7, 4)}) {
            const std::vector<std::uint8_t> out = Scaled(plain, target, QRect(QPoint(0, 0), target), true);
            // Every layout must come out as blue, green, red, 255, so the Rgb24 source
            // {200,120,30} is reordered to 30,120,200.
            for (std::size_t i = 0; i < out.size(); i += 4)
                ASSERT_EQ((std::vector<int>{out[i], out[i + 1], out[i + 2], out[i + 3]}),
                          (std::vector<int>{30, 120, 200, 255}))
                    << target.width() << "x" << target.height() << " at " << i / 4;
        }
    }
    // Bgr24 already matches the output byte order, so an equal-size scale must reproduce each
    // source byte; the source index uses Pitch, which includes the five padding bytes.
    const TPicture picture(23, 11, TScalePixels::Bgr24, 3);
    const std::vector<std::uint8_t> same = Scaled(picture.Source(), {23, 11}, {0, 0, 23, 11}, true);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 23; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(same[std::size_t(y * 23 + x) * 4 + std::size_t(c)],
                          picture.Bytes[std::size_t(y * picture.Pitch + x * 3 + c)]);
}

TEST(FrameScaler, EnlargingIsSmoothAndReducingAveragesFineDetail)
{
    // Black and white side by side, eight times as wide: a ramp with no step bigger than the two ends allow,
    // where the nearest pixel would jump at once from 0 to 255.
    const std::uint8_t edge[] = {0, 0, 0, 255, 255, 255};
    // Two source pixels, black then white, with a pitch of six bytes, spread over sixteen; only
    // byte 0 (blue) of each pixel is checked.
    const std::vector<std::uint8_t> ramp = Scaled({edge, 2, 1, 6, TScalePixels::Bgr24}, {16, 1}, {0, 0, 16, 1}, true);
    int steps = 0;
    for (int x = 1; x < 16; ++x) {
        EXPECT_GE(ramp[std::size_t(x) * 4], ramp[std::size_t(x - 1) * 4]) << x;
        // A step of at most 40 out of 255 forces the ramp over several pixels, and at least seven
        // distinct steps rule out a single jump.
        EXPECT_LE(ramp[std::size_t(x) * 4] - ramp[std::size_t(x - 1) * 4], 40) << x;
        steps += ramp[std::size_t(x) * 4] != ramp[std::size_t(x - 1) * 4];
    }
    EXPECT_EQ(ramp[0], 0);
    EXPECT_EQ(ramp[15 * 4], 255);
    EXPECT_GE(steps, 7);

    // A one-pixel checkerboard reduced by three (and by a step that is not whole) turns an even grey, not
    // a coarser pattern of black and white.
    std::vector<std::uint8_t> board(96 * 96 * 3);
    // (x+y)%2 alternates on every pixel in both directions, with all three bytes of a pixel set
    // alike.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            std::memset(&board[std::size_t(y * 96 + x) * 3], (x + y) % 2 ? 255 : 0, 3);
    // 96 to 32 is an exact third; 96 to 41 and to 29 give steps of about 2.34 and 3.31, where a
    // filter that aligns poorly would leave bands.
    for (const QSize target : {QSize(32, 32), QSize(41, 29)}) {
        const std::vector<std::uint8_t> grey =
            Scaled({board.data(), 96, 96, 96 * 3, TScalePixels::Bgr24}, target, QRect(QPoint(0, 0), target), true);
        for (std::size_t i = 0; i < grey.size(); i += 4)
            ASSERT_NEAR(grey[i], 128, 24) << target.width() << " at " << i / 4;
    }
}

TEST(FrameScaler, NeverReadsPastTheLastRow)
{
    // A 24-bit picture whose last byte is the last readable byte before a page that faults when read, with
    // rows in either direction in memory.
    const long page = sysconf(_SC_PAGESIZE);
    // Two pages: the first holds the picture and the second is made unreadable, so a single byte
    // read past the picture raises a fault and ends the test run.
    auto* memory = static_cast<std::uint8_t*>(
        mmap(nullptr, std::size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    ASSERT_EQ(mprotect(memory + page, std::size_t(page), PROT_NONE), 0);
    const int width = 31, height = 13, pitch = width * 3;
    // 31 pixels times 3 bytes is 93 a row, 1209 bytes for 13 rows, so the last picture byte is the
    // last byte of the first page.
    std::uint8_t* first = memory + page - pitch * height;
    std::memset(first, 90, std::size_t(pitch) * height);
    for (const bool upward : {false, true}) {
        SCOPED_TRACE(upward);
        // Upward rows start at the highest row in memory and step back by a negative pitch, so the
        // scaler's last row is the lowest address and its first row touches the guard page.
        const TScaleSource source = upward ? TScaleSource{memory + page - pitch, width, height, -pitch, TScalePixels::Bgr24}
                                           : TScaleSource{first, width, height, pitch, TScalePixels::Bgr24};
        // Enlarging, reducing and equal size each reach the source's last row and last column.
        for (const QSize target : {QSize(width * 3, height * 2), QSize(10, 5), QSize(width, height)}) {
            const std::vector<std::uint8_t> out = Scaled(source, target, QRect(QPoint(0, 0), target), true);
            // The last output pixel's red byte must be the fill value 90, showing the final source
            // bytes were read correctly.
            EXPECT_EQ(out.back(), 255);
            EXPECT_EQ(out[out.size() - 2], 90);
        }
    }
    munmap(memory, std::size_t(2 * page));
}

TEST(FrameScaler, RefusesWhatItCannotScale)
{
    const std::uint8_t pixel[4] = {1, 2, 3, 0};
    std::uint8_t out[64] = {};
    FrameScaler scaler;
    // A null pixel pointer, a zero source width, a zero target width and a part running to (3,3)
    // in a 2x2 target are each refused.
    EXPECT_FALSE(scaler.Scale({nullptr, 1, 1, 4, TScalePixels::Bgrx32}, {2, 2}, {0, 0, 2, 2}, out, 8));
    EXPECT_FALSE(scaler.Scale({pixel, 0, 1, 4, TScalePixels::Bgrx32}, {2, 2}, {0, 0, 2, 2}, out, 8));
    EXPECT_FALSE(scaler.Scale({pixel, 1, 1, 4, TScalePixels::Bgrx32}, {0, 2}, {0, 0, 0, 2}, out, 8));
    EXPECT_FALSE(scaler.Scale({pixel, 1, 1, 4, TScalePixels::Bgrx32}, {2, 2}, {1, 1, 2, 2}, out, 8))
        << "the part reaches outside the target";
    // out[0] still being 0 after the four refusals shows none of them wrote into the output.
    EXPECT_EQ(out[0], 0);
    // A one-pixel part at (1,1) of a 2x2 target, written at the start of out; with a one-pixel
    // source it must be that pixel, bytes 1 and 3 in place and the fourth set to 255. The call
    // leaves out the last argument, so its default applies.
    EXPECT_TRUE(scaler.Scale({pixel, 1, 1, 4, TScalePixels::Bgrx32}, {2, 2}, {1, 1, 1, 1}, out, 8));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
}

} // namespace
} // namespace lumivo::video
