// What the progress messages cost each long picture operation on a 6000 x 4000 picture, sent to the main
// window's own receiver (its ProgressSink, its bar shown). Each iteration runs the operation twice, once with
// the window's receiver and once with none, in alternating order, so that both see the same machine; the
// counters give the median of the pairs' ratios as share_pct (with its quartiles q1_pct and q3_pct), the
// median times, the steps one run sends, and step_ns, the cost of one step measured apart (in the thread's own
// time, as the operation's steps are replayed through the receiver), which gives step_share_pct = steps x
// step_ns / time without progress, the same figure without the noise of whole runs.
#include "formats/core/PictureBuffer.h"
#include "imaging/core/resample.h"
#include "platform/core/Messages.h"
#include "workspace/core/FlipReverseRotateLibrary.h"
#include "workspace/ui/uMain.h"

#include <QApplication>
#include <QProgressBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using namespace lumivo;
using TOperation = std::function<void(const ProgressSink&)>;

QImage Picture(int width, int height)
{
    QImage picture = formats::AllocatePicture(width, height);
    for (int y = 0; y < height; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < width * 3; ++x)
            row[x] = static_cast<uchar>((x * 7 + y * 13 + (x * y >> 5)) & 255);
    }
    return picture;
}

workspace::TfrmTwain& Window()
{
    static workspace::TfrmTwain* window = [] {
        auto* w = new workspace::TfrmTwain(workspace::TStartRequest{.NoCamera = true});
        w->show();
        w->pbAction->show(); // as while a command runs
        return w;
    }();
    return *window;
}

double Milliseconds(const TOperation& operation, const ProgressSink& sink)
{
    const auto start = std::chrono::steady_clock::now();
    operation(sink);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const std::size_t below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(values.size() - 1, below + 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

double ThreadCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The steps of one run as the kernels send them, replayed through the receiver many times: nanoseconds of this
// thread's time a step, which other work on the machine does not stretch.
double StepNanoseconds(const ProgressSink& sink, const std::vector<std::pair<int, int>>& messages)
{
    const int rounds = std::max(1, 400000 / int(std::max<std::size_t>(1, messages.size())));
    const double start = ThreadCpuNanoseconds();
    for (int r = 0; r < rounds; ++r)
        for (const auto& [w, l] : messages)
            sink(w, l);
    return (ThreadCpuNanoseconds() - start) / (double(rounds) * double(messages.size()));
}

void Share(benchmark::State& state, const TOperation& operation)
{
    const ProgressSink sink = Window().ProgressSink();
    std::vector<std::pair<int, int>> messages;
    operation([&](int w, int l) {
        messages.emplace_back(w, l);
        sink(w, l);
    });
    std::vector<double> with, without, ratios;
    bool withFirst = false;
    for (auto _ : state) {
        double a, b;
        if (withFirst) {
            a = Milliseconds(operation, sink);
            b = Milliseconds(operation, {});
        } else {
            b = Milliseconds(operation, {});
            a = Milliseconds(operation, sink);
        }
        withFirst = !withFirst;
        with.push_back(a);
        without.push_back(b);
        ratios.push_back(a / b);
    }
    const double stepNs = StepNanoseconds(sink, messages);
    const double withoutMs = Quantile(without, 0.5);
    state.counters["with_ms"] = Quantile(with, 0.5);
    state.counters["without_ms"] = withoutMs;
    state.counters["share_pct"] = 100.0 * (Quantile(ratios, 0.5) - 1.0);
    state.counters["q1_pct"] = 100.0 * (Quantile(ratios, 0.25) - 1.0);
    state.counters["q3_pct"] = 100.0 * (Quantile(ratios, 0.75) - 1.0);
    state.counters["steps"] = double(messages.size());
    state.counters["step_ns"] = stepNs;
    state.counters["step_share_pct"] = 100.0 * double(messages.size()) * stepNs / (withoutMs * 1e6);
}

const QImage& Big()
{
    static const QImage picture = Picture(6000, 4000);
    return picture;
}

const QImage& Small()
{
    static const QImage picture = Picture(3000, 2000);
    return picture;
}

void Resample(benchmark::State& state, const QImage& source, QSize size)
{
    // a resized picture never has the size of a buffer freed before it
    formats::KeepFreedPictureBuffers(false);
    const auto& lanczos = imaging::DefaultResampleFilter();
    Share(state, [&](const ProgressSink& sink) {
        QImage in = source;
        QImage target = formats::AllocatePicture(size.width(), size.height());
        imaging::ResampleBitmap(in, target, lanczos.Filter, lanczos.Radius, sink);
        benchmark::DoNotOptimize(target.constBits());
    });
    formats::KeepFreedPictureBuffers(true);
}

void BM_ProgressShare_Lanczos3Halve(benchmark::State& state) { Resample(state, Big(), QSize(3000, 2000)); }
void BM_ProgressShare_Lanczos3Double(benchmark::State& state) { Resample(state, Small(), QSize(6000, 4000)); }

void BM_ProgressShare_Rotate90(benchmark::State& state)
{
    Share(state, [](const ProgressSink& sink) {
        benchmark::DoNotOptimize(workspace::Rotate90(90, Big(), sink).constBits());
    });
}

void BM_ProgressShare_Flip(benchmark::State& state)
{
    Share(state, [](const ProgressSink& sink) {
        benchmark::DoNotOptimize(workspace::FlipReverse(true, false, Big(), sink).constBits());
    });
}

void BM_ProgressShare_Mirror(benchmark::State& state)
{
    Share(state, [](const ProgressSink& sink) {
        benchmark::DoNotOptimize(workspace::FlipReverse(false, true, Big(), sink).constBits());
    });
}

// One step through the window's sink that repeats the figure shown, and one that moves it (the figure goes
// round 1..100, and a finished message every hundred steps starts the next round as an operation would).
void BM_WindowStep(benchmark::State& state)
{
    const ProgressSink sink = Window().ProgressSink();
    const bool moving = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        const int percent = moving ? i % 100 + 1 : 50;
        sink(kProgressStep, percent);
        if (moving && percent == 100)
            sink(kProgressFinished, 0);
        ++i;
    }
}

// One paint of the window's progress bar, which the pacer allows at most every 40 ms and at 100.
void BM_WindowBarPaint(benchmark::State& state)
{
    QProgressBar* bar = Window().pbAction;
    int i = 0;
    for (auto _ : state) {
        bar->setValue(++i % 100 + 1);
        bar->repaint();
    }
}

} // namespace

BENCHMARK(BM_WindowStep)->Arg(0)->Arg(1)->ArgName("moving");
BENCHMARK(BM_WindowBarPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgressShare_Lanczos3Halve)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgressShare_Lanczos3Double)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgressShare_Rotate90)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgressShare_Flip)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgressShare_Mirror)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
