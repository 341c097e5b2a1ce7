#include "workspace/core/FlipReverseRotateLibrary.h"

#include "formats/core/PictureBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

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

void ReverseRowPlain(Byte* d, const Byte* s, int width, int from)
{
    const Byte* p = s + static_cast<std::ptrdiff_t>(width - 1 - from) * 3;
    d += static_cast<std::ptrdiff_t>(from) * 3;
    for (int x = from; x < width; ++x, p -= 3, d += 3)
        CopyPixel(d, p);
}

// Five pixels per 16-byte vector: one shuffle turns their order around. Each store writes one byte past
// the five pixels, onto the first byte of the next pixel, which the next store writes properly; each load
// reads one byte past its five pixels, which lies inside the row because pixel 0 is left to the plain loop.
__attribute__((target("ssse3"))) void ReverseRowSsse3(Byte* d, const Byte* s, int width)
{
    const __m128i order = _mm_setr_epi8(12, 13, 14, 9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, 15);
    CopyPixel(d, s + static_cast<std::ptrdiff_t>(width - 1) * 3);
    int x = 1;
    for (; x + 5 < width; x += 5) {
        const Byte* p = s + static_cast<std::ptrdiff_t>(width - 5 - x) * 3;
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + static_cast<std::ptrdiff_t>(x) * 3), _mm_shuffle_epi8(v, order));
    }
    ReverseRowPlain(d, s, width, x);
}

void ReverseRow(Byte* d, const Byte* s, int width)
{
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3 && width > 6)
        ReverseRowSsse3(d, s, width);
    else
        ReverseRowPlain(d, s, width, 0);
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
        // q 1: source (x, y) goes to target (y, W - 1 - x); q 3: to target (H - 1 - y, x). Target rows are
        // written left to right a pixel at a time as four-byte words; the fourth byte lands on the next pixel,
        // written right after, so only the last pixel of a tile row is copied as three bytes.
        for (int y0 = 0; y0 < h; y0 += kStrip) {
            const int y1 = std::min(h, y0 + kStrip);
            for (int y = y0; y < y1; ++y)
                step();
            for (int x0 = 0; x0 < w; x0 += kStrip) {
                const int x1 = std::min(w, x0 + kStrip);
                const bool lastColumns = x1 == w; // the source's last pixel has no byte after it to read
                for (int x = x0; x < x1; ++x) {
                    const bool wide = !(lastColumns && x == w - 1);
                    Byte* d;
                    const Byte* s;
                    std::ptrdiff_t sourceStep;
                    if (q == 1) {
                        d = d0 + (w - 1 - x) * dp + static_cast<std::ptrdiff_t>(y0) * 3;
                        s = s0 + y0 * sp + static_cast<std::ptrdiff_t>(x) * 3;
                        sourceStep = sp;
                    } else {
                        d = d0 + x * dp + static_cast<std::ptrdiff_t>(h - y1) * 3;
                        s = s0 + (y1 - 1) * sp + static_cast<std::ptrdiff_t>(x) * 3;
                        sourceStep = -sp;
                    }
                    const int n = y1 - y0;
                    int k = 0;
                    if (wide)
                        for (; k + 1 < n; ++k, s += sourceStep, d += 3) {
                            std::uint32_t word;
                            std::memcpy(&word, s, 4);
                            std::memcpy(d, &word, 4);
                        }
                    for (; k < n; ++k, s += sourceStep, d += 3)
                        CopyPixel(d, s);
                }
            }
        }
        break;
    }
    Send(progress, kProgressFinished, 0);
    return result;
}

} // namespace lumivo::workspace
