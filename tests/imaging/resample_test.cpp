/*
 * Checks the bitmap resampler against a slow reference in the same file: the kernel catalogue, the
 * contributor lists, whole-picture resampling, progress messages, errors and the row-streaming
 * ResampleRows. NoisePicture makes a repeatable picture from a seed. reference::Resample and the
 * library's ResampleBitmap both process it, and SamePixels compares the results byte for byte.
 * Tests that loop over detail::ResampleCodes create a ResampleCode guard, which limits the library
 * to one code path and sets the limit back to Avx512 when it goes out of scope.
 */
#include "imaging/core/resample.h"
#include "platform/core/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

using namespace lumivo;
using namespace lumivo::imaging;

namespace {

// The same width, height and seed always give the same picture, because every byte comes from an
// mt19937 started at that seed.
QImage NoisePicture(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_BGR888);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width * 3; ++x) {
            // hard edges between black and white blocks make the kernel overshoot both ends
            unsigned v = random();
            // The low two bits of each draw pick the byte: 00 gives 0, 01 gives 255, and anything
            // else keeps bits 8 to 15 of the draw. About half of the bytes are therefore extreme.
            row[x] = (v & 3) == 0 ? 0 : (v & 3) == 1 ? 255 : static_cast<uchar>(v >> 8);
        }
    }
    return image;
}

// Only the first width*3 bytes of each row are compared, so padding at the end of a QImage
// scanline never causes a mismatch; both pictures are taken to hold 3 bytes per pixel.
bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.width()) * 3) != 0)
            return false;
    return true;
}

// A plain rendering of the resampler, pixel by pixel and pass by pass, kept apart from the fast code.
namespace reference {

// Mirrors an index that falls outside 0..n-1 back into range, then clamps anything still outside.
// With n=10, j=-2 gives 2 and j=10 gives 9. With n=2, j=-3 mirrors to 3 and is clamped to 1.
int Reflect(long long j, int n)
{
    long long k = j < 0 ? -j : (j >= n ? 2LL * n - 1 - j : j);
    return static_cast<int>(std::min<long long>(std::max<long long>(k, 0), n - 1));
}

// For each target position, builds the (source index, weight) pairs in index order. Zero weights
// are dropped. Indices past the edges are folded back by Reflect, so one source index can appear
// more than once in a list.
std::vector<std::vector<std::pair<int, float>>> Lists(int dst, int src, TFilterFunction f, float radius)
{
    // The scale (dst-1)/(src-1) lines up the first and last samples of both sides. For 10 to 19 it
    // is 18/9 = 2, and for 100 to 50 it is 49/99. A single target pixel from a longer source would
    // make this 0, so that case uses 1/src instead.
    float scale = src == 1 ? float(dst) / float(src) : float(dst - 1) / float(src - 1);
    bool single = dst == 1 && src > 1;
    if (single)
        scale = 1.0f / float(src);
    std::vector<std::vector<std::pair<int, float>>> lists(dst);
    for (int i = 0; i < dst; ++i) {
        // With scale 2, target 1 has centre 0.5, halfway between source 0 and 1. A single target
        // pixel is centred on the middle of the source, (src-1)/2.
        float center = single ? float(src - 1) / 2.0f : float(i) / scale;
        // When shrinking, the kernel is widened by 1/scale and its height is divided by 1/scale.
        // At scale 0.5 with radius 3, it covers about 13 source positions, each at half weight, so
        // the weights still sum to about one.
        if (scale < 1.0f) {
            float width = radius / scale;
            float fscale = 1.0f / scale;
            // The loop runs over every integer from floor(centre-width) to ceil(centre+width), in
            // long long and double, so both ends may lie outside the source.
            for (long long j = (long long)std::floor(double(center) - double(width));
                 j <= (long long)std::ceil(double(center) + double(width)); ++j) {
                float weight = f((center - float(j)) / fscale) / fscale;
                if (weight != 0.0f)
                    lists[i].push_back({Reflect(j, src), weight});
            }
        } else {
            for (long long j = (long long)std::floor(double(center) - double(radius));
                 j <= (long long)std::ceil(double(center) + double(radius)); ++j) {
                float weight = f(center - float(j));
                if (weight != 0.0f)
                    lists[i].push_back({Reflect(j, src), weight});
            }
        }
    }
    return lists;
}

// Sums are clamped before rounding, so overshoot from negative kernel lobes gives 0 or 255. Values
// in range are rounded with nearbyint.
uchar ToByte(float sum)
{
    if (sum > 255.0f)
        return 255;
    if (sum < 0.0f)
        return 0;
    return static_cast<uchar>(std::nearbyint(double(sum)));
}

// Runs a horizontal pass into a dw by sh work picture, then a vertical pass from it into dw by dh.
// Each channel is summed in float in list order, and the result is rounded to a byte between the
// two passes. The bit-for-bit tests compare the library against exactly this order and rounding.
QImage Resample(const QImage& source, int dw, int dh, TFilterFunction f, float radius)
{
    int sw = source.width(), sh = source.height();
    QImage work(dw, sh, QImage::Format_BGR888);
    auto hl = Lists(dw, sw, f, radius);
    for (int k = 0; k < sh; ++k)
        for (int i = 0; i < dw; ++i)
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (auto [index, weight] : hl[i])
                    sum = sum + float(source.constScanLine(k)[index * 3 + c]) * weight;
                work.scanLine(k)[i * 3 + c] = ToByte(sum);
            }
    QImage target(dw, dh, QImage::Format_BGR888);
    auto vl = Lists(dh, sh, f, radius);
    for (int k = 0; k < dw; ++k)
        for (int i = 0; i < dh; ++i)
            for (int c = 0; c < 3; ++c) {
                float sum = 0.0f;
                for (auto [index, weight] : vl[i])
                    sum = sum + float(work.constScanLine(index)[k * 3 + c]) * weight;
                target.scanLine(i)[k * 3 + c] = ToByte(sum);
            }
    return target;
}

} // namespace reference

