/*
 * Checks Rotate90 and FlipReverse by tracing where each pixel of a numbered picture ends up, on
 * the default paths and, through PortableTransforms, on the portable ones. Sizes and widths are
 * picked around the block and band edges named in the comments, and a large allocated picture
 * covers the aligned buffers and their reuse. The last two tests fix the exact error texts and the
 * progress messages sent to a ProgressSink.
 */
#include "workspace/core/FlipReverseRotateLibrary.h"

#include "formats/core/PictureBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

using namespace lumivo;
using namespace lumivo::workspace;

namespace {

// Every pixel distinct: blue and green carry x, red carries y (pictures up to 255 wide and high).
QImage Numbered(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Three bytes per pixel in BGR888; writing scan lines directly sets the bytes in
            // memory order.
            uchar* p = image.scanLine(y) + x * 3;
            p[0] = static_cast<uchar>(x);
            p[1] = static_cast<uchar>(x ^ 0x55);
            p[2] = static_cast<uchar>(y);
        }
    return image;
}

// Reads the three bytes of a pixel in memory order, so comparisons need no colour conversion.
std::array<uchar, 3> At(const QImage& image, int x, int y)
{
    const uchar* p = image.constScanLine(y) + x * 3;
    return {p[0], p[1], p[2]};
}

// Records each progress call as a pair; the sink holds a reference, so the vector must outlive
// every call made through it.
ProgressSink Recorder(std::vector<std::pair<int, int>>& messages)
{
    return [&messages](int w, int l) { messages.push_back({w, l}); };
}

// Forces the portable code on for its lifetime and off when destroyed, so a test that stops at a
// failed ASSERT still resets the mode for the tests after it.
class PortableTransforms {
public:
    explicit PortableTransforms(bool on) { detail::ForcePortableTransforms(on); }
    ~PortableTransforms() { detail::ForcePortableTransforms(false); }
};

} // namespace

TEST(Rotate90, ThreeByTwoTurnsLeftAndRight)
{
    QImage source = Numbered(3, 2);
    QImage left = Rotate90(90, source);
    ASSERT_EQ(left.size(), QSize(2, 3));
    // Turning left, the source's last column becomes the first row.
    EXPECT_EQ(At(left, 0, 0), At(source, 2, 0)); // top-left is the source's top-right
    QImage right = Rotate90(270, source);
    ASSERT_EQ(right.size(), QSize(2, 3));
    // Turning right, the first column, read from the bottom up, becomes the first row.
    EXPECT_EQ(At(right, 0, 0), At(source, 0, 1)); // top-left is the source's bottom-left
}

TEST(Rotate90, EveryPixelLandsWhereTheTurnPutsIt)
{
    struct Case {
        int angle, w, h;
    };
    // sizes cross the tile edges of the fast copy and its bands of 64 and 8 rows
    const Case cases[] = {{0, 37, 23}, {90, 37, 23}, {180, 37, 23}, {270, 37, 23}, {450, 70, 65},
                          {-90, 70, 65}, {360, 5, 1}, {90, 1, 5}, {270, 100, 33}, {90, 33, 64}, {270, 64, 33},
                          {90, 19, 137}, {270, 19, 137}, {-90, 8, 128}};
    for (bool portable : {false, true})
    for (const Case& c : cases) {
        // Created inside the loop, so the mode is set for each case and reset between cases.
        PortableTransforms mode(portable);
        SCOPED_TRACE(testing::Message() << c.angle << " on " << c.w << "x" << c.h << (portable ? " portable" : ""));
        QImage source = Numbered(c.w, c.h);
        QImage result = Rotate90(c.angle, source);
        // Reduces any multiple of 90 to a quarter-turn count from 0 to 3, negatives included: -90
        // gives (-1 % 4 + 4) % 4 = 3, and 450 gives 5 % 4 = 1.
        int q = ((c.angle / 90) % 4 + 4) % 4;
        ASSERT_EQ(result.format(), QImage::Format_BGR888);
        ASSERT_EQ(result.size(), (q % 2) ? QSize(c.h, c.w) : QSize(c.w, c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // Quarter turn 1 sends x,y to y,w-1-x; on a 3 x 2 picture pixel 2,0 lands at 0,0,
                // as the first test checks.
                QPoint t = q == 0 ? QPoint(x, y)
                         : q == 1 ? QPoint(y, c.w - 1 - x)
                         : q == 2 ? QPoint(c.w - 1 - x, c.h - 1 - y)
                                  : QPoint(c.h - 1 - y, x);
                ASSERT_EQ(At(result, t.x(), t.y()), At(source, x, y)) << x << "," << y;
            }
    }
    QImage source = Numbered(9, 4);
    EXPECT_EQ(Rotate90(0, source), source);
    EXPECT_EQ(Rotate90(450, source), Rotate90(90, source));
    // 270 after 90 is a full turn and gives the source back.
    EXPECT_EQ(Rotate90(270, Rotate90(90, source)), source);
}

TEST(Rotate90, LargePicturesTurnExactlyIntoFreshAndReusedBuffers)
{
    // Large enough for the 2 MB aligned buffers, whose rows the fast turn writes in whole aligned runs; the
    // second round of turns lands in the buffers the first round freed.
    QImage source = formats::AllocatePicture(1024, 520);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            uchar* p = source.scanLine(y) + x * 3;
            p[0] = static_cast<uchar>(x);
            // Green mixes the high bits of x with y, so columns whose low byte repeats across the
            // 1024-pixel width still differ.
            p[1] = static_cast<uchar>(x >> 8 | y << 4);
            p[2] = static_cast<uchar>(y);
        }
    for (int round = 0; round < 2; ++round)
        for (int angle : {90, 270}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " angle " << angle);
            QImage result = Rotate90(angle, source);
            ASSERT_EQ(result.size(), QSize(520, 1024));
            for (int y = 0; y < source.height(); ++y)
                for (int x = 0; x < source.width(); ++x) {
                    // For 90 column x becomes row 1023 - x; for 270 row y becomes column 519 - y.
                    const QPoint t = angle == 90 ? QPoint(y, 1023 - x) : QPoint(519 - y, x);
                    ASSERT_EQ(At(result, t.x(), t.y()), At(source, x, y)) << x << "," << y;
                }
        }
}

