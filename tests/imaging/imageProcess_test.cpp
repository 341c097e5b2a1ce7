/*
 * Tests per-channel pixel operations on 24-bit BGR888 pictures: contrast lookup tables, channel
 * and brightness offsets with clamping, contrast applied in place or into another picture, the
 * one-pass ShiftAndContrast, and a fixed 180 × 140 centre cut-out. Bytes are read straight from
 * scan lines in blue, green, red order. The one-pass function is checked against ShiftChannels
 * followed by ApplyContrast over every byte value.
 */
#include "imaging/core/imageProcess.h"
#include "platform/core/Error.h"

#include <gtest/gtest.h>

using namespace lumivo::imaging;

namespace {

// 16 x 16 pixels whose blue, green and red run through all 256 values in different orders.
QImage AllValues()
{
    QImage image(16, 16, QImage::Format_BGR888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // i runs through 0..255 once, so blue takes each value once, green takes them in
            // reverse, and red takes a reordering of them, since multiplying by the odd number 7
            // modulo 256 repeats no value.
            int i = y * 16 + x;
            uchar* p = image.scanLine(y) + x * 3;
            p[0] = static_cast<uchar>(i);
            p[1] = static_cast<uchar>(255 - i);
            p[2] = static_cast<uchar>((i * 7) & 255);
        }
    return image;
}

// Byte pointer to pixel (x, y); it holds only for three-byte formats such as BGR888.
const uchar* Pixel(const QImage& image, int x, int y) { return image.constScanLine(y) + x * 3; }

} // namespace

TEST(ContrastTable, EntriesWorkedOutByHand)
{
    struct Case {
        int amount, index, value;
    };
    // At +255 the table jumps from near 0 to 255 around the middle, while at -255 every listed
    // entry lies between 127 and 129.
    const Case cases[] = {
        {255, 0, 0},   {255, 64, 1},   {255, 127, 127}, {255, 128, 128}, {255, 192, 255}, {255, 255, 255},
        {-255, 0, 127}, {-255, 64, 127}, {-255, 128, 128}, {-255, 192, 129}, {-255, 255, 129},
        {100, 0, 0},   {100, 100, 90},  {-100, 200, 172}, {-1, 0, 0},      {1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << " index " << c.index);
        EXPECT_EQ(ContrastTable(c.amount)[c.index], c.value);
    }
    // Amount 0 must leave every value unchanged.
    TByteTable identity = ContrastTable(0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(identity[i], i);
}

TEST(ShiftChannels, BrightnessAndRedOffsetClampPerChannel)
{
    QImage source(1, 1, QImage::Format_BGR888);
    uchar* p = source.scanLine(0);
    p[0] = 10;
    p[1] = 20;
    p[2] = 30;
    QImage target(3, 2, QImage::Format_BGR888);
    target.fill(Qt::black);
    // The arguments are the blue, green and red offsets, then brightness: 10 + 100 = 110, 20 + 100
    // = 120, and 30 + 200 + 100 = 330 clamps to 255.
    ShiftChannels(target, source, 0, 0, 200, 100);
    EXPECT_EQ(Pixel(target, 0, 0)[0], 110);
    EXPECT_EQ(Pixel(target, 0, 0)[1], 120);
    EXPECT_EQ(Pixel(target, 0, 0)[2], 255);
    // the larger target keeps its size and its pixels outside the source
    EXPECT_EQ(target.size(), QSize(3, 2));
    EXPECT_EQ(Pixel(target, 2, 1)[0], 0);

    // Each call starts again from the source: 10 - 20 = -10 clamps to 0, 20 - 5 = 15, and red
    // stays 30.
    ShiftChannels(target, source, -20, -5, 0, 0);
    EXPECT_EQ(Pixel(target, 0, 0)[0], 0);
    EXPECT_EQ(Pixel(target, 0, 0)[1], 15);
    EXPECT_EQ(Pixel(target, 0, 0)[2], 30);

    // a target smaller than the source is refused, not written past
    QImage small(1, 1, QImage::Format_BGR888);
    // Here the source is the 3 × 2 target from above.
    EXPECT_THROW(ShiftChannels(small, target, 0, 0, 0, 0), lumivo::Error);
}

TEST(ApplyContrast, InPlaceEqualsIntoASecondPictureAndHonoursTheFlags)
{
    QImage source = AllValues();
    QImage separate;
    // An empty target is sized to the source; the three true flags change every channel.
    ApplyContrast(separate, source, 180, true, true, true);
    QImage inPlace = AllValues();
    ApplyContrast(inPlace, inPlace, 180, true, true, true);
    // Writing back into the source itself must give the same bytes as writing into another
    // picture.
    EXPECT_EQ(separate, inPlace);
    TByteTable table = ContrastTable(180);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(Pixel(separate, x, y)[c], table[Pixel(source, x, y)[c]]);

    QImage onlyRed;
    // The first flag alone changes only byte 2, red, and leaves blue and green as they were.
    ApplyContrast(onlyRed, source, -200, true, false, false);
    TByteTable down = ContrastTable(-200);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(Pixel(onlyRed, x, 3)[0], Pixel(source, x, 3)[0]);
        EXPECT_EQ(Pixel(onlyRed, x, 3)[1], Pixel(source, x, 3)[1]);
        EXPECT_EQ(Pixel(onlyRed, x, 3)[2], down[Pixel(source, x, 3)[2]]);
    }
}