// Makes a 24-bit target of the requested size and resamples into it with the filter's kernel and
// radius. The source is taken by value because ResampleBitmap may convert the picture it gets to
// BGR888.
QImage Resample(QImage source, int width, int height, const TResampleFilter& filter = DefaultResampleFilter(),
                const ProgressSink& progress = {})
{
    QImage target(width, height, QImage::Format_BGR888);
    ResampleBitmap(source, target, filter.Filter, filter.Radius, progress);
    return target;
}

// Runs the resampler on one of its code paths while in scope.
class ResampleCode {
public:
    // The limit lasts until the destructor runs, which sets it back to Avx512.
    explicit ResampleCode(detail::TResampleCode code) { detail::LimitResampleCode(code); }
    ~ResampleCode() { detail::LimitResampleCode(detail::TResampleCode::Avx512); }
};

// Returns a suffix for failure messages, with a leading space, and an empty string for any value
// not listed.
const char* CodeName(detail::TResampleCode code)
{
    switch (code) {
    case detail::TResampleCode::Portable:
        return " portable";
    case detail::TResampleCode::Avx2:
        return " avx2";
    case detail::TResampleCode::Avx512:
        return " avx512";
    }
    return "";
}

} // namespace

// Checks that there are exactly seven filters with these names and radii. Each kernel must be 0
// just past its radius. Lookup is case-sensitive, since "lanczos3" is not found, and the default
// filter is Lanczos3.
TEST(ResampleFilters, CatalogueHasTheSevenKernelsWithTheirRadii)
{
    const std::vector<std::pair<const char*, float>> expected = {
        {"Box", 0.5f}, {"Triangle", 1.0f}, {"Hermite", 1.0f}, {"Bell", 1.5f},
        {"B-Spline", 2.0f}, {"Lanczos3", 3.0f}, {"Mitchell", 2.0f}};
    ASSERT_EQ(ResampleFilters().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        const TResampleFilter* f = FindResampleFilter(expected[i].first);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Radius, expected[i].second);
        EXPECT_EQ(f->Filter(f->Radius + 0.01f), 0.0f);
    }
    EXPECT_EQ(FindResampleFilter("lanczos3"), nullptr);
    EXPECT_STREQ(DefaultResampleFilter().Name, "Lanczos3");

    // values worked out by hand
    EXPECT_EQ(BoxFilter(-0.5f), 0.0f);
    // The box kernel is asymmetric at its edge: -0.5 gives 0 and 0.5 gives 1.
    EXPECT_EQ(BoxFilter(0.5f), 1.0f);
    EXPECT_EQ(TriangleFilter(0.25f), 0.75f);
    EXPECT_EQ(HermiteFilter(0.5f), 0.5f);
    EXPECT_EQ(BellFilter(1.0f), 0.125f);
    EXPECT_FLOAT_EQ(SplineFilter(0.0f), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(SplineFilter(1.0f), 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(MitchellFilter(0.0f), 8.0f / 9.0f);
    EXPECT_NEAR(MitchellFilter(1.0f), 1.0f / 18.0f, 1e-6f);
    EXPECT_EQ(Lanczos3Filter(0.0f), 1.0f);
    // sinc zeros come out of 32-bit pi as tiny values, not 0
    for (float x : {1.0f, 2.0f, -1.0f, -2.0f}) {
        EXPECT_NE(Lanczos3Filter(x), 0.0f) << x;
        EXPECT_LT(std::fabs(Lanczos3Filter(x)), 1e-6f) << x;
    }
    // At the radius itself the value is exactly 0, unlike the interior zeros above.
    EXPECT_EQ(Lanczos3Filter(3.0f), 0.0f);
}

// At scale 1 the centre of target 10 is 10, so the loop visits 7..13. Both ends give a weight of
// exactly 0 and are dropped, which leaves 8..12: weight 1 at 10 and tiny non-zero sinc values
// elsewhere.
TEST(ResampleContributors, SameSizeTakesFiveNeighboursWithWeightOneAtTheCentre)
{
    auto lists = BuildContributors(20, 20, Lanczos3Filter, 3.0f);
    const ContributorList& middle = lists[10];
    ASSERT_EQ(middle.n, 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(middle.p[k].index, 8 + k);
        if (k == 2)
            EXPECT_EQ(middle.p[k].weight, 1.0f);
        else
            EXPECT_LT(std::fabs(middle.p[k].weight), 1e-6f);
    }
}

// At scale 2, target 18 has centre 18/2 = 9, and target 1 has centre 0.5. Sources 0 and 1 are
// equally far from 0.5, so their weights must be equal and the largest.
TEST(ResampleContributors, EnlargingTenColumnsToNineteen)
{
    EXPECT_EQ(ResampleScale(19, 10), 2.0f);
    auto lists = BuildContributors(19, 10, Lanczos3Filter, 3.0f);
    // column 18 has centre 9: weight 1 on source column 9
    bool found = false;
    for (const Contributor& c : lists[18].p)
        if (c.weight == 1.0f) {
            EXPECT_EQ(c.index, 9);
            found = true;
        }
    EXPECT_TRUE(found);
    // column 1 has centre 0.5: source columns 0 and 1 carry the two largest weights
    std::vector<Contributor> sorted = lists[1].p;
    std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a.weight > b.weight; });
    ASSERT_GE(sorted.size(), 2u);
    EXPECT_EQ(std::min(sorted[0].index, sorted[1].index), 0);
    EXPECT_EQ(std::max(sorted[0].index, sorted[1].index), 1);
    EXPECT_EQ(sorted[0].weight, sorted[1].weight);
}

