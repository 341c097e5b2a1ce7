#include "workspace/core/FlipReverseRotateLibrary.h"

#include "formats/core/PictureBuffer.h"
#include "platform/core/Parallel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

namespace lumivo::workspace {

namespace {

using Byte = std::uint8_t;

// Source rows are handled in strips of this many rows.
constexpr int kStrip = 32;
// Below about a quarter of a million pixels a second thread costs more than it saves.
constexpr int kMinPixelsForThreads = 1 << 18;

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

bool g_forcePortable = false;

void ReverseRow(Byte* d, const Byte* s, int width)
{
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3 && !g_forcePortable && width > 6)
        ReverseRowSsse3(d, s, width);
    else
        ReverseRowPlain(d, s, width, 0);
}


// Source (x, y) goes to target (y, W - 1 - x) for a quarter turn left (q 1), to (H - 1 - y, x) for one
// right (q 3). Copies the pixels of source columns xa..xb-1 and rows ya..yb-1 one by one.
void TurnRect(int q, const Byte* s0, std::ptrdiff_t sp, Byte* d0, std::ptrdiff_t dp, int w, int h, int xa, int xb,
              int ya, int yb)
{
    for (int y = ya; y < yb; ++y) {
        const Byte* s = s0 + y * sp + static_cast<std::ptrdiff_t>(xa) * 3;
        for (int x = xa; x < xb; ++x, s += 3) {
            Byte* d = q == 1 ? d0 + (w - 1 - x) * dp + static_cast<std::ptrdiff_t>(y) * 3
                             : d0 + x * dp + static_cast<std::ptrdiff_t>(h - 1 - y) * 3;
            CopyPixel(d, s);
        }
    }
}

#define LUMIVO_AVX2 __attribute__((target("avx2")))

// Eight rows of eight pixels, row r at s + r * sp: each row widened to one four-byte slot per pixel, the 8 x 8
// slots transposed, and column i narrowed again into a run of eight pixels at d + i * dp (24 bytes, no byte
// beyond). Negative pitches turn the order of the rows read or of the runs written around.
LUMIVO_AVX2 inline void TransposeBlockAvx2(const Byte* s, std::ptrdiff_t sp, Byte* d, std::ptrdiff_t dp)
{
    const __m256i gather = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 5);
    const __m256i widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5,
                                           -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i narrow = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                            8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    __m256 v[8];
    for (int r = 0; r < 8; ++r) {
        const Byte* p = s + r * sp;
        __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
        __m256i row = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        row = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(row, gather), widen);
        v[r] = _mm256_castsi256_ps(row);
    }
    __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpackhi_ps(v[0], v[1]);
    __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
    __m256 t4 = _mm256_unpacklo_ps(v[4], v[5]), t5 = _mm256_unpackhi_ps(v[4], v[5]);
    __m256 t6 = _mm256_unpacklo_ps(v[6], v[7]), t7 = _mm256_unpackhi_ps(v[6], v[7]);
    __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)), u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)), u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0)), u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0)), u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    v[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    v[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    v[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    v[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    v[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    v[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    v[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    v[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
    for (int i = 0; i < 8; ++i) {
        __m256i column = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_castps_si256(v[i]), narrow), pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * dp), _mm256_castsi256_si128(column));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i * dp + 16), _mm256_extracti128_si256(column, 1));
    }
}

// The 8 x 8 pixel block at (x0, y0) of the source, turned into its place in the target. A left turn (q 1) reads
// the rows downwards and writes source column x into target row w - 1 - x; a right turn reads them upwards
// and writes column x into row x.
LUMIVO_AVX2 inline void TurnBlockAvx2(int q, const Byte* s0, std::ptrdiff_t sp, Byte* d0, std::ptrdiff_t dp, int w,
                                      int h, int x0, int y0)
{
    const std::ptrdiff_t x3 = static_cast<std::ptrdiff_t>(x0) * 3;
    if (q == 1)
        TransposeBlockAvx2(s0 + y0 * sp + x3, sp, d0 + (w - 1 - x0) * dp + static_cast<std::ptrdiff_t>(y0) * 3, -dp);
    else
        TransposeBlockAvx2(s0 + (y0 + 7) * sp + x3, -sp, d0 + x0 * dp + static_cast<std::ptrdiff_t>(h - 8 - y0) * 3,
                           dp);
}

// Source rows of a tall band: 64 of them give 192 bytes, three whole cache lines, of each target row.
constexpr int kTallBand = 64;

// One tall band of source rows (y0 .. y0 + 63), eight source columns at a time: eight blocks are turned into a
// small tile in the cache, then each of its eight target rows is written in one run of 192 bytes, with
// streaming stores where the run starts on a 32-byte boundary. Whole lines written at once are never read
// from memory first, and the rows being read stay in the cache from one column of blocks to the next.
LUMIVO_AVX2 void TurnTallBandAvx2(int q, const Byte* s0, std::ptrdiff_t sp, Byte* d0, std::ptrdiff_t dp, int w,
                                  int h, int y0)
{
    constexpr int kRun = kTallBand * 3;
    alignas(32) Byte tile[8 * kRun];
    const int xEnd = w / 8 * 8;
    // target column of the band's first byte in every target row
    const std::ptrdiff_t column = static_cast<std::ptrdiff_t>(q == 1 ? y0 : h - kTallBand - y0) * 3;
    for (int x0 = 0; x0 < xEnd; x0 += 8) {
        const Byte* s = s0 + static_cast<std::ptrdiff_t>(x0) * 3;
        // The hardware prefetchers do not follow 64 rows read side by side: the stretch of every row four
        // blocks ahead is asked for now (every other block, as a cache line spans more than two). Measured
        // 40 % quicker.
        if ((x0 & 15) == 0 && x0 + 32 < w)
            for (int r = 0; r < kTallBand; ++r)
                _mm_prefetch(reinterpret_cast<const char*>(s + (y0 + r) * sp + 96), _MM_HINT_T0);
        for (int k = 0; k < kTallBand / 8; ++k) {
            // tile row i holds source column x0 + i
            if (q == 1)
                TransposeBlockAvx2(s + (y0 + 8 * k) * sp, sp, tile + 24 * k, kRun);
            else
                TransposeBlockAvx2(s + (y0 + kTallBand - 1 - 8 * k) * sp, -sp, tile + 24 * k, kRun);
        }
        for (int i = 0; i < 8; ++i) {
            const int x = x0 + i;
            Byte* d = d0 + (q == 1 ? w - 1 - x : x) * dp + column;
            const Byte* t = tile + i * kRun;
            if ((reinterpret_cast<std::uintptr_t>(d) & 31) == 0) {
                for (int b = 0; b < kRun; b += 32)
                    _mm256_stream_si256(reinterpret_cast<__m256i*>(d + b),
                                        _mm256_load_si256(reinterpret_cast<const __m256i*>(t + b)));
            } else {
                for (int b = 0; b < kRun; b += 32)
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + b),
                                        _mm256_load_si256(reinterpret_cast<const __m256i*>(t + b)));
            }
        }
    }
    TurnRect(q, s0, sp, d0, dp, w, h, xEnd, w, y0, y0 + kTallBand);
    // the streaming stores are seen by other threads once the band is reported done
    _mm_sfence();
}