TEST(FlipReverse, FlipMirrorAndBothPlacePixels)
{
    // widths around the five-pixel blocks of the fast mirror
    for (bool portable : {false, true})
    for (int width : {1, 2, 6, 7, 11, 12, 13, 16, 17})
        for (int height : {1, 7}) {
            PortableTransforms mode(portable);
            SCOPED_TRACE(testing::Message() << width << "x" << height << (portable ? " portable" : ""));
            QImage source = Numbered(width, height);
            // Mirroring moves column x to width - 1 - x and keeps the row.
            QImage mirrored = FlipReverse(false, true, source);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(At(mirrored, width - 1 - x, y), At(source, x, y));
        }
    QImage source = Numbered(13, 7);
    for (bool flip : {false, true})
        for (bool reverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << "flip " << flip << " reverse " << reverse);
            QImage result = FlipReverse(flip, reverse, source);
            ASSERT_EQ(result.size(), source.size());
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 13; ++x)
                    ASSERT_EQ(At(result, reverse ? 12 - x : x, flip ? 6 - y : y), At(source, x, y));
            // Each combination undoes itself when applied a second time.
            EXPECT_EQ(FlipReverse(flip, reverse, result), source);
        }
}

TEST(FlipReverseRotateLibrary, ErrorsCarryTheirTexts)
{
    QImage rgb32(4, 4, QImage::Format_RGB32);
    QImage rgb888(4, 4, QImage::Format_RGB888); // 24 bits, but not the document's byte order
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    // Each call must throw EBitmapError, and its text is compared verbatim, double space included.
    const Case cases[] = {
        {[&] { FlipReverse(true, false, rgb32); }, "Can Flip/Reverse only 24-bit bitmap"},
        {[&] { FlipReverse(false, true, QImage()); }, "Can Flip/Reverse only 24-bit bitmap"},
        {[&] { Rotate90(90, rgb888); }, "Can Rotate90 only 24-bit bitmap"},
        {[&] { Rotate90(45, Numbered(2, 2)); }, "Rotate90:  Angle not positive multiple of 90 degrees"},
        {[&] { Rotate90(-45, Numbered(2, 2)); }, "Rotate90:  Angle not positive multiple of 90 degrees"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            c.call();
            // Reached only if the call returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const EBitmapError& e) {
            EXPECT_EQ(e.text(), c.text);
        }
    }
}

TEST(FlipReverseRotateLibrary, ProgressPerRowThenFinished)
{
    using Messages = std::vector<std::pair<int, int>>;
    // For 3 rows the sink gets 1 with 33, 66 and 100, matching 100 x row / 3 rounded down, and
    // then 2 with 0.
    const Messages perRow = {{1, 33}, {1, 66}, {1, 100}, {2, 0}};
    struct Case {
        const char* name;
        std::function<void(const ProgressSink&)> call;
        Messages expected;
    };
    QImage source = Numbered(5, 3);
    const Case cases[] = {
        {"flip", [&](const ProgressSink& p) { FlipReverse(true, false, source, p); }, perRow},
        {"mirror", [&](const ProgressSink& p) { FlipReverse(false, true, source, p); }, perRow},
        {"rotate 0", [&](const ProgressSink& p) { Rotate90(0, source, p); }, perRow},
        {"rotate 90", [&](const ProgressSink& p) { Rotate90(90, source, p); }, perRow},
        {"rotate 270", [&](const ProgressSink& p) { Rotate90(270, source, p); }, perRow},
        {"rotate 180", [&](const ProgressSink& p) { Rotate90(180, source, p); }, {{1, 33}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messages messages;
        c.call(Recorder(messages));
        EXPECT_EQ(messages, c.expected);
    }
    Messages none;
    // A refused angle throws before any progress is sent, so the sink stays untouched.
    EXPECT_THROW(Rotate90(30, source, Recorder(none)), EBitmapError);
    EXPECT_TRUE(none.empty());
}
