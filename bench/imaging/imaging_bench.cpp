// Speed of the picture operations on a 6000 x 4000 picture, each into a fresh result buffer as the program
// makes it, next to the plain loops they are measured against (a memcpy and a one-pass table loop).
#include "formats/core/PictureBuffer.h"
#include "imaging/core/imageProcess.h"
#include "imaging/core/resample.h"
#include "platform/core/Messages.h"
#include "workspace/core/FlipReverseRotateLibrary.h"

#include <QCoreApplication>
#include <QObject>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

using namespace lumivo;

namespace {

// A photograph-like picture: smooth gradients with noise, so no kernel meets only constant runs.
const QImage& Picture(int width, int height)
{
    static std::map<std::pair<int, int>, QImage> cache;
    auto& picture = cache[{width, height}];
    if (picture.isNull()) {
        picture = formats::AllocatePicture(width, height);
        std::mt19937 random(5);
        for (int y = 0; y < height; ++y) {
            uchar* row = picture.scanLine(y);
            for (int x = 0; x < width; ++x) {
                unsigned noise = random();
                row[3 * x + 0] = static_cast<uchar>((x * 255 / width + (noise & 31)) & 255);
                row[3 * x + 1] = static_cast<uchar>((y * 255 / height + ((noise >> 5) & 31)) & 255);
                row[3 * x + 2] = static_cast<uchar>(((x + y) * 97 / (width + height) + ((noise >> 10) & 63)) & 255);
            }
        }
    }
    return picture;
}

// Stands in for the main window: receives WM_ACTION_PROGRESS synchronously and keeps the percentage.
class TProgressReceiver : public QObject {
public:
    int Percent = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != static_cast<QEvent::Type>(WM_ACTION_PROGRESS))
            return QObject::event(e);
        auto* message = static_cast<TWindowMessageEvent*>(e);
        Percent = message->WParam == kProgressStep ? static_cast<int>(message->LParam) : 0;
        return true;
    }
};

ProgressSink WindowSink(TProgressReceiver& receiver)
{
    return [&receiver](int wParam, int lParam) {
        TWindowMessageEvent message(WM_ACTION_PROGRESS, wParam, lParam);
        QCoreApplication::sendEvent(&receiver, &message);
    };
}

void Resample(benchmark::State& state, int sw, int sh, int dw, int dh, bool progress)
{
    QImage source = Picture(sw, sh);
    TProgressReceiver receiver;
    ProgressSink sink = progress ? WindowSink(receiver) : ProgressSink();
    const auto& lanczos = imaging::DefaultResampleFilter();
    for (auto _ : state) {
        QImage target = formats::AllocatePicture(dw, dh);
        imaging::ResampleBitmap(source, target, lanczos.Filter, lanczos.Radius, sink);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_Lanczos3Halve(benchmark::State& state) { Resample(state, 6000, 4000, 3000, 2000, state.range(0)); }
void BM_Lanczos3Double(benchmark::State& state) { Resample(state, 3000, 2000, 6000, 4000, state.range(0)); }

void BM_Rotate90(benchmark::State& state)
{
    const QImage& source = Picture(6000, 4000);
    TProgressReceiver receiver;
    ProgressSink sink = state.range(0) ? WindowSink(receiver) : ProgressSink();
    for (auto _ : state)
        benchmark::DoNotOptimize(workspace::Rotate90(90, source, sink).constBits());
}

// The same turn on a picture that fits in the cache: the cost of the copying itself, without memory traffic.
void BM_Rotate90Cached(benchmark::State& state)
{
    const QImage& source = Picture(600, 400);
    for (auto _ : state)
        benchmark::DoNotOptimize(workspace::Rotate90(90, source).constBits());
    state.SetItemsProcessed(state.iterations() * 600 * 400);
}

void BM_FlipReverse(benchmark::State& state)
{
    const QImage& source = Picture(6000, 4000);
    TProgressReceiver receiver;
    ProgressSink sink = WindowSink(receiver);
    for (auto _ : state)
        benchmark::DoNotOptimize(workspace::FlipReverse(state.range(0), state.range(1), source, sink).constBits());
}

void BM_Adjust(benchmark::State& state)
{
    const QImage& source = Picture(6000, 4000);
    for (auto _ : state) {
        QImage target = formats::AllocatePicture(6000, 4000);
        imaging::ShiftAndContrast(imaging::PixelView(target), imaging::ConstPixelView(source), 10, -20, 30, 15, 80);
        benchmark::DoNotOptimize(target.constBits());
    }
}

// References: a memcpy of the same bytes, and one table lookup per byte in a plain loop.
void BM_MemcpyFresh(benchmark::State& state)
{
    const QImage& source = Picture(6000, 4000);
    for (auto _ : state) {
        QImage target = formats::AllocatePicture(6000, 4000);
        std::memcpy(target.bits(), source.constBits(), static_cast<size_t>(source.sizeInBytes()));
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_PlainTableLoop(benchmark::State& state)
{
    const QImage& source = Picture(6000, 4000);
    imaging::TByteTable table = imaging::ContrastTable(80);
    for (auto _ : state) {
        QImage target = formats::AllocatePicture(6000, 4000);
        const uchar* s = source.constBits();
        uchar* d = target.bits();
        for (qsizetype i = 0, n = source.sizeInBytes(); i < n; ++i)
            d[i] = table[s[i]];
        benchmark::DoNotOptimize(target.constBits());
    }
}

} // namespace

BENCHMARK(BM_Lanczos3Halve)->Arg(0)->Arg(1)->ArgName("progress")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lanczos3Double)->Arg(0)->Arg(1)->ArgName("progress")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate90)->Arg(0)->Arg(1)->ArgName("progress")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate90Cached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlipReverse)->Args({1, 0})->Args({0, 1})->ArgNames({"flip", "mirror"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Adjust)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyFresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTableLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