// One band of eight source rows at a time, in 8 x 8 pixel blocks from left to right.
LUMIVO_AVX2 void TurnBandsAvx2(int q, const Byte* s0, std::ptrdiff_t sp, Byte* d0, std::ptrdiff_t dp, int w, int h,
                               int firstBand, int lastBand)
{
    const int xEnd = w / 8 * 8;
    for (int band = firstBand; band < lastBand; ++band) {
        const int y0 = band * 8;
        for (int x0 = 0; x0 < xEnd; x0 += 8)
            TurnBlockAvx2(q, s0, sp, d0, dp, w, h, x0, y0);
        TurnRect(q, s0, sp, d0, dp, w, h, xEnd, w, y0, y0 + 8);
    }
}

// Tall bands of source rows shared out between the threads, each writing its own whole cache lines of every
// target row; the last rows in bands of eight.
template <typename Steps>
void TurnQuarterAvx2(int q, const Byte* s0, std::ptrdiff_t sp, Byte* d0, std::ptrdiff_t dp, int w, int h,
                     Steps&& steps)
{
    const int tall = h / kTallBand;
    ForEachBlock(
        tall, 1, [&](int first, int last, int) {
            for (int band = first; band < last; ++band)
                TurnTallBandAvx2(q, s0, sp, d0, dp, w, h, band * kTallBand);
        },
        [&](int done) { steps(static_cast<long long>(kTallBand) * done); },
        kMinPixelsForThreads / std::max(1, kTallBand * w));
    // the rows below the last tall band, in bands of eight and then one by one
    const int bands = h / 8;
    steps(8LL * bands);
    TurnBandsAvx2(q, s0, sp, d0, dp, w, h, tall * (kTallBand / 8), bands);
    steps(h);
    TurnRect(q, s0, sp, d0, dp, w, h, 0, w, bands * 8, h);
}

