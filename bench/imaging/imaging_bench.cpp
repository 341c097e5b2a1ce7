// Speed of the picture operations on a 6000 x 4000 picture, each into a fresh result buffer as the program
// makes it, next to the plain loops they are measured against (a memcpy and a one-pass table loop).
#include "formats/core/PictureBuffer.h"
#include "imaging/core/imageProcess.h"
#include "imaging/core/resample.h"
#include "imaging/core/ScaleBar.h"
#include "platform/core/Messages.h"
#include "platform/core/Parallel.h"
#include "platform/core/ProgressPacer.h"
#include "workspace/core/FlipReverseRotateLibrary.h"

#include <QApplication>
#include <QProgressBar>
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

// Stands in for the main window: receives WM_ACTION_PROGRESS synchronously and shows it on a real progress bar
// (painted offscreen), repainting as the main window does.
class TProgressReceiver : public QObject {
public:
    TProgressReceiver()
    {
        Bar.resize(200, 20);
        Bar.show();
    }
    bool event(QEvent* e) override
    {
        if (e->type() != static_cast<QEvent::Type>(WM_ACTION_PROGRESS))
            return QObject::event(e);
        auto* message = static_cast<TWindowMessageEvent*>(e);
        if (message->WParam == kProgressStep) {
            const int percent = static_cast<int>(message->LParam);
            Figure = percent;
            if (Pacer.Step(percent)) {
                Bar.setValue(percent);
                Bar.repaint();
            }
        } else {
            Pacer.Finished();
            Figure = 0;
            Bar.setUpdatesEnabled(false);
            Bar.setValue(0);
            Bar.setUpdatesEnabled(true);
        }
        return true;
    }
    QProgressBar Bar;
    TProgressPacer Pacer;
    int Figure = 0;
};

ProgressSink WindowSink(TProgressReceiver& receiver)
{
    return [&receiver](int wParam, int lParam) {
        // as the main window's sink: a step that repeats the figure, or brings one the pacer would not paint
        // yet, is not sent on
        if (wParam == kProgressStep) {
            if (lParam == receiver.Figure)
                return;
            if (!receiver.Pacer.Due(lParam)) {
                receiver.Figure = lParam;
                return;
            }
        }
        TWindowMessageEvent message(WM_ACTION_PROGRESS, wParam, lParam);
        QCoreApplication::sendEvent(&receiver, &message);
    };
}

// Sets the kernels' thread count for one benchmark (0: the machine's default).
struct TThreads {
    explicit TThreads(benchmark::State& state, int index)
    {
        SetKernelThreads(static_cast<int>(state.range(index)));
        state.counters["threads"] = KernelThreads();
    }
    ~TThreads() { SetKernelThreads(0); }
};

// fresh:1 frees every result buffer and allocates the next one anew, as for the first edit of a picture;
// otherwise the next result reuses the buffer the last one freed, as every later edit does.
struct TFreshBuffers {
    explicit TFreshBuffers(bool fresh) { formats::KeepFreedPictureBuffers(!fresh); }
    ~TFreshBuffers() { formats::KeepFreedPictureBuffers(true); }
};

