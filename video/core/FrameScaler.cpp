#include "video/core/FrameScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <QtGlobal>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumivo::video {

// Format_RGB32 keeps a pixel as 0xffRRGGBB in native order: these bytes are that only on a little-endian machine.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the scaler writes Format_RGB32 as blue, green, red, 255 in bytes");

namespace {

constexpr int kShift = 14;
constexpr int kOne = 1 << kShift;
constexpr int kRound = 1 << (kShift - 1);

// Source byte of blue, green and red, and bytes per pixel.
struct TOrder {
    int B, G, R, Bytes;
};
TOrder OrderOf(TScalePixels pixels)
{
    switch (pixels) {
    case TScalePixels::Rgb24: return {2, 1, 0, 3};
    case TScalePixels::Bgr24: return {0, 1, 2, 3};
    default: return {0, 1, 2, 4};
    }
}

inline std::uint8_t Clamp8(int v)
{
    v >>= kShift;
    return std::uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One source row across: count output pixels of four bytes (blue, green, red, unused).
void AcrossPlain(const std::uint8_t* row, const FrameScaler::TAxis& a, TOrder o, std::uint8_t* out)
{
    for (int i = 0; i < a.Count; ++i, out += 4) {
        const std::uint8_t* s = row + std::ptrdiff_t(a.Start[i]) * o.Bytes;
        const std::int16_t* w = &a.Weights[std::size_t(i) * a.Taps];
        int b = kRound, g = kRound, r = kRound;
        for (int k = 0; k < a.Used[i]; ++k, s += o.Bytes) {
            b += w[k] * s[o.B];
            g += w[k] * s[o.G];
            r += w[k] * s[o.R];
        }
        out[0] = Clamp8(b);
        out[1] = Clamp8(g);
        out[2] = Clamp8(r);
        out[3] = 0;
    }
}

// Output pixels [from, count) of one row down from the scaled rows.
void DownPlain(const std::uint8_t* const* rows, const std::int16_t* w, int used, int from, int count, std::uint8_t* out)
{
    for (int x = from; x < count; ++x) {
        int b = kRound, g = kRound, r = kRound;
        for (int k = 0; k < used; ++k) {
            const std::uint8_t* p = rows[k] + 4 * x;
            b += w[k] * p[0];
            g += w[k] * p[1];
            r += w[k] * p[2];
        }
        std::uint8_t* d = out + 4 * x;
        d[0] = Clamp8(b);
        d[1] = Clamp8(g);
        d[2] = Clamp8(r);
        d[3] = 255;
    }
}

#if defined(__x86_64__)
inline __m128i PairOf(const std::int16_t* w)
{
    std::int32_t pair;
    std::memcpy(&pair, w, sizeof pair);
    return _mm_set1_epi32(pair);
}

// Each weight pair multiplies two neighbouring source pixels at once: the shuffle puts a channel of the two
// side by side in 16-bit lanes, and one multiply-add gives that channel's share. Reads 8 bytes from each
// pair's first pixel, so a 24-bit row needs two readable bytes after its last pixel. Pairs is a fixed count
// (the table is uniform); 0 runs the table's own count.
template <int Pairs>
__attribute__((target("ssse3"), always_inline)) inline __m128i PixelAcross(const std::uint8_t* row,
                                                                           const FrameScaler::TAxis& a, int bytes,
                                                                           __m128i spread, int i)
{
    const int pairs = Pairs ? Pairs : a.Taps / 2;
    const std::uint8_t* s = row + std::ptrdiff_t(a.Start[std::size_t(i)]) * bytes;
    const __m128i* w = reinterpret_cast<const __m128i*>(a.Pairs.data()) + std::ptrdiff_t(i) * pairs;
    __m128i acc = _mm_set1_epi32(kRound);
    for (int k = 0; k < pairs; ++k, s += 2 * bytes) {
        const __m128i two = _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), spread);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(two, _mm_loadu_si128(w + k)));
    }
    return _mm_srai_epi32(acc, kShift);
}

