#pragma once

#include "imaging/core/PixelView.h"
#include "platform/core/Messages.h"

#include <QImage>
#include <array>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lumivo::imaging {

// One source sample contributing to one target pixel.
struct Contributor {
    std::int32_t index; // source column or row, already brought inside the source
    float weight;       // never exactly 0
};

// The contributors of one target column (or row), in the order the source positions were visited.
struct ContributorList {
    std::int32_t n = 0;
    std::vector<Contributor> p;
};

// A resampling kernel: a 32-bit float distance to a 32-bit float weight, zero beyond its radius.
using TFilterFunction = float (*)(float);

struct TResampleFilter {
    const char* Name;
    TFilterFunction Filter;
    float Radius;
};

float BoxFilter(float x);
float TriangleFilter(float x);
float HermiteFilter(float x);
float BellFilter(float x);
float SplineFilter(float x);
float Lanczos3Filter(float x);
float MitchellFilter(float x);

// The catalogue: "Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell".
const std::array<TResampleFilter, 7>& ResampleFilters();
// The catalogue entry of that name (exact, case-sensitive), or nullptr.
const TResampleFilter* FindResampleFilter(std::string_view name);
// The kernel the program resizes with: "Lanczos3", radius 3.
const TResampleFilter& DefaultResampleFilter();

// The scale of one axis as a 32-bit float: target / source for a one-pixel source, else
// (target - 1) / (source - 1), so the first and last source pixels land on the first and last target pixels.
float ResampleScale(int targetLength, int sourceLength);

// The contributor lists of every target index of one axis (sourceLength and targetLength at least 1).
// step, when given, is called once before each list is built.
std::vector<ContributorList> BuildContributors(int targetLength, int sourceLength, TFilterFunction filter,
                                               float radius, const std::function<void()>& step = {});

// Resamples source into target (each at least 1 x 1, 24-bit): rows first into an intermediate picture of
// target width and source height (rounded to bytes), then columns, with 32-bit float weights and sums. With
// vector code the intermediate rows are made band by band, just before the columns need them; the bytes are
// the same. Sends (kProgressStep, percent) once per step of the four passes (as the bands are finished) and
// (kProgressFinished, 0) at the end, also when a step fails after the work has begun. Raises lumivo::Error on a source or target under 1 x 1
// ("Source bitmap too small", "Target bitmap too small") before any progress, and when memory runs out.
void ResampleBitmap(const TConstPixelView& source, const TPixelView& target, TFilterFunction filter, float radius,
                    const ProgressSink& progress = {});

// The picture form: source is made 24-bit in place; target keeps the size the caller gave it and is made
// 24-bit, then receives the result.
void ResampleBitmap(QImage& source, QImage& target, TFilterFunction filter, float radius,
                    const ProgressSink& progress = {});

// Gives the next rows of a picture in order: writes up to maxRows rows of 24-bit pixels at first, rows pitch
// bytes apart, and returns how many (0 only after the last row). Raises on failure.
using TRowSource = std::function<int(std::uint8_t* first, std::ptrdiff_t pitch, int maxRows)>;

// Told that the target rows [first, last) are finished; calls come in order, the next first the last last.
using TRowsDone = std::function<void(int first, int last)>;

// ResampleBitmap for a source whose rows arrive in order (a decoder's output), giving exactly the same bytes
// without ever holding the source or the intermediate picture whole: the next rows are read on the calling
// thread while another kernel thread resamples the rows read before, making each target row as soon as the
// source rows it needs are read. rowsDone, when given, hears of the finished rows as they come, on that
// other thread (the calling one when the kernels have one thread), so their next use can overlap the
// reading too. Sends no progress. Raises lumivo::Error as ResampleBitmap does, "Source bitmap too small"
// also when the rows end early, and whatever read or rowsDone raises.
void ResampleRows(int sourceWidth, int sourceHeight, const TRowSource& read, const TPixelView& target,
                  TFilterFunction filter, float radius, const TRowsDone& rowsDone = {});

namespace detail {
// The code paths of the passes, narrowest first; every one gives the same bytes.
enum class TResampleCode { Portable, Avx2, Avx512 };
// Keeps the passes to that path or a narrower one even where the CPU offers wider vectors (for tests).
void LimitResampleCode(TResampleCode widest);
// The paths this CPU can run, narrowest first.
std::vector<TResampleCode> ResampleCodes();
}

} // namespace lumivo::imaging