// In float, 49 divided by 49/99 comes back as exactly 99, so the last target is centred on the
// last source. While shrinking, the widened kernel reaches past both edges, and every reflected
// index must still land inside 0..99 with a non-zero weight.
TEST(ResampleContributors, HalvingHundredColumnsCentresTheLastOnTheLastSource)
{
    float scale = ResampleScale(50, 100);
    EXPECT_EQ(scale, 49.0f / 99.0f);
    EXPECT_EQ(49.0f / scale, 99.0f);
    auto lists = BuildContributors(50, 100, Lanczos3Filter, 3.0f);
    const Contributor* heaviest = &lists[49].p[0];
    for (const Contributor& c : lists[49].p)
        if (c.weight > heaviest->weight)
            heaviest = &c;
    EXPECT_EQ(heaviest->index, 99);
    // every index stays inside the source
    for (const auto& list : lists)
        for (const Contributor& c : list.p) {
            EXPECT_GE(c.index, 0);
            EXPECT_LT(c.index, 100);
            EXPECT_NE(c.weight, 0.0f);
        }
}

// A same-size resample gives weight 1 at the centre and only tiny weights elsewhere, so rounding
// must give back every byte unchanged on every code path.
TEST(ResampleBitmap, SameSizeGivesThePictureBack)
{
    for (detail::TResampleCode code : detail::ResampleCodes()) {
        ResampleCode mode(code);
        QImage source = NoisePicture(41, 27, 7);
        EXPECT_TRUE(SamePixels(Resample(source, 41, 27), source)) << CodeName(code);
    }
}