template <int Pairs>
__attribute__((target("ssse3"))) void AcrossSsse3(const std::uint8_t* row, const FrameScaler::TAxis& a, TOrder o,
                                                  std::uint8_t* out)
{
    const int n = o.Bytes;
    // The fourth lane stays 0, as the plain code leaves the unused byte.
    const __m128i spread = _mm_setr_epi8(char(o.B), -1, char(n + o.B), -1, char(o.G), -1, char(n + o.G), -1,
                                         char(o.R), -1, char(n + o.R), -1, -1, -1, -1, -1);
    int i = 0;
    for (; i + 4 <= a.Count; i += 4) {
        const __m128i p0 = PixelAcross<Pairs>(row, a, n, spread, i), p1 = PixelAcross<Pairs>(row, a, n, spread, i + 1);
        const __m128i p2 = PixelAcross<Pairs>(row, a, n, spread, i + 2), p3 = PixelAcross<Pairs>(row, a, n, spread, i + 3);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), packed);
    }
    for (; i < a.Count; ++i) {
        const __m128i p = PixelAcross<Pairs>(row, a, n, spread, i);
        const std::int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(p, p), _mm_setzero_si128()));
        std::memcpy(out + 4 * i, &four, 4);
    }
}

using TAcross = void (*)(const std::uint8_t*, const FrameScaler::TAxis&, TOrder, std::uint8_t*);
TAcross AcrossFor(int taps)
{
    switch (taps) {
    case 2: return AcrossSsse3<1>;
    case 4: return AcrossSsse3<2>;
    case 6: return AcrossSsse3<3>;
    case 8: return AcrossSsse3<4>;
    default: return AcrossSsse3<0>;
    }
}

// The weights of scaled rows k and k + 1 as one 32-bit pair; an odd last row pairs with a zero weight.
inline std::int32_t RowPair(const std::int16_t* w, int k, int used)
{
    std::int32_t pair = std::uint16_t(w[k]);
    if (k + 1 < used)
        std::memcpy(&pair, w + k, sizeof pair);
    return pair;
}

// Four output pixels at a time: two scaled rows per multiply-add, their bytes interleaved (an odd last row
// goes with a row of zeros).
__attribute__((target("sse2"))) int DownSse2(const std::uint8_t* const* rows, const std::int16_t* w, int used,
                                             int from, int count, std::uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(kRound);
    const __m128i opaque = _mm_set1_epi32(std::int32_t(0xff000000u));
    int x = from;
    for (; x + 4 <= count; x += 4) {
        __m128i a0 = round, a1 = round, a2 = round, a3 = round;
        for (int k = 0; k < used; k += 2) {
            const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + 4 * x));
            const __m128i bottom =
                k + 1 < used ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + 4 * x)) : zero;
            const __m128i pair = _mm_set1_epi32(RowPair(w, k, used));
            const __m128i lo = _mm_unpacklo_epi8(top, bottom), hi = _mm_unpackhi_epi8(top, bottom);
            a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), pair));
            a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), pair));
            a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), pair));
            a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), pair));
        }
        const __m128i packed = _mm_packus_epi16(
            _mm_packs_epi32(_mm_srai_epi32(a0, kShift), _mm_srai_epi32(a1, kShift)),
            _mm_packs_epi32(_mm_srai_epi32(a2, kShift), _mm_srai_epi32(a3, kShift)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_or_si128(packed, opaque));
    }
    return x;
}

