#include "imaging/core/resample.h"

#include "imaging/core/PixelBuffer.h"
#include "platform/core/Error.h"
#include "platform/core/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace lumivo::imaging {

// Every weight and every sum here is a 32-bit float, each operation rounded on its own (the build forbids
// contracting a multiply and an add into one step), so that results are the same bit for bit on every path.

float BoxFilter(float x) { return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f; }

float TriangleFilter(float x)
{
    float a = std::fabs(x);
    return a < 1.0f ? 1.0f - a : 0.0f;
}

float HermiteFilter(float x)
{
    float a = std::fabs(x);
    if (a < 1.0f)
        return (2.0f * a - 3.0f) * (a * a) + 1.0f;
    return 0.0f;
}

float BellFilter(float x)
{
    float a = std::fabs(x);
    if (a < 0.5f)
        return 0.75f - a * a;
    if (a < 1.5f) {
        float t = a - 1.5f;
        return 0.5f * (t * t);
    }
    return 0.0f;
}

float SplineFilter(float x)
{
    float a = std::fabs(x);
    if (a < 1.0f) {
        float a2 = a * a;
        return 0.5f * (a2 * a) - a2 + 2.0f / 3.0f;
    }
    if (a < 2.0f) {
        float t = 2.0f - a;
        return (t * t * t) / 6.0f;
    }
    return 0.0f;
}

namespace {

// sin(u) / u with u = pi * t rounded to a float; the quotient is taken in double and rounded once.
float Sinc(float t)
{
    if (t == 0.0f)
        return 1.0f;
    float u = static_cast<float>(M_PI * static_cast<double>(t));
    return static_cast<float>(std::sin(static_cast<double>(u)) / static_cast<double>(u));
}

} // namespace

float Lanczos3Filter(float x)
{
    float a = std::fabs(x);
    if (a < 3.0f)
        return Sinc(a) * Sinc(a / 3.0f);
    return 0.0f;
}

float MitchellFilter(float x)
{
    float a = std::fabs(x);
    float a2 = a * a;
    float a3 = a2 * a;
    if (a < 1.0f)
        return (7.0f * a3 - 12.0f * a2 + 16.0f / 3.0f) / 6.0f;
    if (a < 2.0f)
        return (-(7.0f / 3.0f) * a3 + 12.0f * a2 - 20.0f * a + 32.0f / 3.0f) / 6.0f;
    return 0.0f;
}

const std::array<TResampleFilter, 7>& ResampleFilters()
{
    static const std::array<TResampleFilter, 7> filters = {{
        {"Box", BoxFilter, 0.5f},
        {"Triangle", TriangleFilter, 1.0f},
        {"Hermite", HermiteFilter, 1.0f},
        {"Bell", BellFilter, 1.5f},
        {"B-Spline", SplineFilter, 2.0f},
        {"Lanczos3", Lanczos3Filter, 3.0f},
        {"Mitchell", MitchellFilter, 2.0f},
    }};
    return filters;
}

const TResampleFilter* FindResampleFilter(std::string_view name)
{
    for (const auto& filter : ResampleFilters())
        if (name == filter.Name)
            return &filter;
    return nullptr;
}

const TResampleFilter& DefaultResampleFilter() { return ResampleFilters()[5]; }

float ResampleScale(int targetLength, int sourceLength)
{
    if (sourceLength == 1)
        return static_cast<float>(targetLength) / static_cast<float>(sourceLength);
    return static_cast<float>(targetLength - 1) / static_cast<float>(sourceLength - 1);
}

namespace {

// A source position brought inside 0..n-1: mirrored about the first pixel on the left, about the outer border
// of the last pixel on the right; whatever still falls outside (kernels wider than the source) is clamped.
std::int32_t SourceIndex(long long j, int n)
{
    long long k = j;
    if (j < 0)
        k = -j;
    else if (j >= n)
        k = 2LL * n - 1 - j;
    k = std::clamp<long long>(k, 0, n - 1);
    return static_cast<std::int32_t>(k);
}

ContributorList BuildList(float center, float scale, TFilterFunction filter, float radius, int n)
{
    ContributorList list;
    auto add = [&](long long j, float weight) {
        if (weight != 0.0f)
            list.p.push_back({SourceIndex(j, n), weight});
    };
    if (scale < 1.0f) {
        float width = radius / scale;
        float fscale = 1.0f / scale;
        long long lo = static_cast<long long>(std::floor(static_cast<double>(center) - static_cast<double>(width)));
        long long hi = static_cast<long long>(std::ceil(static_cast<double>(center) + static_cast<double>(width)));
        for (long long j = lo; j <= hi; ++j) {
            float distance = center - static_cast<float>(j);
            add(j, filter(distance / fscale) / fscale);
        }
    } else {
        long long lo = static_cast<long long>(std::floor(static_cast<double>(center) - static_cast<double>(radius)));
        long long hi = static_cast<long long>(std::ceil(static_cast<double>(center) + static_cast<double>(radius)));
        for (long long j = lo; j <= hi; ++j)
            add(j, filter(center - static_cast<float>(j)));
    }
    list.n = static_cast<std::int32_t>(list.p.size());
    return list;
}

} // namespace

namespace {

// How one axis is resampled: its scale, and whether its one target pixel stands for the whole source.
struct TAxis {
    float scale;
    bool single;
    int sourceLength;
};

TAxis Axis(int targetLength, int sourceLength)
{
    TAxis axis{ResampleScale(targetLength, sourceLength), targetLength == 1 && sourceLength > 1, sourceLength};
    // One target pixel from a longer source gives a scale of 0, which the shrinking formulas cannot take.
    // That pixel is then filtered as a one-pixel reduction of the whole source (scale 1 / length), centred
    // on the middle of the source so that it stands for the picture as a whole.
    if (axis.single)
        axis.scale = 1.0f / static_cast<float>(sourceLength);
    return axis;
}

ContributorList BuildAt(const TAxis& axis, int i, TFilterFunction filter, float radius)
{
    float center = axis.single ? static_cast<float>(axis.sourceLength - 1) / 2.0f
                               : static_cast<float>(i) / axis.scale;
    return BuildList(center, axis.scale, filter, radius, axis.sourceLength);
}

} // namespace

std::vector<ContributorList> BuildContributors(int targetLength, int sourceLength, TFilterFunction filter,
                                               float radius, const std::function<void()>& step)
{
    std::vector<ContributorList> lists;
    lists.reserve(static_cast<std::size_t>(targetLength));
    const TAxis axis = Axis(targetLength, sourceLength);
    for (int i = 0; i < targetLength; ++i) {
        if (step)
            step();
        lists.push_back(BuildAt(axis, i, filter, radius));
    }
    return lists;
}