// Runs every filter on every code path over these cases: enlarging, shrinking, same size, a
// one-pixel source, one-pixel targets, and sides that grow in one direction and shrink in the
// other.
TEST(ResampleBitmap, MatchesThePlainRenderingBitForBit)
{
    struct Case {
        int sw, sh, dw, dh;
    };
    const Case cases[] = {{37, 23, 61, 17}, {101, 77, 50, 39}, {7, 5, 1, 1}, {1, 1, 9, 4}, {3, 2, 40, 30},
                          {200, 3, 13, 201}, {9, 11, 1, 5}, {2, 1, 3, 1}, {53, 31, 53, 31}, {64, 16, 5, 3},
                          // widths off every vector length, many groups of rows, the last group short
                          {517, 389, 250, 190}, {150, 100, 301, 203}};
    for (detail::TResampleCode code : detail::ResampleCodes()) {
        ResampleCode mode(code);
        for (const TResampleFilter& filter : ResampleFilters()) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << filter.Name << " " << c.sw << "x" << c.sh << " -> " << c.dw
                                                << "x" << c.dh << CodeName(code));
                // Each case gets its own seed, from its source width and target height, so the
                // pictures differ between cases.
                QImage source = NoisePicture(c.sw, c.sh, static_cast<unsigned>(c.sw * 131 + c.dh));
                QImage expected = reference::Resample(source, c.dw, c.dh, filter.Filter, filter.Radius);
                EXPECT_TRUE(SamePixels(Resample(source, c.dw, c.dh, filter), expected));
            }
        }
    }
}

// A target row that draws on every row of a tall source: the passes hold all of its intermediate rows at once.
TEST(ResampleBitmap, OneRowFromATallPictureMatchesThePlainRendering)
{
    // A single target row is centred on the middle row with scale 1/1400. The Lanczos width of
    // 3*1400 then reaches every source row. The reference is computed once and shared by all code
    // paths.
    QImage source = NoisePicture(2000, 1400, 11);
    QImage expected = reference::Resample(source, 1500, 1, Lanczos3Filter, 3.0f);
    for (detail::TResampleCode code : detail::ResampleCodes()) {
        ResampleCode mode(code);
        EXPECT_TRUE(SamePixels(Resample(source, 1500, 1), expected)) << CodeName(code);
    }
}

// The source is read through a view whose pitch is negative.
TEST(ResampleBitmap, ReadsRowsThroughANegativePitch)
{
    QImage source = NoisePicture(19, 13, 3);
    QImage expected = reference::Resample(source, 30, 8, Lanczos3Filter, 3.0f);
    // the same picture stored bottom-up
    std::vector<uchar> flipped(static_cast<size_t>(source.bytesPerLine()) * 13);
    for (int y = 0; y < 13; ++y)
        memcpy(&flipped[static_cast<size_t>(12 - y) * source.bytesPerLine()], source.constScanLine(y), 19 * 3);
    // The view starts at the last stored row, which holds picture row 0, and steps back one stored
    // row per picture row.
    TConstPixelView view(19, 13, &flipped[12 * static_cast<size_t>(source.bytesPerLine())], -source.bytesPerLine());
    QImage target(30, 8, QImage::Format_BGR888);
    ResampleBitmap(view, PixelView(target), Lanczos3Filter, 3.0f);
    EXPECT_TRUE(SamePixels(target, expected));
}

