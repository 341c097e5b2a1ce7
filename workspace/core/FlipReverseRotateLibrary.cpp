#include "workspace/core/FlipReverseRotateLibrary.h"

#include "formats/core/PictureBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace lumivo::workspace {

namespace {

using Byte = std::uint8_t;

// Source rows are handled in strips of this many rows; a strip of a rotation is walked in square tiles so
// that both the rows read and the rows written stay in the cache.
constexpr int kStrip = 32;

void Send(const ProgressSink& progress, int wParam, int lParam)
{
    if (progress)
        progress(wParam, lParam);
}

inline void CopyPixel(Byte* d, const Byte* s)
{
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

void ReverseRow(Byte* d, const Byte* s, int width)
{
    const Byte* p = s + static_cast<std::ptrdiff_t>(width - 1) * 3;
    int x = 0;
    // four pixels at a time: twelve bytes read and written as three words
    for (; x + 4 <= width; x += 4, p -= 12, d += 12) {
        Byte block[12] = {p[0], p[1], p[2], p[-3], p[-2], p[-1], p[-6], p[-5], p[-4], p[-9], p[-8], p[-7]};
        std::memcpy(d, block, 12);
    }
    for (; x < width; ++x, p -= 3, d += 3)
        CopyPixel(d, p);
}

} // namespace

QImage FlipReverse(bool flip, bool reverse, const QImage& source, const ProgressSink& progress)
{
    if (source.format() != QImage::Format_BGR888)
        throw EBitmapError("Can Flip/Reverse only 24-bit bitmap");
    const int w = source.width(), h = source.height();
    QImage result = formats::AllocatePicture(w, h);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    for (int r = 0; r < h; ++r) {
        Send(progress, kProgressStep, static_cast<int>((static_cast<long long>(r) + 1) * 100 / h));
        int t = flip ? h - 1 - r : r;
        const Byte* s = source.constScanLine(r);
        Byte* d = result.scanLine(t);
        if (reverse)
            ReverseRow(d, s, w);
        else
            std::memcpy(d, s, rowBytes);
    }
    Send(progress, kProgressFinished, 0);
    return result;
}

QImage Rotate90(int angle, const QImage& source, const ProgressSink& progress)
{
    if (source.format() != QImage::Format_BGR888)
        throw EBitmapError("Can Rotate90 only 24-bit bitmap");
    if (angle % 90 != 0)
        throw EBitmapError("Rotate90:  Angle not positive multiple of 90 degrees");
    const int q = ((angle / 90) % 4 + 4) % 4;
    const int w = source.width(), h = source.height();
    long long c = 0;
    auto step = [&] {
        ++c;
        Send(progress, kProgressStep, static_cast<int>(c * 100 / h));
    };

    QImage result = (q == 1 || q == 3) ? formats::AllocatePicture(h, w) : formats::AllocatePicture(w, h);
    const std::ptrdiff_t sp = source.bytesPerLine();
    const std::ptrdiff_t dp = result.bytesPerLine();
    const Byte* s0 = source.constBits();
    Byte* d0 = result.bits();

    switch (q) {
    case 0:
        for (int y = 0; y < h; ++y) {
            step();
            std::memcpy(d0 + y * dp, s0 + y * sp, static_cast<std::size_t>(w) * 3);
        }
        break;
    case 2:
        step();
        for (int y = 0; y < h; ++y)
            ReverseRow(d0 + (h - 1 - y) * dp, s0 + y * sp, w);
        break;
    default:
        // q 1: source (x, y) goes to target (y, W - 1 - x); q 3: to target (H - 1 - y, x).
        for (int y0 = 0; y0 < h; y0 += kStrip) {
            const int y1 = std::min(h, y0 + kStrip);
            for (int y = y0; y < y1; ++y)
                step();
            for (int x0 = 0; x0 < w; x0 += kStrip) {
                const int x1 = std::min(w, x0 + kStrip);
                for (int x = x0; x < x1; ++x) {
                    const Byte* s = s0 + y0 * sp + static_cast<std::ptrdiff_t>(x) * 3;
                    if (q == 1) {
                        Byte* d = d0 + (w - 1 - x) * dp + static_cast<std::ptrdiff_t>(y0) * 3;
                        for (int y = y0; y < y1; ++y, s += sp, d += 3)
                            CopyPixel(d, s);
                    } else {
                        Byte* d = d0 + x * dp + static_cast<std::ptrdiff_t>(h - 1 - y0) * 3;
                        for (int y = y0; y < y1; ++y, s += sp, d -= 3)
                            CopyPixel(d, s);
                    }
                }
            }
        }
        break;
    }
    Send(progress, kProgressFinished, 0);
    return result;
}

} // namespace lumivo::workspace