namespace {

// The widest vector code the passes may use; tests lower it to check every path gives the same bytes.
std::atomic<int> g_simdLimit{static_cast<int>(detail::TResampleCode::Avx512)};

detail::TResampleCode BestCode()
{
    static const detail::TResampleCode best = [] {
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl"))
            return detail::TResampleCode::Avx512;
        if (__builtin_cpu_supports("avx2"))
            return detail::TResampleCode::Avx2;
        return detail::TResampleCode::Portable;
    }();
    return best;
}

detail::TResampleCode Code()
{
    return static_cast<detail::TResampleCode>(
        std::min(static_cast<int>(BestCode()), g_simdLimit.load(std::memory_order_relaxed)));
}

bool UseAvx2() { return Code() != detail::TResampleCode::Portable; }

// Sum to byte: above 255 is 255, below 0 is 0, otherwise the nearest integer with halves to even.
inline std::uint8_t SumToByte(float sum)
{
    if (sum > 255.0f)
        return 255;
    if (sum < 0.0f)
        return 0;
    float lower = std::floor(sum);
    float diff = sum - lower;
    int result = static_cast<int>(lower);
    if (diff > 0.5f || (diff == 0.5f && (result & 1)))
        ++result;
    return static_cast<std::uint8_t>(result);
}

// Contributor lists laid out flat for the passes: list i runs from start[i] to start[i + 1].
struct TFlatLists {
    std::vector<std::int32_t> start;
    std::vector<std::ptrdiff_t> offset; // source index already multiplied by its stride
    std::vector<float> weight;
};

TFlatLists Flatten(const std::vector<ContributorList>& lists, std::ptrdiff_t stride)
{
    TFlatLists flat;
    flat.start.reserve(lists.size() + 1);
    flat.start.push_back(0);
    for (const auto& list : lists) {
        for (const auto& c : list.p) {
            flat.offset.push_back(static_cast<std::ptrdiff_t>(c.index) * stride);
            flat.weight.push_back(c.weight);
        }
        flat.start.push_back(static_cast<std::int32_t>(flat.weight.size()));
    }
    return flat;
}

struct TPixelsDeleter {
    void operator()(void* p) const { FreePixels(p); }
};
template <typename T>
using TPixels = std::unique_ptr<T[], TPixelsDeleter>;

template <typename T>
TPixels<T> NewPixels(std::size_t count)
{
    auto* p = static_cast<T*>(AllocatePixels(count * sizeof(T)));
    if (!p)
        throw Error("Not enough memory to resample the bitmap");
    return TPixels<T>(p);
}

// Below about a million samples a second thread costs more than it saves.
constexpr int kMinSamplesForThreads = 1 << 20;

// Sends the steps of one resampling: c counts up to T = DW + SH + DH + DW.
class TStepCounter {
public:
    TStepCounter(const ProgressSink& sink, long long total) : m_sink(sink), m_total(total) {}
    void Step()
    {
        ++m_count;
        if (m_sink)
            m_sink(kProgressStep, static_cast<int>(m_count * 100 / m_total));
    }
    void StepsUpTo(long long count)
    {
        while (m_count < count)
            Step();
    }
    long long Count() const { return m_count; }
    void Finished() const
    {
        if (m_sink)
            m_sink(kProgressFinished, 0);
    }

private:
    const ProgressSink& m_sink;
    long long m_total;
    long long m_count = 0;
};

// ---- plain C++ passes ----

void HorizontalRowPortable(const std::uint8_t* src, std::uint8_t* dst, int targetWidth, const TFlatLists& lists)
{
    for (int i = 0; i < targetWidth; ++i) {
        float b = 0.0f, g = 0.0f, r = 0.0f;
        for (std::int32_t t = lists.start[i]; t < lists.start[i + 1]; ++t) {
            const std::uint8_t* p = src + lists.offset[t];
            float w = lists.weight[t];
            b = b + static_cast<float>(p[0]) * w;
            g = g + static_cast<float>(p[1]) * w;
            r = r + static_cast<float>(p[2]) * w;
        }
        dst[3 * i + 0] = SumToByte(b);
        dst[3 * i + 1] = SumToByte(g);
        dst[3 * i + 2] = SumToByte(r);
    }
}

void VerticalRowPortable(const std::uint8_t* inter, std::uint8_t* dst, int from, int bytes, const TFlatLists& lists,
                         int row)
{
    for (int x = from; x < bytes; ++x) {
        float sum = 0.0f;
        for (std::int32_t t = lists.start[row]; t < lists.start[row + 1]; ++t)
            sum = sum + static_cast<float>(inter[lists.offset[t] + x]) * lists.weight[t];
        dst[x] = SumToByte(sum);
    }
}

// ---- AVX2 passes: eight pixels side by side, contributors always added one after another ----

#define LUMIVO_AVX2 __attribute__((target("avx2")))

LUMIVO_AVX2 inline void Transpose8(__m256 r[8])
{
    __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
    __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
    __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
    __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
    __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
    __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
    __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
    __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
    __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

LUMIVO_AVX2 inline __m256 LoadBytes8(const std::uint8_t* p)
{
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// Clamps to 0..255 and rounds to the nearest integer, halves to even (same as SumToByte).
LUMIVO_AVX2 inline __m256i SumsToInts(__m256 sums)
{
    __m256 clamped = _mm256_min_ps(_mm256_max_ps(sums, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(_mm256_round_ps(clamped, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}

LUMIVO_AVX2 inline void StoreInts8(__m256i v, std::uint8_t* dst)
{
    __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(words, words));
}

// Eight source rows at a time: the rows are turned into columns of floats (byte x of row r at
// columns[x * 8 + r]), so one vector holds the same sample of eight rows and every contributor is one load.
LUMIVO_AVX2 void HorizontalBlockAvx2(const std::uint8_t* const rows[8], std::uint8_t* const outRows[8], int rowCount,
                                     int sourceBytes, int targetWidth, const TFlatLists& lists, float* columns,
                                     float* sums)
{
    int x = 0;
    for (; x + 8 <= sourceBytes; x += 8) {
        __m256 v[8];
        for (int r = 0; r < 8; ++r)
            v[r] = LoadBytes8(rows[r] + x);
        Transpose8(v);
        for (int k = 0; k < 8; ++k)
            _mm256_store_ps(columns + static_cast<std::ptrdiff_t>(x + k) * 8, v[k]);
    }
    for (; x < sourceBytes; ++x)
        for (int r = 0; r < 8; ++r)
            columns[static_cast<std::ptrdiff_t>(x) * 8 + r] = static_cast<float>(rows[r][x]);

    const std::int32_t* start = lists.start.data();
    const std::ptrdiff_t* offset = lists.offset.data();
    const float* weight = lists.weight.data();
    for (int i = 0; i < targetWidth; ++i) {
        __m256 b = _mm256_setzero_ps(), g = _mm256_setzero_ps(), r = _mm256_setzero_ps();
        for (std::int32_t t = start[i]; t < start[i + 1]; ++t) {
            const float* p = columns + offset[t];
            __m256 w = _mm256_set1_ps(weight[t]);
            b = _mm256_add_ps(b, _mm256_mul_ps(_mm256_load_ps(p), w));
            g = _mm256_add_ps(g, _mm256_mul_ps(_mm256_load_ps(p + 8), w));
            r = _mm256_add_ps(r, _mm256_mul_ps(_mm256_load_ps(p + 16), w));
        }
        float* out = sums + static_cast<std::ptrdiff_t>(i) * 24;
        _mm256_store_ps(out, _mm256_castsi256_ps(SumsToInts(b)));
        _mm256_store_ps(out + 8, _mm256_castsi256_ps(SumsToInts(g)));
        _mm256_store_ps(out + 16, _mm256_castsi256_ps(SumsToInts(r)));
    }

    int targetBytes = targetWidth * 3;
    x = 0;
    for (; x + 8 <= targetBytes; x += 8) {
        __m256 v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = _mm256_load_ps(sums + static_cast<std::ptrdiff_t>(x + k) * 8);
        Transpose8(v);
        for (int row = 0; row < rowCount; ++row)
            StoreInts8(_mm256_castps_si256(v[row]), outRows[row] + x);
    }
    for (; x < targetBytes; ++x) {
        const auto* ints = reinterpret_cast<const std::int32_t*>(sums + static_cast<std::ptrdiff_t>(x) * 8);
        for (int row = 0; row < rowCount; ++row)
            outRows[row][x] = static_cast<std::uint8_t>(ints[row]);
    }
}

LUMIVO_AVX2 void VerticalRowAvx2(const std::uint8_t* inter, std::uint8_t* dst, int bytes, const TFlatLists& lists,
                                 int row)
{
    const std::int32_t first = lists.start[row];
    const std::int32_t last = lists.start[row + 1];
    const std::ptrdiff_t* offset = lists.offset.data();
    const float* weight = lists.weight.data();
    int x = 0;
    for (; x + 32 <= bytes; x += 32) {
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(),
               a3 = _mm256_setzero_ps();
        for (std::int32_t t = first; t < last; ++t) {
            const std::uint8_t* p = inter + offset[t] + x;
            __m256 w = _mm256_set1_ps(weight[t]);
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(LoadBytes8(p), w));
            a1 = _mm256_add_ps(a1, _mm256_mul_ps(LoadBytes8(p + 8), w));
            a2 = _mm256_add_ps(a2, _mm256_mul_ps(LoadBytes8(p + 16), w));
            a3 = _mm256_add_ps(a3, _mm256_mul_ps(LoadBytes8(p + 24), w));
        }
        StoreInts8(SumsToInts(a0), dst + x);
        StoreInts8(SumsToInts(a1), dst + x + 8);
        StoreInts8(SumsToInts(a2), dst + x + 16);
        StoreInts8(SumsToInts(a3), dst + x + 24);
    }
    for (; x + 8 <= bytes; x += 8) {
        __m256 a = _mm256_setzero_ps();
        for (std::int32_t t = first; t < last; ++t)
            a = _mm256_add_ps(a, _mm256_mul_ps(LoadBytes8(inter + offset[t] + x), _mm256_set1_ps(weight[t])));
        StoreInts8(SumsToInts(a), dst + x);
    }
    VerticalRowPortable(inter, dst, x, bytes, lists, row);
}

// ---- banded passes: the row pass fills a small ring of intermediate rows that the column pass reads while
// they are still in the cache. The intermediate rows hold the same rounded values as the two-pass form, as
// floats (exactly), so the column pass loads them without converting. ----

#define LUMIVO_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

// Clamps to 0..255 and rounds to the nearest integer, halves to even, kept as a float.
LUMIVO_AVX2 inline __m256 RoundSums(__m256 sums)
{
    __m256 clamped = _mm256_min_ps(_mm256_max_ps(sums, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_round_ps(clamped, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

// How far ahead along its source rows the row pass asks for the bytes it reads next (prefetching never faults,
// so running past a row's end is harmless).
constexpr int kPrefetchAhead = 384;

// Eight rows of bytes turned into columns of floats: byte x of row r at columns[x * 8 + r]. Sixteen bytes of
// each row are transposed as bytes first, so every column is one widening load.
LUMIVO_AVX2 void RowsToColumns8(const std::uint8_t* const* rows, int sourceBytes, float* columns)
{
    alignas(16) std::uint8_t block[16 * 8];
    int x = 0;
    for (; x + 16 <= sourceBytes; x += 16) {
        __m128i a[8], b[8], c[8];
#pragma GCC unroll 16
        for (int r = 0; r < 8; ++r) {
            a[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + x));
            _mm_prefetch(reinterpret_cast<const char*>(rows[r] + x + kPrefetchAhead), _MM_HINT_T0);
        }
        // b[2k], b[2k + 1]: rows 2k and 2k + 1 side by side, bytes 0..7 and 8..15
#pragma GCC unroll 16
        for (int k = 0; k < 4; ++k) {
            b[2 * k] = _mm_unpacklo_epi8(a[2 * k], a[2 * k + 1]);
            b[2 * k + 1] = _mm_unpackhi_epi8(a[2 * k], a[2 * k + 1]);
        }
        // c[4m + q]: rows 4m .. 4m + 3 of bytes 4q .. 4q + 3
#pragma GCC unroll 16
        for (int m = 0; m < 2; ++m)
#pragma GCC unroll 16
            for (int h = 0; h < 2; ++h) {
                c[4 * m + 2 * h] = _mm_unpacklo_epi16(b[4 * m + h], b[4 * m + 2 + h]);
                c[4 * m + 2 * h + 1] = _mm_unpackhi_epi16(b[4 * m + h], b[4 * m + 2 + h]);
            }
        // all eight rows of bytes 2e and 2e + 1
#pragma GCC unroll 16
        for (int q = 0; q < 4; ++q) {
            _mm_store_si128(reinterpret_cast<__m128i*>(block + 32 * q), _mm_unpacklo_epi32(c[q], c[4 + q]));
            _mm_store_si128(reinterpret_cast<__m128i*>(block + 32 * q + 16), _mm_unpackhi_epi32(c[q], c[4 + q]));
        }
#pragma GCC unroll 16
        for (int k = 0; k < 16; ++k)
            _mm256_store_ps(columns + static_cast<std::ptrdiff_t>(x + k) * 8, LoadBytes8(block + 8 * k));
    }
    for (; x < sourceBytes; ++x)
#pragma GCC unroll 16
        for (int r = 0; r < 8; ++r)
            columns[static_cast<std::ptrdiff_t>(x) * 8 + r] = static_cast<float>(rows[r][x]);
}

// The way back: columns[x * stride + r] into out[r][x], for the first rowCount of eight rows.
LUMIVO_AVX2 void ColumnsToRows8(const float* columns, int stride, int bytes, float* const* out, int rowCount)
{
    int x = 0;
    for (; x + 8 <= bytes; x += 8) {
        __m256 v[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
            v[k] = _mm256_load_ps(columns + static_cast<std::ptrdiff_t>(x + k) * stride);
        Transpose8(v);
        if (rowCount == 8) {
#pragma GCC unroll 8
            for (int row = 0; row < 8; ++row)
                _mm256_storeu_ps(out[row] + x, v[row]);
        } else {
            for (int row = 0; row < rowCount; ++row)
                _mm256_storeu_ps(out[row] + x, v[row]);
        }
    }
    for (; x < bytes; ++x)
        for (int row = 0; row < rowCount; ++row)
            out[row][x] = columns[static_cast<std::ptrdiff_t>(x) * stride + row];
}

// The row pass of eight source rows (the last repeated when fewer) into rowCount intermediate rows, for target
// pixels first .. last - 1: rows start at the strip's first source pixel, whose column offset is base.
LUMIVO_AVX2 void HorizontalBandAvx2(const std::uint8_t* const* rows, int rowCount, int sourceBytes,
                                    const TFlatLists& lists, int first, int last, std::ptrdiff_t base,
                                    float* columns, float* sums, float* const* out)
{
    RowsToColumns8(rows, sourceBytes, columns);
    const std::int32_t* start = lists.start.data();
    const std::ptrdiff_t* offset = lists.offset.data();
    const float* weight = lists.weight.data();
    // eight target pixels at a time, turned back into rows while their results are in the first-level cache
    for (int i0 = first; i0 < last; i0 += 8) {
        const int n = std::min(8, last - i0);
        for (int k = 0; k < n; ++k) {
            const int i = i0 + k;
            __m256 b = _mm256_setzero_ps(), g = _mm256_setzero_ps(), r = _mm256_setzero_ps();
            for (std::int32_t t = start[i]; t < start[i + 1]; ++t) {
                const float* p = columns + (offset[t] - base);
                __m256 w = _mm256_set1_ps(weight[t]);
                b = _mm256_add_ps(b, _mm256_mul_ps(_mm256_load_ps(p), w));
                g = _mm256_add_ps(g, _mm256_mul_ps(_mm256_load_ps(p + 8), w));
                r = _mm256_add_ps(r, _mm256_mul_ps(_mm256_load_ps(p + 16), w));
            }
            float* o = sums + static_cast<std::ptrdiff_t>(k) * 24;
            _mm256_store_ps(o, RoundSums(b));
            _mm256_store_ps(o + 8, RoundSums(g));
            _mm256_store_ps(o + 16, RoundSums(r));
        }
        float* shifted[8];
        for (int row = 0; row < rowCount; ++row)
            shifted[row] = out[row] + (i0 - first) * 3;
        ColumnsToRows8(sums, 8, 3 * n, shifted, rowCount);
    }
}

// Bytes from .. to - 1 of one target row from the intermediate rows of its contributors, in their order.
LUMIVO_AVX2 void VerticalBandAvx2(const float* const* rows, const float* weights, int taps, std::uint8_t* dst,
                                  int from, int bytes)
{
    int x = from;
    for (; x + 32 <= bytes; x += 32) {
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(),
               a3 = _mm256_setzero_ps();
        for (int t = 0; t < taps; ++t) {
            const float* p = rows[t] + x;
            __m256 w = _mm256_set1_ps(weights[t]);
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(p), w));
            a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(p + 8), w));
            a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_loadu_ps(p + 16), w));
            a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_loadu_ps(p + 24), w));
        }
        StoreInts8(SumsToInts(a0), dst + x);
        StoreInts8(SumsToInts(a1), dst + x + 8);
        StoreInts8(SumsToInts(a2), dst + x + 16);
        StoreInts8(SumsToInts(a3), dst + x + 24);
    }
    for (; x + 8 <= bytes; x += 8) {
        __m256 a = _mm256_setzero_ps();
        for (int t = 0; t < taps; ++t)
            a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_loadu_ps(rows[t] + x), _mm256_set1_ps(weights[t])));
        StoreInts8(SumsToInts(a), dst + x);
    }
    for (; x < bytes; ++x) {
        float sum = 0.0f;
        for (int t = 0; t < taps; ++t)
            sum = sum + rows[t][x] * weights[t];
        dst[x] = SumToByte(sum);
    }
}