// The same eight pixels at a time; the unpacks and packs stay within each 128-bit half, so the pixels come
// out in order.
__attribute__((target("avx2"))) int DownAvx2(const std::uint8_t* const* rows, const std::int16_t* w, int used,
                                             int count, std::uint8_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi32(kRound);
    const __m256i opaque = _mm256_set1_epi32(std::int32_t(0xff000000u));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i a0 = round, a1 = round, a2 = round, a3 = round;
        for (int k = 0; k < used; k += 2) {
            const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + 4 * x));
            const __m256i bottom =
                k + 1 < used ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + 4 * x)) : zero;
            const __m256i pair = _mm256_set1_epi32(RowPair(w, k, used));
            const __m256i lo = _mm256_unpacklo_epi8(top, bottom), hi = _mm256_unpackhi_epi8(top, bottom);
            a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), pair));
            a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), pair));
            a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), pair));
            a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), pair));
        }
        const __m256i packed = _mm256_packus_epi16(
            _mm256_packs_epi32(_mm256_srai_epi32(a0, kShift), _mm256_srai_epi32(a1, kShift)),
            _mm256_packs_epi32(_mm256_srai_epi32(a2, kShift), _mm256_srai_epi32(a3, kShift)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_or_si256(packed, opaque));
    }
    return x;
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

void BuildScaleAxis(FrameScaler::TAxis& axis, int source, int target, int first, int count, bool pairwise)
{
    if (axis.Source == source && axis.Target == target && axis.First == first && axis.Count == count &&
        axis.Pairwise == pairwise && !axis.Start.empty())
        return;
    const double scale = double(source) / target;
    std::vector<int> start(static_cast<std::size_t>(count), 0);
    std::vector<std::vector<int>> weights(static_cast<std::size_t>(count));
    int taps = 1;
    for (int i = 0; i < count; ++i) {
        // Pixel j covers [j, j + 1). Enlarging weighs the two pixels nearest the output pixel's centre by
        // distance (bilinear); reducing weighs every pixel by how much of it the output pixel covers (the
        // area average), which keeps edges as crisp as the step allows and lets no detail alias.
        std::vector<double> w;
        int lo = 0;
        if (scale <= 1.0) {
            const double centre = (first + i + 0.5) * scale;
            lo = std::max(0, int(std::floor(centre - 1.5)));
            const int hi = std::min(source - 1, int(std::ceil(centre + 0.5)));
            for (int j = lo; j <= hi; ++j)
                w.push_back(std::max(0.0, 1.0 - std::abs(j + 0.5 - centre)));
        } else {
            const double from = (first + i) * scale, to = (first + i + 1) * scale;
            lo = std::max(0, int(std::floor(from)));
            const int hi = std::min(source - 1, int(std::ceil(to)) - 1);
            for (int j = lo; j <= hi; ++j)
                w.push_back(std::max(0.0, std::min(to, j + 1.0) - std::max(from, double(j))));
        }
        double total = 0;
        for (const double v : w)
            total += v;
        // To 14 bits, the rounding's remainder going to the largest weight, so that a plain area stays plain.
        std::vector<int> q(w.size());
        int sum = 0;
        std::size_t largest = 0;
        for (std::size_t k = 0; k < w.size(); ++k) {
            q[k] = int(std::lround(w[k] / total * kOne));
            sum += q[k];
            if (w[k] > w[largest])
                largest = k;
        }
        q[largest] += kOne - sum;
        int from = 0, to = int(q.size());
        while (from < to && q[std::size_t(from)] == 0)
            ++from;
        while (to > from && q[std::size_t(to) - 1] == 0)
            --to;
        start[std::size_t(i)] = lo + from;
        weights[std::size_t(i)].assign(q.begin() + from, q.begin() + to);
        taps = std::max(taps, to - from);
    }
    bool uniform = false;
    if (pairwise) {
        // One even count for all, the window moved inside the source where it would stick out.
        taps += taps % 2;
        uniform = source >= taps;
        for (int i = 0; i < count && uniform; ++i) {
            std::vector<int>& w = weights[std::size_t(i)];
            int& s = start[std::size_t(i)];
            while (int(w.size()) < taps && s + int(w.size()) < source)
                w.push_back(0);
            while (int(w.size()) < taps) {
                w.insert(w.begin(), 0);
                --s;
            }
        }
    }
    axis.Source = source;
    axis.Target = target;
    axis.First = first;
    axis.Count = count;
    axis.Pairwise = pairwise;
    axis.Taps = taps;
    axis.Uniform = uniform;
    axis.Start = std::move(start);
    axis.Used.assign(static_cast<std::size_t>(count), 0);
    axis.Weights.assign(std::size_t(count) * std::size_t(taps), 0);
    for (int i = 0; i < count; ++i) {
        const std::vector<int>& w = weights[std::size_t(i)];
        axis.Used[std::size_t(i)] = int(w.size());
        std::copy(w.begin(), w.end(), axis.Weights.begin() + std::ptrdiff_t(i) * taps);
    }
    axis.Pairs.clear();
    if (uniform) {
        axis.Pairs.resize(axis.Weights.size() * 2);
        for (std::size_t k = 0; k < axis.Weights.size(); k += 2) {
            std::int32_t pair;
            std::memcpy(&pair, &axis.Weights[k], sizeof pair);
            std::fill_n(axis.Pairs.begin() + std::ptrdiff_t(k) * 2, 4, pair);
        }
    }
}