// Plain form: strips of 32 source rows in 32 x 32 pixel tiles, so that the rows read and the rows written
// both stay in the cache.
template <typename Steps>
void TurnQuarterPlain(int q, const Byte* s0, std::ptrdiff_t sp, Byte* d0, std::ptrdiff_t dp, int w, int h,
                      Steps&& steps)
{
    const int strips = (h + kStrip - 1) / kStrip;
    ForEachBlock(
        strips, 2,
        [&](int first, int last, int) {
            for (int strip = first; strip < last; ++strip) {
                const int y0 = strip * kStrip;
                const int y1 = std::min(h, y0 + kStrip);
                for (int x0 = 0; x0 < w; x0 += kStrip)
                    TurnRect(q, s0, sp, d0, dp, w, h, x0, std::min(w, x0 + kStrip), y0, y1);
            }
        },
        [&](int done) { steps(std::min<long long>(h, static_cast<long long>(done) * kStrip)); },
        kMinPixelsForThreads / std::max(1, kStrip * w));
}

// steps(n): sends the progress steps of the source rows up to n, before they are copied.
template <typename Steps>
void TurnQuarter(int q, const Byte* s0, std::ptrdiff_t sp, Byte* d0, std::ptrdiff_t dp, int w, int h, Steps&& steps)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !g_forcePortable)
        TurnQuarterAvx2(q, s0, sp, d0, dp, w, h, steps);
    else
        TurnQuarterPlain(q, s0, sp, d0, dp, w, h, steps);
}

} // namespace

QImage FlipReverse(bool flip, bool reverse, const QImage& source, const ProgressSink& progress)
{
    if (source.format() != QImage::Format_BGR888)
        throw EBitmapError("Can Flip/Reverse only 24-bit bitmap");
    const int w = source.width(), h = source.height();
    QImage result = formats::AllocatePicture(w, h);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    // Source row r counts one step, (r + 1) * 100 / H; rows go to the threads in blocks, and the steps are sent
    // from this thread as the unbroken run of rows done grows.
    int announced = 0;
    Byte* d0 = result.bits();
    const std::ptrdiff_t dp = result.bytesPerLine();
    ForEachBlock(
        h, 64,
        [&](int first, int last, int) {
            for (int r = first; r < last; ++r) {
                int t = flip ? h - 1 - r : r;
                const Byte* s = source.constScanLine(r);
                Byte* d = d0 + t * dp;
                if (reverse)
                    ReverseRow(d, s, w);
                else
                    std::memcpy(d, s, rowBytes);
            }
        },
        [&](int done) {
            for (; announced < done; ++announced)
                Send(progress, kProgressStep, static_cast<int>((static_cast<long long>(announced) + 1) * 100 / h));
        },
        kMinPixelsForThreads / std::max(1, w));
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
        ForEachBlock(
            h, 64,
            [&](int first, int last, int) {
                for (int y = first; y < last; ++y)
                    std::memcpy(d0 + y * dp, s0 + y * sp, static_cast<std::size_t>(w) * 3);
            },
            [&](int done) {
                while (c < done)
                    step();
            },
            kMinPixelsForThreads / std::max(1, w));
        break;
    case 2:
        step();
        ForEachBlock(
            h, 64,
            [&](int first, int last, int) {
                for (int y = first; y < last; ++y)
                    ReverseRow(d0 + (h - 1 - y) * dp, s0 + y * sp, w);
            },
            {}, kMinPixelsForThreads / std::max(1, w));
        break;
    default:
        TurnQuarter(q, s0, sp, d0, dp, w, h, [&](long long rowsDone) {
            while (c < rowsDone)
                step();
        });
        break;
    }
    Send(progress, kProgressFinished, 0);
    return result;
}

namespace detail {
void ForcePortableTransforms(bool portable) { g_forcePortable = portable; }
} // namespace detail

} // namespace lumivo::workspace