// (The zero-masked forms with every lane kept: the plain ones trip the compiler's uninitialised-use warning.)
LUMIVO_AVX512 inline __m512 RoundSums16(__m512 sums)
{
    const __mmask16 all = 0xFFFF;
    __m512 clamped =
        _mm512_maskz_min_ps(all, _mm512_maskz_max_ps(all, sums, _mm512_setzero_ps()), _mm512_set1_ps(255.0f));
    return _mm512_maskz_roundscale_ps(all, clamped, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}

// Sixteen rows of bytes turned into columns of floats: byte x of row r at columns[x * 16 + r], a 16 x 16 block
// of bytes transposed at a time. (Zero-masked forms with every lane kept, as below.)
LUMIVO_AVX512 void RowsToColumns16(const std::uint8_t* const* rows, int sourceBytes, float* columns)
{
    int x = 0;
    for (; x + 16 <= sourceBytes; x += 16) {
        __m128i a[16], b[16], c[16], d[16];
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r) {
            a[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r] + x));
            _mm_prefetch(reinterpret_cast<const char*>(rows[r] + x + kPrefetchAhead), _MM_HINT_T0);
        }
        // b[2k + h]: rows 2k, 2k + 1 of bytes 8h .. 8h + 7
#pragma GCC unroll 16
        for (int k = 0; k < 8; ++k) {
            b[2 * k] = _mm_unpacklo_epi8(a[2 * k], a[2 * k + 1]);
            b[2 * k + 1] = _mm_unpackhi_epi8(a[2 * k], a[2 * k + 1]);
        }
        // c[4m + q]: rows 4m .. 4m + 3 of bytes 4q .. 4q + 3