// Both pictures are converted in place to BGR888, and the target keeps its requested size.
TEST(ResampleBitmap, ConvertsOtherFormatsToTwentyFourBits)
{
    QImage source(8, 6, QImage::Format_RGB32);
    source.fill(QColor(200, 100, 50));
    QImage target(4, 3, QImage::Format_ARGB32);
    ResampleBitmap(source, target, Lanczos3Filter, 3.0f);
    EXPECT_EQ(source.format(), QImage::Format_BGR888);
    ASSERT_EQ(target.format(), QImage::Format_BGR888);
    EXPECT_EQ(target.size(), QSize(4, 3));
}

TEST(ResampleBitmap, ProgressCountsEveryStepReachesHundredThenFinishes)
{
    for (detail::TResampleCode code : detail::ResampleCodes()) {
        ResampleCode mode(code);
        std::vector<std::pair<int, int>> messages;
        Resample(NoisePicture(13, 21, 1), 7, 30, DefaultResampleFilter(),
                 [&](int w, int l) { messages.push_back({w, l}); });
        // The expected count is the target width, plus the source height, plus the target height,
        // plus the target width again: 65 steps. Each step reports c*100/65 with integer division,
        // so step 1 reports 1 and step 65 reports 100. One finished message with 0 follows.
        const int total = 7 + 21 + 30 + 7;
        std::vector<std::pair<int, int>> expected;
        for (int c = 1; c <= total; ++c)
            expected.push_back({kProgressStep, c * 100 / total});
        expected.push_back({kProgressFinished, 0});
        EXPECT_EQ(messages, expected) << CodeName(code);
    }
}

// Both size checks must throw before the sink gets any message.
TEST(ResampleBitmap, RefusesEmptyPicturesBeforeAnyProgress)
{
    std::vector<std::pair<int, int>> messages;
    ProgressSink sink = [&](int w, int l) { messages.push_back({w, l}); };
    QImage empty;
    QImage target(4, 4, QImage::Format_BGR888);
    try {
        ResampleBitmap(empty, target, Lanczos3Filter, 3.0f, sink);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "Source bitmap too small");
    }
    QImage source = NoisePicture(4, 4, 1);
    QImage none(0, 5, QImage::Format_BGR888);
    try {
        ResampleBitmap(source, none, Lanczos3Filter, 3.0f, sink);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "Target bitmap too small");
    }
    EXPECT_TRUE(messages.empty());
}

// The sink throws on its 20th message. Exactly 21 messages are expected, the last being the
// finished message, so no step runs after the failure but the finish is still reported.
TEST(ResampleBitmap, AFailingStepStillSendsTheFinishedMessage)
{
    std::vector<std::pair<int, int>> messages;
    ProgressSink sink = [&](int w, int l) {
        messages.push_back({w, l});
        if (w == kProgressStep && messages.size() == 20)
            throw Error("stopped");
    };
    EXPECT_THROW(Resample(NoisePicture(10, 10, 1), 5, 5, DefaultResampleFilter(), sink), Error);
    ASSERT_EQ(messages.size(), 21u);
    EXPECT_EQ(messages.back(), std::make_pair(kProgressFinished, 0));
}

TEST(ResampleBitmap, OnePixelFromALongerSourceIsTheFilteredMiddle)
{
    // a constant picture stays constant (the kernel's weights sum to about one)
    QImage grey(31, 17, QImage::Format_BGR888);
    grey.fill(QColor(90, 90, 90));
    // A 1 by 1 target from 31 by 17 uses the single-pixel centring on both axes.
    QImage one = Resample(grey, 1, 1);
    ASSERT_EQ(one.size(), QSize(1, 1));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(one.constScanLine(0)[c], 90, 1);
}