TEST(ApplyContrast, ConvertsTheSourceAndSizesTheTarget)
{
    QImage source(5, 4, QImage::Format_RGB32);
    source.fill(QColor(10, 128, 250));
    QImage target(1, 1, QImage::Format_BGR888);
    ApplyContrast(target, source, 255, true, true, true);
    // The source argument itself is converted to BGR888, and the 1 × 1 target is resized to 5 × 4.
    EXPECT_EQ(source.format(), QImage::Format_BGR888);
    ASSERT_EQ(target.size(), QSize(5, 4));
    EXPECT_EQ(Pixel(target, 4, 3)[0], 255); // blue 250 -> 250 + 121
    EXPECT_EQ(Pixel(target, 4, 3)[1], 128);
    EXPECT_EQ(Pixel(target, 4, 3)[2], 0); // red 10 -> 10 - 117
}

TEST(ShiftAndContrast, EqualsOffsetsThenContrast)
{
    struct Case {
        int blue, green, red, brightness, contrast;
    };
    // Six mixes of offsets, brightness and contrast, including the extremes ±255.
    const Case cases[] = {{0, 0, 0, 0, 0},     {0, 0, 200, 100, 0}, {-30, 40, 0, 10, 120},
                          {255, -255, 7, -90, -255}, {0, 0, 0, 0, 255}, {12, 0, -3, 0, -60}};
    QImage source = AllValues();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blue << "," << c.green << "," << c.red << "," << c.brightness << ","
                                        << c.contrast);
        QImage twoPasses(16, 16, QImage::Format_BGR888);
        ShiftChannels(twoPasses, source, c.blue, c.green, c.red, c.brightness);
        ApplyContrast(twoPasses, twoPasses, c.contrast, true, true, true);
        QImage onePass(16, 16, QImage::Format_BGR888);
        // PixelView and ConstPixelView wrap the pictures, and the one-pass result must match the
        // two passes byte for byte.
        ShiftAndContrast(PixelView(onePass), ConstPixelView(source), c.blue, c.green, c.red, c.brightness,
                         c.contrast);
        EXPECT_EQ(onePass, twoPasses);
    }
}

TEST(CenterCutOut, CopiesTheMiddleAndLeavesWhatLiesOutsideBlack)
{
    QImage big(400, 300, QImage::Format_BGR888);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            uchar* p = big.scanLine(y) + x * 3;
            p[0] = static_cast<uchar>(x);
            p[1] = static_cast<uchar>(y);
            p[2] = 7;
        }
    // The cut-out is 180 × 140 around the centre: left 400 / 2 - 90 = 110, top 300 / 2 - 70 = 80.
    QImage sample = CenterCutOut(big);
    ASSERT_EQ(sample.size(), QSize(180, 140));
    EXPECT_EQ(Pixel(sample, 0, 0)[0], 110); // 400 div 2 - 90
    EXPECT_EQ(Pixel(sample, 0, 0)[1], 80);  // 300 div 2 - 70
    // Blue is x & 255, so column 110 + 179 = 289 reads 33.
    EXPECT_EQ(Pixel(sample, 179, 139)[0], (110 + 179) & 255);
    EXPECT_EQ(Pixel(sample, 179, 139)[1], 80 + 139);

    // 51 x 31: the cut-out starts at (-65, -55), so the picture sits at (65, 55) on black
    QImage small(51, 31, QImage::Format_BGR888);
    small.fill(QColor(9, 8, 7));
    sample = CenterCutOut(small);
    ASSERT_EQ(sample.size(), QSize(180, 140));
    // Red 9 shows only over the 51 × 31 picture, in columns 65..115 and rows 55..85, with black
    // all around.
    EXPECT_EQ(Pixel(sample, 64, 55)[2], 0);
    EXPECT_EQ(Pixel(sample, 65, 55)[2], 9);
    EXPECT_EQ(Pixel(sample, 115, 85)[2], 9);
    EXPECT_EQ(Pixel(sample, 116, 85)[2], 0);
    EXPECT_EQ(Pixel(sample, 115, 86)[2], 0);
}