#pragma GCC unroll 16
        for (int m = 0; m < 4; ++m)
#pragma GCC unroll 16
            for (int h = 0; h < 2; ++h) {
                c[4 * m + 2 * h] = _mm_unpacklo_epi16(b[4 * m + h], b[4 * m + 2 + h]);
                c[4 * m + 2 * h + 1] = _mm_unpackhi_epi16(b[4 * m + h], b[4 * m + 2 + h]);
            }
        // d[8n + e]: rows 8n .. 8n + 7 of bytes 2e, 2e + 1
#pragma GCC unroll 16
        for (int n = 0; n < 2; ++n)
#pragma GCC unroll 16
            for (int q = 0; q < 4; ++q) {
                d[8 * n + 2 * q] = _mm_unpacklo_epi32(c[8 * n + q], c[8 * n + 4 + q]);
                d[8 * n + 2 * q + 1] = _mm_unpackhi_epi32(c[8 * n + q], c[8 * n + 4 + q]);
            }
        // all sixteen rows of byte 2e and of byte 2e + 1
#pragma GCC unroll 16
        for (int e = 0; e < 8; ++e) {
            const __m128i lo = _mm_unpacklo_epi64(d[e], d[8 + e]);
            const __m128i hi = _mm_unpackhi_epi64(d[e], d[8 + e]);
            _mm512_store_ps(columns + static_cast<std::ptrdiff_t>(x + 2 * e) * 16,
                            _mm512_maskz_cvtepi32_ps(0xFFFF, _mm512_maskz_cvtepu8_epi32(0xFFFF, lo)));
            _mm512_store_ps(columns + static_cast<std::ptrdiff_t>(x + 2 * e + 1) * 16,
                            _mm512_maskz_cvtepi32_ps(0xFFFF, _mm512_maskz_cvtepu8_epi32(0xFFFF, hi)));
        }
    }
    for (; x < sourceBytes; ++x)
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r)
            columns[static_cast<std::ptrdiff_t>(x) * 16 + r] = static_cast<float>(rows[r][x]);
}