// ResampleRows pulls source rows through a callback. The callback gets a buffer pointer, a pitch
// and maxRows, and returns how many rows it wrote. The test limits each read to rowsPerRead rows.
// The result must equal the whole-picture resample. Each report of finished rows must continue
// where the last one ended, and its rows must already be final.
TEST(ResampleRows, SameBytesAsTheWholePictureHoweverTheRowsArrive)
{
    struct Case {
        int sw, sh, dw, dh, rowsPerRead;
    };
    const Case cases[] = {
        {61, 150, 30, 70, 1},   // shrinking, a row at a time
        {61, 150, 30, 70, 7},   // reads that never line up with the batches
        {23, 9, 50, 40, 1000},  // enlarging, everything at once
        {200, 131, 199, 131, 64},
        {1, 1, 3, 2, 1},
        {61, 500, 30, 120, 13}, // tall: the intermediate rows go round a ring of a few batches
        {17, 300, 17, 301, 64},
        {12, 700, 9, 6, 50},    // shrinking so far that a target row reads most of the source
    };
    for (detail::TResampleCode code : detail::ResampleCodes()) {
        ResampleCode mode(code);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " by "
                                            << c.rowsPerRead << CodeName(code));
            QImage source = NoisePicture(c.sw, c.sh, 3);
            QImage whole = Resample(source, c.dw, c.dh);
            QImage streamed(c.dw, c.dh, QImage::Format_BGR888);
            int next = 0;
            int doneUpTo = 0;
            // each report comes in order, and the rows it names are already final
            auto rowsDone = [&](int first, int last) {
                // A report that skips or repeats rows fails here.
                ASSERT_EQ(first, doneUpTo);
                ASSERT_GT(last, first);
                for (int y = first; y < last; ++y)
                    ASSERT_EQ(std::memcmp(whole.constScanLine(y), streamed.constScanLine(y), std::size_t(c.dw) * 3), 0)
                        << "row " << y << " reported early";
                doneUpTo = last;
            };
            ResampleRows(
                c.sw, c.sh,
                [&](std::uint8_t* first, std::ptrdiff_t pitch, int maxRows) {
                    // A read never writes more than the resampler asked for, more than the case
                    // allows, or past the last source row.
                    const int n = std::min({maxRows, c.rowsPerRead, c.sh - next});
                    for (int k = 0; k < n; ++k)
                        std::memcpy(first + k * pitch, source.constScanLine(next + k), std::size_t(c.sw) * 3);
                    next += n;
                    return n;
                },
                PixelView(streamed), Lanczos3Filter, 3.0f, rowsDone);
            // The whole source must be read, and every target row reported.
            EXPECT_EQ(next, c.sh);
            EXPECT_EQ(doneUpTo, c.dh);
            for (int y = 0; y < c.dh; ++y)
                ASSERT_EQ(std::memcmp(whole.constScanLine(y), streamed.constScanLine(y), std::size_t(c.dw) * 3), 0)
                    << "row " << y;
        }
    }
}

// Three failures must reach the caller. A source that stops early gives "Source bitmap too small",
// an exception from the reader passes through unchanged, and an exception from the finished-rows
// receiver stops further reading.
TEST(ResampleRows, RowsEndingEarlyOrAFailingReadAreReported)
{
    QImage target(10, 10, QImage::Format_BGR888);
    int calls = 0;
    auto shortSource = [&](std::uint8_t* first, std::ptrdiff_t, int maxRows) {
        // a source that gives one of its 300 rows, then nothing
        if (calls++ > 0)
            return 0;
        std::memset(first, 0, 60 * 3);
        // Only row 0 is written on the first call; every later call returns 0.
        return std::min(maxRows, 1);
    };
    try {
        ResampleRows(60, 300, shortSource, PixelView(target), Lanczos3Filter, 3.0f);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "Source bitmap too small");
    }
    auto failing = [&](std::uint8_t*, std::ptrdiff_t, int) -> int { throw Error("JPEG: Corrupt data"); };
    try {
        ResampleRows(60, 300, failing, PixelView(target), Lanczos3Filter, 3.0f);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "JPEG: Corrupt data");
    }
    // the receiver of the finished rows fails (a full disk under the encoder): the reading stops
    int reads = 0;
    auto zeros = [&](std::uint8_t* first, std::ptrdiff_t pitch, int maxRows) {
        ++reads;
        for (int k = 0; k < maxRows; ++k)
            std::memset(first + k * pitch, 0, 60 * 3);
        return maxRows;
    };
    try {
        ResampleRows(60, 3000, zeros, PixelView(target), Lanczos3Filter, 3.0f,
                     [](int, int) { throw Error("Soubor nelze uložit"); });
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.text(), "Soubor nelze uložit");
    }
    // Reading must stop long before all 3000 rows are read: fewer than 46 calls.
    EXPECT_LT(reads, 3000 / 64);
}