bool FrameScaler::Scale(const TScaleSource& source, QSize target, QRect part, std::uint8_t* dst,
                        std::ptrdiff_t dstPitch, bool allowSimd)
{
    if (!source.Bits || source.Width <= 0 || source.Height <= 0 || target.isEmpty() || part.isEmpty() ||
        !QRect(QPoint(0, 0), target).contains(part))
        return false;
    BuildScaleAxis(m_across, source.Width, target.width(), part.x(), part.width(), true);
    BuildScaleAxis(m_down, source.Height, target.height(), part.y(), part.height(), false);
    const TOrder order = OrderOf(source.Pixels);
    bool simd = false, wide = false;
#if defined(__x86_64__)
    simd = allowSimd && HasSsse3();
    wide = simd && HasAvx2();
    const TAcross across = AcrossFor(m_across.Taps);
#endif
    (void)allowSimd;
    (void)wide;
    const bool simdAcross = simd && m_across.Uniform;
    const std::size_t stride = (std::size_t(part.width()) * 4 + 15) / 16 * 16;
    const int ringSize = m_down.Taps;
    m_rows.resize(std::size_t(ringSize) * stride);
    m_rowInSlot.assign(std::size_t(ringSize), -1);
    // The row at the highest address: a pairwise read of a 24-bit row may run two bytes past its end.
    const int highest = source.Pitch >= 0 ? source.Height - 1 : 0;
    auto sourceRow = [&](int r) {
        const std::uint8_t* row = source.Bits + std::ptrdiff_t(r) * source.Pitch;
        if (!simdAcross || order.Bytes != 3 || r != highest)
            return row;
        m_lastRow.assign(std::size_t(source.Width) * 3 + 8, 0);
        std::memcpy(m_lastRow.data(), row, std::size_t(source.Width) * 3);
        return static_cast<const std::uint8_t*>(m_lastRow.data());
    };
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(ringSize));
    for (int y = 0; y < m_down.Count; ++y) {
        const int first = m_down.Start[std::size_t(y)], used = m_down.Used[std::size_t(y)];
        for (int k = 0; k < used; ++k) {
            const int r = first + k;
            const std::size_t slot = std::size_t(r % ringSize);
            std::uint8_t* scaled = m_rows.data() + slot * stride;
            if (m_rowInSlot[slot] != r) {
#if defined(__x86_64__)
                if (simdAcross)
                    across(sourceRow(r), m_across, order, scaled);
                else
#endif
                    AcrossPlain(sourceRow(r), m_across, order, scaled);
                m_rowInSlot[slot] = r;
            }
            rows[std::size_t(k)] = scaled;
        }
        const std::int16_t* w = &m_down.Weights[std::size_t(y) * std::size_t(ringSize)];
        std::uint8_t* out = dst + std::ptrdiff_t(y) * dstPitch;
        int done = 0;
#if defined(__x86_64__)
        if (wide)
            done = DownAvx2(rows.data(), w, used, part.width(), out);
        if (simd)
            done = DownSse2(rows.data(), w, used, done, part.width(), out);
#endif
        DownPlain(rows.data(), w, used, done, part.width(), out);
    }
    return true;
}

} // namespace lumivo::video