// A 16 x 16 block of floats turned about its diagonal: lane j of r[i] goes to lane i of r[j].
LUMIVO_AVX512 inline void Transpose16(__m512 r[16])
{
    const __mmask16 k = 0xFFFF;
    __m512 t[16];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm512_maskz_unpacklo_ps(k, r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm512_maskz_unpackhi_ps(k, r[2 * i], r[2 * i + 1]);
    }
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        r[4 * i + 0] = _mm512_maskz_shuffle_ps(k, t[4 * i], t[4 * i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        r[4 * i + 1] = _mm512_maskz_shuffle_ps(k, t[4 * i], t[4 * i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        r[4 * i + 2] = _mm512_maskz_shuffle_ps(k, t[4 * i + 1], t[4 * i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        r[4 * i + 3] = _mm512_maskz_shuffle_ps(k, t[4 * i + 1], t[4 * i + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
#pragma GCC unroll 2
    for (int h = 0; h < 2; ++h) {
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            t[8 * h + i] = _mm512_maskz_shuffle_f32x4(k, r[8 * h + i], r[8 * h + 4 + i], 0x88);
            t[8 * h + 4 + i] = _mm512_maskz_shuffle_f32x4(k, r[8 * h + i], r[8 * h + 4 + i], 0xdd);
        }
    }
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        r[i] = _mm512_maskz_shuffle_f32x4(k, t[i], t[8 + i], 0x88);
        r[8 + i] = _mm512_maskz_shuffle_f32x4(k, t[i], t[8 + i], 0xdd);
    }
}

// The row pass of sixteen source rows at once: one 16-float vector holds one sample of all sixteen rows. The
// results of sixteen target pixels at a time are turned back into rows while they are in the first-level cache.
LUMIVO_AVX512 void HorizontalBandAvx512(const std::uint8_t* const* rows, int rowCount, int sourceBytes,
                                        const TFlatLists& lists, int first, int last, std::ptrdiff_t base,
                                        float* columns, float* sums, float* const* out)
{
    RowsToColumns16(rows, sourceBytes, columns);
    const std::int32_t* start = lists.start.data();
    const std::ptrdiff_t* offset = lists.offset.data();
    const float* weight = lists.weight.data();
    for (int i0 = first; i0 < last; i0 += 16) {
        const int n = std::min(16, last - i0);
        for (int k = 0; k < n; ++k) {
            const int i = i0 + k;
            __m512 b = _mm512_setzero_ps(), g = _mm512_setzero_ps(), r = _mm512_setzero_ps();
            for (std::int32_t t = start[i]; t < start[i + 1]; ++t) {
                const float* p = columns + (offset[t] - base);
                __m512 w = _mm512_set1_ps(weight[t]);
                b = _mm512_add_ps(b, _mm512_mul_ps(_mm512_load_ps(p), w));
                g = _mm512_add_ps(g, _mm512_mul_ps(_mm512_load_ps(p + 16), w));
                r = _mm512_add_ps(r, _mm512_mul_ps(_mm512_load_ps(p + 32), w));
            }
            float* o = sums + static_cast<std::ptrdiff_t>(k) * 48;
            _mm512_store_ps(o, RoundSums16(b));
            _mm512_store_ps(o + 16, RoundSums16(g));
            _mm512_store_ps(o + 32, RoundSums16(r));
        }
        const int x0 = (i0 - first) * 3;
        if (n == 16 && rowCount == 16) {
#pragma GCC unroll 3
            for (int j = 0; j < 3; ++j) {
                __m512 v[16];
#pragma GCC unroll 16
                for (int c = 0; c < 16; ++c)
                    v[c] = _mm512_load_ps(sums + (16 * j + c) * 16);
                Transpose16(v);
#pragma GCC unroll 16
                for (int row = 0; row < 16; ++row)
                    _mm512_storeu_ps(out[row] + x0 + 16 * j, v[row]);
            }
        } else {
            float* shifted[16];
            for (int row = 0; row < rowCount; ++row)
                shifted[row] = out[row] + x0;
            ColumnsToRows8(sums, 16, 3 * n, shifted, std::min(rowCount, 8));
            if (rowCount > 8)
                ColumnsToRows8(sums + 8, 16, 3 * n, shifted + 8, rowCount - 8);
        }
    }
}

// Rounding first (to the nearest integer, halves to even) and clamping after gives the same byte as clamping
// first, the bounds being whole numbers; the store saturates above 255.
LUMIVO_AVX512 inline void StoreBytes16(__m512 sums, std::uint8_t* dst, __mmask16 mask)
{
    const __m512i ints = _mm512_maskz_cvt_roundps_epi32(0xFFFF, sums, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    _mm512_mask_cvtusepi32_storeu_epi8(dst, mask, _mm512_maskz_max_epi32(0xFFFF, ints, _mm512_setzero_si512()));
}

LUMIVO_AVX512 void VerticalBandAvx512(const float* const* rows, const float* weights, int taps, std::uint8_t* dst,
                                      int from, int bytes)
{
    int x = from;
    for (; x + 64 <= bytes; x += 64) {
        __m512 a0 = _mm512_setzero_ps(), a1 = _mm512_setzero_ps(), a2 = _mm512_setzero_ps(),
               a3 = _mm512_setzero_ps();
        for (int t = 0; t < taps; ++t) {
            const float* p = rows[t] + x;
            __m512 w = _mm512_set1_ps(weights[t]);
            a0 = _mm512_add_ps(a0, _mm512_mul_ps(_mm512_loadu_ps(p), w));
            a1 = _mm512_add_ps(a1, _mm512_mul_ps(_mm512_loadu_ps(p + 16), w));
            a2 = _mm512_add_ps(a2, _mm512_mul_ps(_mm512_loadu_ps(p + 32), w));
            a3 = _mm512_add_ps(a3, _mm512_mul_ps(_mm512_loadu_ps(p + 48), w));
        }
        StoreBytes16(a0, dst + x, 0xFFFF);
        StoreBytes16(a1, dst + x + 16, 0xFFFF);
        StoreBytes16(a2, dst + x + 32, 0xFFFF);
        StoreBytes16(a3, dst + x + 48, 0xFFFF);
    }
    for (; x < bytes; x += 16) {
        const __mmask16 mask =
            bytes - x >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << (bytes - x)) - 1);
        __m512 a = _mm512_setzero_ps();
        for (int t = 0; t < taps; ++t)
            a = _mm512_add_ps(a, _mm512_mul_ps(_mm512_maskz_loadu_ps(mask, rows[t] + x), _mm512_set1_ps(weights[t])));
        StoreBytes16(a, dst + x, mask);
    }
}

struct TBandKernels {
    int group; // source rows the row pass takes at once
    void (*horizontal)(const std::uint8_t* const* rows, int rowCount, int sourceBytes, const TFlatLists& lists,
                       int first, int last, std::ptrdiff_t base, float* columns, float* sums, float* const* out);
    void (*vertical)(const float* const* rows, const std::int32_t* start, const float* weight, int count,
                     std::uint8_t* const* dst, int bytes);
};

// The column pass of `count` target rows: row k reads the intermediate rows rows[start[k] - start[0]] on, with
// the weights weight[start[k]] on, and writes dst[k]. The rows go through in strips of columns, so that the
// intermediate rows they share are read from the first-level cache again and again.
constexpr int kStripFloats = 256;

LUMIVO_AVX2 void VerticalBatchAvx2(const float* const* rows, const std::int32_t* start, const float* weight,
                                   int count, std::uint8_t* const* dst, int bytes)
{
    for (int x0 = 0; x0 < bytes; x0 += kStripFloats) {
        const int x1 = std::min(bytes, x0 + kStripFloats);
        for (int k = 0; k < count; ++k)
            VerticalBandAvx2(rows + (start[k] - start[0]), weight + start[k], start[k + 1] - start[k], dst[k], x0,
                             x1);
    }
}

LUMIVO_AVX512 void VerticalBatchAvx512(const float* const* rows, const std::int32_t* start, const float* weight,
                                       int count, std::uint8_t* const* dst, int bytes)
{
    for (int x0 = 0; x0 < bytes; x0 += kStripFloats) {
        const int x1 = std::min(bytes, x0 + kStripFloats);
        for (int k = 0; k < count; ++k)
            VerticalBandAvx512(rows + (start[k] - start[0]), weight + start[k], start[k + 1] - start[k], dst[k],
                               x0, x1);
    }
}

constexpr TBandKernels kBandAvx2{8, HorizontalBandAvx2, VerticalBatchAvx2};
constexpr TBandKernels kBandAvx512{16, HorizontalBandAvx512, VerticalBatchAvx512};

// A strip of target columns with the source columns its pixels draw on.
struct TStrip {
    int first, last;             // target pixels
    int sourceFirst, sourceLast; // source pixels, inclusive
};

// What one kernel thread keeps between blocks: its scratch and a ring of intermediate row groups (group g of
// source rows of a strip in slot g % ring slots). The ring's content depends on nothing but the strip and the
// group, so a thread reuses whatever groups it holds when its next block follows on from its last.
struct TBandScratch {
    TPixels<float> columns, sums, ring;
    std::vector<long long> tags;
    std::vector<const float*> rows;
};

// Both passes over a strip of target columns and a run of target rows at a time: the row pass of source row
// groups into the ring just before the column pass reads them, so that the intermediate rows are read from the
// cache. Each target byte still sees its contributors one after another, in their order.
class TBandedResample {
public:
    static constexpr int kBatchRows = 8;
    static constexpr int kSumPixels = 16; // the target pixels whose row-pass results are turned at once

    TBandedResample(const TConstPixelView& source, const TPixelView& target, const TBandKernels& kernels,
                    const TFlatLists& horizontal, const TFlatLists& vertical, int ringSlots, int stripPixels)
        : m_source(source), m_target(target), m_kernels(kernels), m_horizontal(horizontal), m_vertical(vertical),
          m_stripPixels(std::min(stripPixels, target.Width)),
          m_pitch((static_cast<std::ptrdiff_t>(m_stripPixels) * 3 + 15) & ~std::ptrdiff_t(15))
    {
        const int group = kernels.group;
        for (int first = 0; first < target.Width; first += m_stripPixels) {
            TStrip strip{first, std::min(target.Width, first + m_stripPixels), source.Width, -1};
            for (std::int32_t t = horizontal.start[first]; t < horizontal.start[strip.last]; ++t) {
                const int index = static_cast<int>(horizontal.offset[t] / (3 * group));
                strip.sourceFirst = std::min(strip.sourceFirst, index);
                strip.sourceLast = std::max(strip.sourceLast, index);
            }
            if (strip.sourceLast < strip.sourceFirst)
                strip.sourceFirst = strip.sourceLast = 0;
            m_columnsFloats = std::max(m_columnsFloats, static_cast<std::size_t>(strip.sourceLast -
                                                                                 strip.sourceFirst + 1) * 3 * group);
            m_strips.push_back(strip);
        }
        m_slots = ringSlots;
        m_groups = (source.Height + group - 1) / group;
    }

    int Strips() const { return static_cast<int>(m_strips.size()); }

    // The ring slots one batch of target rows needs at most: the groups from its lowest to its highest source
    // row, for a batch starting anywhere.
    static int SlotsNeeded(const TFlatLists& vertical, int group)
    {
        const int rows = static_cast<int>(vertical.start.size()) - 1;
        std::vector<std::ptrdiff_t> lo(static_cast<std::size_t>(rows)), hi(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            lo[i] = std::numeric_limits<std::ptrdiff_t>::max();
            hi[i] = 0;
            for (std::int32_t t = vertical.start[i]; t < vertical.start[i + 1]; ++t) {
                lo[i] = std::min(lo[i], vertical.offset[t]);
                hi[i] = std::max(hi[i], vertical.offset[t]);
            }
        }
        int ringSlots = 1;
        for (int i = 0; i < rows; ++i) {
            std::ptrdiff_t l = lo[i], h = hi[i];
            for (int k = i + 1; k < std::min(rows, i + kBatchRows); ++k) {
                l = std::min(l, lo[k]);
                h = std::max(h, hi[k]);
            }
            if (h >= l)
                ringSlots = std::max(ringSlots, static_cast<int>(h / group - l / group + 1));
        }
        return ringSlots;
    }

    // Target rows first .. last - 1 of strip `strip`.
    void Run(int strip, int first, int last, TBandScratch& s)
    {
        const int group = m_kernels.group;
        if (!s.ring) {
            s.columns = NewPixels<float>(m_columnsFloats);
            s.sums = NewPixels<float>(static_cast<std::size_t>(kSumPixels) * 3 * group);
            s.ring = NewPixels<float>(static_cast<std::size_t>(m_slots) * group * static_cast<std::size_t>(m_pitch));
            s.tags.assign(static_cast<std::size_t>(m_slots), -1);
        }
        const TStrip& st = m_strips[static_cast<std::size_t>(strip)];
        const std::int32_t* start = m_vertical.start.data();
        const std::ptrdiff_t* index = m_vertical.offset.data();
        const float* weight = m_vertical.weight.data();
        const int bytes = (st.last - st.first) * 3;
        // A batch of target rows at a time: their intermediate rows first, then the column pass of them all.
        for (int i0 = first; i0 < last; i0 += kBatchRows) {
            const int i1 = std::min(last, i0 + kBatchRows);
            const std::int32_t t0 = start[i0], t1 = start[i1];
            for (std::int32_t t = t0; t < t1; ++t) {
                const int g = static_cast<int>(index[t]) / group;
                const int slot = g % m_slots;
                const long long tag = static_cast<long long>(strip) * m_groups + g;
                if (s.tags[slot] != tag) {
                    s.tags[slot] = -1;
                    Fill(st, g, slot, s);
                    s.tags[slot] = tag;
                }
            }
            s.rows.resize(static_cast<std::size_t>(t1 - t0));
            for (std::int32_t t = t0; t < t1; ++t) {
                const int y = static_cast<int>(index[t]);
                s.rows[t - t0] =
                    s.ring.get() + (static_cast<std::ptrdiff_t>(y / group % m_slots) * group + y % group) * m_pitch;
            }
            std::uint8_t* dst[kBatchRows];
            for (int i = i0; i < i1; ++i)
                dst[i - i0] = m_target.Row(i) + 3 * st.first;
            m_kernels.vertical(s.rows.data(), start + i0, weight, i1 - i0, dst, bytes);
        }
    }

private:
    // The row pass of source row group g of a strip into ring slot `slot`.
    void Fill(const TStrip& st, int g, int slot, TBandScratch& s)
    {
        const int group = m_kernels.group;
        const int y0 = g * group;
        const int count = std::min(group, m_source.Height - y0);
        const std::uint8_t* rows[16];
        float* out[16];
        for (int r = 0; r < group; ++r) {
            rows[r] = m_source.Row(y0 + std::min(r, count - 1)) + 3 * st.sourceFirst;
            out[r] = s.ring.get() + (static_cast<std::ptrdiff_t>(slot) * group + r) * m_pitch;
        }
        m_kernels.horizontal(rows, count, (st.sourceLast - st.sourceFirst + 1) * 3, m_horizontal, st.first, st.last,
                             static_cast<std::ptrdiff_t>(st.sourceFirst) * 3 * group, s.columns.get(), s.sums.get(),
                             out);
    }

    const TConstPixelView& m_source;
    const TPixelView& m_target;
    const TBandKernels& m_kernels;
    const TFlatLists& m_horizontal;
    const TFlatLists& m_vertical;
    const int m_stripPixels;
    const std::ptrdiff_t m_pitch;
    std::vector<TStrip> m_strips;
    std::size_t m_columnsFloats = 0;
    int m_slots = 1;
    int m_groups = 1;
};

// Both passes in strips of target columns, shared out between the kernel threads (and, where there are few
// strips, in runs of target rows too). Returns false, having done nothing, where there is no vector code.
bool BandedPasses(const TConstPixelView& source, const TPixelView& target, TFilterFunction filter, float radius,
                  TStepCounter& steps)
{
    const detail::TResampleCode code = Code();
    if (code == detail::TResampleCode::Portable)
        return false;
    const TBandKernels& kernels = code == detail::TResampleCode::Avx512 ? kBandAvx512 : kBandAvx2;
    const int sw = source.Width, sh = source.Height, dw = target.Width, dh = target.Height;

    // The lists of both axes, built side by side: each list depends on its index alone.
    std::vector<ContributorList> columnLists(static_cast<std::size_t>(dw)), rowLists(static_cast<std::size_t>(dh));
    const TAxis columnAxis = Axis(dw, sw), rowAxis = Axis(dh, sh);
    ForEachBlock(
        dw + dh, 256,
        [&](int first, int last, int) {
            for (int j = first; j < last; ++j) {
                if (j < dw)
                    columnLists[j] = BuildAt(columnAxis, j, filter, radius);
                else
                    rowLists[j - dw] = BuildAt(rowAxis, j - dw, filter, radius);
            }
        },
        {}, 1024);
    const TFlatLists vertical = Flatten(rowLists, 1);
    rowLists = {};
    const TFlatLists horizontal = Flatten(columnLists, 3 * kernels.group);
    columnLists = {};
    // Reductions run in strips of target columns, each small enough for its scratch and ring to stay in the
    // second-level cache; enlargements read short source rows and run best on whole rows (as measured). Strips
    // are narrower where a target row reaches over very many source rows, so that the ring stays a few MB.
    const int ringSlots = TBandedResample::SlotsNeeded(vertical, kernels.group);
    const long long ringLimit = 8LL << 20;
    const long long ringPixels = ringLimit / (12LL * kernels.group * ringSlots);
    const int stripPixels =
        static_cast<int>(std::min<long long>(std::max<long long>(ringPixels, 64), dw < sw ? 1024 : dw));
    TBandedResample band(source, target, kernels, horizontal, vertical, ringSlots, stripPixels);

    // Whole strips where there are enough of them for every thread to take several (a thread slowed down by
    // other work on the machine then leaves little to wait for); otherwise strips cut into runs of rows.
    const int threads = KernelThreads();
    const int strips = band.Strips();
    int runs = std::min(dh, (4 * threads + strips - 1) / strips);
    // a number of blocks every thread can take the same share of
    while (runs < dh && strips * runs % threads != 0)
        ++runs;
    const int runRows = (dh + runs - 1) / runs;
    const int items = strips * runs;
    std::vector<TBandScratch> scratch(static_cast<std::size_t>(threads));
    // The messages of all four steps of the two passes, sent in proportion as the blocks are finished.
    const long long total = 2LL * dw + sh + dh;
    ForEachBlock(
        items, 1,
        [&](int first, int last, int slot) {
            TBandScratch own;
            TBandScratch& s = static_cast<std::size_t>(slot) < scratch.size() ? scratch[slot] : own;
            for (int item = first; item < last; ++item) {
                const int run = item / strips;
                band.Run(item % strips, run * runRows, std::min(dh, (run + 1) * runRows), s);
            }
        },
        [&](int done) { steps.StepsUpTo(total * done / items); },
        1LL * dw * dh < kMinSamplesForThreads ? items + 1 : 0);
    steps.StepsUpTo(total);
    return true;
}

// The column pass from the intermediate picture (target width, source height) into the target. Rows are
// independent and shared out between the kernel threads.
void VerticalPass(const std::uint8_t* inter, std::ptrdiff_t interPitch, int sh, const TPixelView& target,
                  TFilterFunction filter, float radius, bool avx2, TStepCounter& steps)
{
    const int dw = target.Width, dh = target.Height;
    TFlatLists vertical = Flatten(BuildContributors(dh, sh, filter, radius, [&] { steps.Step(); }), interPitch);
    // The vertical pass counts one step per target column; it runs row by row here (each row a run of vectors),
    // so the column steps are sent in proportion as the rows are done. The messages are the same ones.
    const long long base = steps.Count();
    ForEachBlock(
        dh, 8,
        [&](int first, int last, int) {
            for (int i = first; i < last; ++i) {
                if (avx2)
                    VerticalRowAvx2(inter, target.Row(i), dw * 3, vertical, i);
                else
                    VerticalRowPortable(inter, target.Row(i), 0, dw * 3, vertical, i);
            }
        },
        [&](int done) { steps.StepsUpTo(base + (static_cast<long long>(done) * dw + dh - 1) / dh); },
        kMinSamplesForThreads / std::max(1, dw));
    steps.StepsUpTo(base + dw);
}

// The row pass of source rows y0 .. y0 + count - 1 (rows[k] is row y0 + k) into the intermediate picture;
// columns and sums are the AVX2 path's scratch (sw * 24 and dw * 24 floats).
void HorizontalRows(const std::uint8_t* const* rows, int count, int y0, int sw, int dw, const TFlatLists& lists,
                    bool avx2, std::uint8_t* inter, std::ptrdiff_t interPitch, float* columns, float* sums)
{
    if (!avx2) {
        for (int k = 0; k < count; ++k)
            HorizontalRowPortable(rows[k], inter + static_cast<std::ptrdiff_t>(y0 + k) * interPitch, dw, lists);
        return;
    }
    for (int k = 0; k < count; k += 8) {
        const int n = std::min(8, count - k);
        const std::uint8_t* group[8];
        std::uint8_t* outRows[8];
        for (int r = 0; r < 8; ++r) {
            const int i = k + std::min(r, n - 1);
            group[r] = rows[i];
            outRows[r] = inter + static_cast<std::ptrdiff_t>(y0 + i) * interPitch;
        }
        HorizontalBlockAvx2(group, outRows, n, sw * 3, dw, lists, columns, sums);
    }
}

// The plain C++ passes (where the CPU has no AVX2): rows are independent in both passes, so they are shared out in
// blocks between the kernel threads; each row's arithmetic is the same on every thread, and the progress steps
// are sent from the calling thread in their usual order as the unbroken run of finished rows grows.
void Passes(const TConstPixelView& source, const TPixelView& target, TFilterFunction filter, float radius,
            TStepCounter& steps, std::uint8_t* inter, std::ptrdiff_t interPitch)
{
    const int sw = source.Width, sh = source.Height, dw = target.Width;
    TFlatLists horizontal = Flatten(BuildContributors(dw, sw, filter, radius, [&] { steps.Step(); }), 3);
    const long long horizontalBase = steps.Count();
    ForEachBlock(
        sh, 16,
        [&](int first, int last, int) {
            for (int k = first; k < last; ++k)
                HorizontalRowPortable(source.Row(k), inter + static_cast<std::ptrdiff_t>(k) * interPitch, dw,
                                      horizontal);
        },
        [&](int done) { steps.StepsUpTo(horizontalBase + done); }, kMinSamplesForThreads / std::max(1, sw));
    horizontal = {};
    VerticalPass(inter, interPitch, sh, target, filter, radius, false, steps);
}

} // namespace

namespace detail {
void LimitResampleCode(TResampleCode widest) { g_simdLimit.store(static_cast<int>(widest)); }

std::vector<TResampleCode> ResampleCodes()
{
    std::vector<TResampleCode> codes;
    for (int c = 0; c <= static_cast<int>(BestCode()); ++c)
        codes.push_back(static_cast<TResampleCode>(c));
    return codes;
}
} // namespace detail

void ResampleBitmap(const TConstPixelView& source, const TPixelView& target, TFilterFunction filter, float radius,
                    const ProgressSink& progress)
{
    if (source.Width < 1 || source.Height < 1 || !source.Bits)
        throw Error("Source bitmap too small");
    if (target.Width < 1 || target.Height < 1 || !target.Bits)
        throw Error("Target bitmap too small");

    const long long total = 2LL * target.Width + source.Height + target.Height;
    TStepCounter steps(progress, total);

    const std::ptrdiff_t interPitch = (static_cast<std::ptrdiff_t>(target.Width) * 3 + 63) & ~std::ptrdiff_t(63);
    TPixels<std::uint8_t> inter;
    try {
        if (!BandedPasses(source, target, filter, radius, steps)) {
            inter = NewPixels<std::uint8_t>(static_cast<std::size_t>(interPitch) * source.Height);
            Passes(source, target, filter, radius, steps, inter.get(), interPitch);
        }
    } catch (...) {
        inter.reset();
        try {
            steps.Finished();
        } catch (...) {
            // the first failure is the one the caller hears about
        }
        throw;
    }
    inter.reset();
    steps.Finished();
}

namespace {

// How many intermediate rows the streamed resampling keeps: the rows of a batch being written must never
// overwrite a row that a target row not yet made still reads. Walks the batches as ResampleRows does (target
// row i is made once every row up to the highest any row up to i reads is there) and takes the most rows
// alive at once, rounded up to whole batches so that a batch never wraps round the ring. The source height
// when that is as many.
int RingRows(const std::vector<ContributorList>& lists, int sh, int batchRows, std::vector<int>& readyAfter)
{
    const int dh = static_cast<int>(lists.size());
    std::vector<int> lowestFrom(static_cast<std::size_t>(dh) + 1, sh);
    readyAfter.assign(static_cast<std::size_t>(dh), 0);
    int highest = 0;
    for (int i = 0; i < dh; ++i) {
        for (const Contributor& c : lists[i].p)
            highest = std::max(highest, c.index);
        readyAfter[i] = highest + 1; // rows [0, readyAfter) must be there
    }
    for (int i = dh - 1; i >= 0; --i) {
        int lowest = lowestFrom[i + 1];
        for (const Contributor& c : lists[i].p)
            lowest = std::min(lowest, c.index);
        lowestFrom[i] = lowest;
    }
    int rows = 0;
    int next = 0;
    for (int y0 = 0; y0 < sh; y0 += batchRows) {
        const int y1 = std::min(sh, y0 + batchRows);
        if (next < dh)
            rows = std::max(rows, y1 - lowestFrom[next]);
        while (next < dh && readyAfter[next] <= y1)
            ++next;
    }
    rows = (rows + batchRows - 1) / batchRows * batchRows;
    return std::min(rows, sh);
}

} // namespace

void ResampleRows(int sourceWidth, int sourceHeight, const TRowSource& read, const TPixelView& target,
                  TFilterFunction filter, float radius, const TRowsDone& rowsDone)
{
    const int sw = sourceWidth, sh = sourceHeight, dw = target.Width, dh = target.Height;
    if (sw < 1 || sh < 1 || !read)
        throw Error("Source bitmap too small");
    if (target.Width < 1 || target.Height < 1 || !target.Bits)
        throw Error("Target bitmap too small");
    const bool avx2 = UseAvx2();

    // Source rows travel in batches through a few buffers: the calling thread fills a free one, the row pass
    // empties it into the intermediate rows and hands it back.
    constexpr int kBatchRows = 64; // a multiple of 8, the AVX2 path's group of rows
    // The intermediate rows are a ring: intermediate row y sits at y mod ringRows, and the column pass makes
    // each target row as soon as the rows it reads are there, so the whole intermediate picture never exists.
    std::vector<int> readyAfter;
    const std::vector<ContributorList> columnLists = BuildContributors(dh, sh, filter, radius);
    const int ringRows = RingRows(columnLists, sh, kBatchRows, readyAfter);
    const std::ptrdiff_t interPitch = (static_cast<std::ptrdiff_t>(dw) * 3 + 63) & ~std::ptrdiff_t(63);
    TFlatLists vertical = Flatten(columnLists, interPitch);
    for (std::ptrdiff_t& offset : vertical.offset)
        offset = offset / interPitch % ringRows * interPitch;
    auto inter = NewPixels<std::uint8_t>(static_cast<std::size_t>(interPitch) * ringRows);
    const TFlatLists horizontal = Flatten(BuildContributors(dw, sw, filter, radius), avx2 ? 24 : 3);
    auto columns = NewPixels<float>(static_cast<std::size_t>(sw) * 24);
    auto sums = NewPixels<float>(static_cast<std::size_t>(dw) * 24);

    const int batchCount = KernelThreads() > 1 ? 3 : 1;
    const std::ptrdiff_t sourcePitch = (static_cast<std::ptrdiff_t>(sw) * 3 + 63) & ~std::ptrdiff_t(63);
    std::vector<TPixels<std::uint8_t>> batches;
    for (int b = 0; b < batchCount; ++b)
        batches.push_back(NewPixels<std::uint8_t>(static_cast<std::size_t>(sourcePitch) * kBatchRows));

    auto rowPass = [&](int batch, int y0, int count) {
        const std::uint8_t* rows[kBatchRows];
        for (int k = 0; k < count; ++k)
            rows[k] = batches[batch].get() + k * sourcePitch;
        HorizontalRows(rows, count, y0 % ringRows, sw, dw, horizontal, avx2, inter.get(), interPitch,
                       columns.get(), sums.get());
    };
    // the target rows whose intermediate rows are all there once rows [0, y1) are
    int nextRow = 0;
    auto columnPass = [&](int y1) {
        const int first = nextRow;
        for (; nextRow < dh && readyAfter[nextRow] <= y1; ++nextRow) {
            if (avx2)
                VerticalRowAvx2(inter.get(), target.Row(nextRow), dw * 3, vertical, nextRow);
            else
                VerticalRowPortable(inter.get(), target.Row(nextRow), 0, dw * 3, vertical, nextRow);
        }
        if (rowsDone && nextRow > first)
            rowsDone(first, nextRow);
    };
    auto readBatch = [&](int batch, int y0) {
        const int wanted = std::min(kBatchRows, sh - y0);
        int got = 0;
        while (got < wanted) {
            const int n = read(batches[batch].get() + got * sourcePitch, sourcePitch, wanted - got);
            if (n <= 0 || n > wanted - got)
                throw Error("Source bitmap too small");
            got += n;
        }
        return wanted;
    };

    if (batchCount == 1) {
        for (int y0 = 0; y0 < sh; y0 += kBatchRows) {
            const int count = readBatch(0, y0);
            rowPass(0, y0, count);
            columnPass(y0 + count);
        }
    } else {
        struct TFilled {
            int batch, y0, count;
        };
        std::mutex lock;
        std::condition_variable changed;
        std::deque<int> free;
        std::deque<TFilled> filled;
        bool ended = false, stopped = false;
        std::exception_ptr error;
        for (int b = 0; b < batchCount; ++b)
            free.push_back(b);

        // The other thread makes the intermediate rows and the target rows, in order, while this one reads.
        std::thread worker([&] {
            for (;;) {
                TFilled job;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    changed.wait(guard, [&] { return !filled.empty() || ended || stopped; });
                    if (stopped || filled.empty())
                        return;
                    job = filled.front();
                    filled.pop_front();
                }
                try {
                    rowPass(job.batch, job.y0, job.count);
                    {
                        std::lock_guard<std::mutex> guard(lock);
                        free.push_back(job.batch);
                        changed.notify_all();
                    }
                    columnPass(job.y0 + job.count);
                } catch (...) {
                    std::lock_guard<std::mutex> guard(lock);
                    error = std::current_exception();
                    stopped = true;
                    changed.notify_all();
                    return;
                }
            }
        });
        try {
            for (int y0 = 0; y0 < sh; y0 += kBatchRows) {
                int batch;
                {
                    std::unique_lock<std::mutex> guard(lock);
                    changed.wait(guard, [&] { return !free.empty() || stopped; });
                    if (stopped)
                        break;
                    batch = free.front();
                    free.pop_front();
                }
                const int count = readBatch(batch, y0);
                std::lock_guard<std::mutex> guard(lock);
                filled.push_back({batch, y0, count});
                changed.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> guard(lock);
            if (!error)
                error = std::current_exception();
            stopped = true;
            changed.notify_all();
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            ended = true;
            changed.notify_all();
        }
        worker.join();
        if (error)
            std::rethrow_exception(error);
    }
}

void ResampleBitmap(QImage& source, QImage& target, TFilterFunction filter, float radius, const ProgressSink& progress)
{
    if (source.isNull() || source.width() < 1 || source.height() < 1)
        throw Error("Source bitmap too small");
    MakeBgr888(source);
    if (source.isNull())
        throw Error("Not enough memory to resample the bitmap");
    if (target.isNull() || target.width() < 1 || target.height() < 1)
        throw Error("Target bitmap too small");
    if (target.format() != QImage::Format_BGR888) {
        target = QImage(target.size(), QImage::Format_BGR888);
        if (target.isNull())
            throw Error("Not enough memory to resample the bitmap");
    }
    TPixelView out = PixelView(target);
    if (!out.Bits)
        throw Error("Not enough memory to resample the bitmap");
    ResampleBitmap(ConstPixelView(source), out, filter, radius, progress);
}

} // namespace lumivo::imaging