// progress and threads: the indexes of those arguments
void Resample(benchmark::State& state, int sw, int sh, int dw, int dh, int progress = 0, int threadCount = 1)
{
    QImage source = Picture(sw, sh);
    TProgressReceiver receiver;
    ProgressSink sink = state.range(progress) ? WindowSink(receiver) : ProgressSink();
    TThreads threads(state, threadCount);
    // a resized picture never has the size of a buffer freed before it, so every target is a fresh one
    TFreshBuffers fresh(true);
    const auto& lanczos = imaging::DefaultResampleFilter();
    for (auto _ : state) {
        QImage target = formats::AllocatePicture(dw, dh);
        imaging::ResampleBitmap(source, target, lanczos.Filter, lanczos.Radius, sink);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_Lanczos3Halve(benchmark::State& state) { Resample(state, 6000, 4000, 3000, 2000); }
void BM_Lanczos3Double(benchmark::State& state) { Resample(state, 3000, 2000, 6000, 4000); }

// The same halving and doubling (two threads, no progress) on each code path this CPU can run, narrowest
// first: the plain C++ one, AVX2 (what most desktop processors take) and AVX-512.
void BM_Lanczos3Path(benchmark::State& state)
{
    const auto codes = imaging::detail::ResampleCodes();
    if (static_cast<std::size_t>(state.range(0)) >= codes.size()) {
        state.SkipWithError("this processor lacks that code path");
        return;
    }
    imaging::detail::LimitResampleCode(codes[static_cast<std::size_t>(state.range(0))]);
    if (state.range(1))
        Resample(state, 3000, 2000, 6000, 4000, 2, 3);
    else
        Resample(state, 6000, 4000, 3000, 2000, 2, 3);
    imaging::detail::LimitResampleCode(imaging::detail::TResampleCode::Avx512);
}

void BM_Rotate90(benchmark::State& state)
{
    const QImage& source = Picture(6000, 4000);
    TProgressReceiver receiver;
    ProgressSink sink = state.range(0) ? WindowSink(receiver) : ProgressSink();
    TThreads threads(state, 1);
    TFreshBuffers fresh(state.range(2));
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
    TThreads threads(state, 2);
    TFreshBuffers fresh(state.range(3));
    for (auto _ : state)
        benchmark::DoNotOptimize(workspace::FlipReverse(state.range(0), state.range(1), source, sink).constBits());
}

void BM_Adjust(benchmark::State& state)
{
    const QImage& source = Picture(6000, 4000);
    TThreads threads(state, 0);
    for (auto _ : state) {
        QImage target = formats::AllocatePicture(6000, 4000);
        imaging::ShiftAndContrast(imaging::PixelView(target), imaging::ConstPixelView(source), 10, -20, 30, 15, 80);
        benchmark::DoNotOptimize(target.constBits());
    }
}

// The cost of one progress step as the kernels send it, through the event to the paced bar.
void BM_ProgressStep(benchmark::State& state)
{
    TProgressReceiver receiver;
    ProgressSink sink = WindowSink(receiver);
    int i = 0;
    for (auto _ : state) {
        sink(kProgressStep, (i++ / 100) % 101);
        if (i % 10000 == 0)
            sink(kProgressFinished, 0);
    }
}

// References: a memcpy of the same bytes into a buffer allocated for it, and one table lookup per byte in a
// plain loop.
void BM_MemcpyFresh(benchmark::State& state)
{
    const QImage& source = Picture(6000, 4000);
    TFreshBuffers fresh(true);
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

// progress: 0 none, 1 to a progress bar as the main window shows it; threads: the kernels' threads.
// Burning the bar into a picture in place: only the bar's corner is painted.
void BM_BurnScaleBar(benchmark::State& state)
{
    QImage picture = Picture(6000, 4000).copy();
    for (auto _ : state)
        benchmark::DoNotOptimize(imaging::BurnScaleBar(picture, {0.345, 0.345}, imaging::TScaleBarCorner::BottomRight,
                                                        false, QLatin1Char(',')));
}

// The bar over a view is laid out and painted on every paint of the view.
void BM_ScaleBarOverView(benchmark::State& state)
{
    QImage view(1600, 1000, QImage::Format_RGB32);
    view.fill(Qt::gray);
    QPainter painter(&view);
    for (auto _ : state) {
        const imaging::TScaleBarLayout layout = imaging::LayoutScaleBar(
            view.size(), 0.345 * 3.75, imaging::TScaleBarCorner::BottomRight, imaging::kScaleBarScreenUnit,
            QLatin1Char(','));
        imaging::DrawScaleBar(painter, layout, false);
    }
}

BENCHMARK(BM_Lanczos3Halve)->ArgsProduct({{0, 1}, {1, 2}})->ArgNames({"progress", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lanczos3Double)->ArgsProduct({{0, 1}, {1, 2}})->ArgNames({"progress", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
// code: 0 plain C++, 1 AVX2, 2 AVX-512; double: 0 halving 6000 x 4000, 1 doubling 3000 x 2000
BENCHMARK(BM_Lanczos3Path)->ArgsProduct({{0, 1, 2}, {0, 1}, {0}, {2}})->ArgNames({"code", "double", "progress", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate90)->ArgsProduct({{0, 1}, {1, 2}, {0, 1}})->ArgNames({"progress", "threads", "fresh"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate90Cached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlipReverse)->ArgsProduct({{1}, {0}, {1, 2}, {0, 1}})->ArgsProduct({{0}, {1}, {1, 2}, {0, 1}})->ArgNames({"flip", "mirror", "threads", "fresh"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Adjust)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgressStep);
BENCHMARK(BM_MemcpyFresh)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTableLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BurnScaleBar)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleBarOverView)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // the progress bar of the receiver is painted offscreen, never shown on a display
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
