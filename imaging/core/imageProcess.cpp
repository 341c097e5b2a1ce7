/*
 * Per-channel byte-table adjustments of 24-bit pictures, and the adjustment dialog's sample
 * cut-out. Each adjustment builds one 256-entry table per channel (an offset, the contrast curve,
 * or both composed). It hands the three tables to MapChannels, which walks the source rows by
 * pitch and writes the looked-up bytes to the matching target rows, with rows shared between
 * kernel threads. The QImage forms check or convert formats first, then call the view forms.
 */
#include "imaging/core/imageProcess.h"

#include "platform/core/Error.h"
#include "platform/core/Parallel.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>

namespace lumivo::imaging {

namespace {

std::uint8_t ClampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Entry i is i + offset clamped: offset 20 maps 240 to 255, and offset -20 maps 10 to 0.
TByteTable OffsetTable(int offset)
{
    TByteTable table;
    for (int i = 0; i < 256; ++i)
        table[i] = ClampByte(i + offset);
    return table;
}

// The result applies first and then second, in a single lookup.
TByteTable Compose(const TByteTable& first, const TByteTable& second)
{
    TByteTable table;
    for (int i = 0; i < 256; ++i)
        table[i] = second[first[i]];
    return table;
}

// Every pass here is one byte table per channel; rows are walked by pitch, three bytes a pixel.
void MapChannels(const TPixelView& target, const TConstPixelView& source, const TByteTable& blue,
                 const TByteTable& green, const TByteTable& red)
{
    const std::uint8_t* b = blue.data();
    const std::uint8_t* g = green.data();
    const std::uint8_t* r = red.data();
    // Rows are shared out between the kernel threads; below about a quarter of a million pixels one does it all.
    ForEachBlock(
        source.Height, 64,
        [&](int first, int last, int) {
            for (int y = first; y < last; ++y) {
                const std::uint8_t* s = source.Row(y);
                std::uint8_t* d = target.Row(y);
                for (int x = 0; x < source.Width; ++x) {
                    // All three source bytes are loaded before any target byte is stored, so
                    // target and source may be the same pixels.
                    std::uint8_t sb = s[0], sg = s[1], sr = s[2];
                    d[0] = b[sb];
                    d[1] = g[sg];
                    d[2] = r[sr];
                    s += 3;
                    d += 3;
                }
            }
        },
        {}, (1 << 18) / std::max(1, source.Width));
}

} // namespace

TByteTable ContrastTable(int amount)
{
    TByteTable table;
    for (int i = 0; i < 256; ++i) {
        int d = std::abs(128 - i);
        int t = d * amount / 256; // C++ division truncates toward zero
        // Example, amount 64: entry 0 has d 128 and t 32, so it clamps to 0; entry 200 has d 72
        // and t 18, so it becomes 218.
        table[i] = ClampByte(i <= 126 ? i - t : i + t);
    }
    return table;
}

void ShiftChannels(const TPixelView& target, const TConstPixelView& source, int blue, int green, int red,
                   int common)
{
    MapChannels(target, source, OffsetTable(blue + common), OffsetTable(green + common), OffsetTable(red + common));
}

void ShiftChannels(QImage& target, const QImage& source, int blue, int green, int red, int common)
{
    Q_ASSERT(source.format() == QImage::Format_BGR888);
    // A caller's mistake here would write past the target's rows, so it stops even where asserts are off.
    if (source.format() != QImage::Format_BGR888 || target.format() != QImage::Format_BGR888 ||
        target.width() < source.width() || target.height() < source.height())
        throw Error("ShiftChannels needs 24-bit bitmaps with the target at least as large as the source");
    ShiftChannels(PixelView(target), ConstPixelView(source), blue, green, red, common);
}

void ApplyContrast(const TPixelView& target, const TConstPixelView& source, int amount, bool doRed, bool doGreen,
                   bool doBlue)
{
    TByteTable contrast = ContrastTable(amount);
    // Unflagged channels go through the identity, so the one pass copies them unchanged.
    TByteTable identity = OffsetTable(0);
    // Each row is read whole before its bytes are written, so in-place work is safe.
    MapChannels(target, source, doBlue ? contrast : identity, doGreen ? contrast : identity,
                doRed ? contrast : identity);
}

void ApplyContrast(QImage& target, QImage& source, int amount, bool doRed, bool doGreen, bool doBlue)
{
    MakeBgr888(source);
    if (&target != &source) {
        MakeBgr888(target);
        // A target of another size or format is replaced by a fresh picture, and its content is
        // dropped.
        if (target.size() != source.size() || target.format() != QImage::Format_BGR888)
            target = QImage(source.size(), QImage::Format_BGR888);
    }
    TConstPixelView in = ConstPixelView(source);
    // bits() detaches an implicitly shared QImage, so in place both views come from the target's
    // now unshared buffer, not from the earlier constBits() view, which could still point at the
    // shared one.
    ApplyContrast(PixelView(target), &target == &source ? TConstPixelView(PixelView(target)) : in, amount, doRed,
                  doGreen, doBlue);
}

void ShiftAndContrast(const TPixelView& target, const TConstPixelView& source, int blue, int green, int red,
                      int brightness, int contrast)
{
    TByteTable table = ContrastTable(contrast);
    // Example: blue 10, brightness 20, contrast 64 and a blue byte of 100; the offset gives 130, d
    // is 2 and t is 0, so the result is 130.
    MapChannels(target, source, Compose(OffsetTable(blue + brightness), table),
                Compose(OffsetTable(green + brightness), table), Compose(OffsetTable(red + brightness), table));
}

QImage CenterCutOut(const QImage& picture)
{
    Q_ASSERT(picture.isNull() || picture.format() == QImage::Format_BGR888);
    QImage sample(kSampleWidth, kSampleHeight, QImage::Format_BGR888);
    // Black shows wherever the cut-out reaches past the picture.
    sample.fill(Qt::black);
    const int left = picture.width() / 2 - kSampleWidth / 2;
    const int top = picture.height() / 2 - kSampleHeight / 2;
    // Example, a 100 x 60 picture: left and top are -40, so sample columns 40..139 and rows 40..99
    // receive picture columns 0..99 and rows 0..59. A null picture copies nothing.
    const int x0 = std::max(0, -left), x1 = std::min(kSampleWidth, picture.width() - left);
    const int y0 = std::max(0, -top), y1 = std::min(kSampleHeight, picture.height() - top);
    for (int y = y0; y < y1; ++y)
        std::memcpy(sample.scanLine(y) + x0 * 3, picture.constScanLine(top + y) + (left + x0) * 3,
                    static_cast<std::size_t>(x1 - x0) * 3);
    return sample;
}

} // namespace lumivo::imaging
