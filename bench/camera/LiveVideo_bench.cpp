// The live picture from a frame ready in the device to its paint in the camera panel's view, through the
// real V4L2 client on the virtual grabber: conversion plus paint per frame (the grabber's own rendering of
// the frame is left out), and, streaming at the device's own rate, the delay from dequeue to paint.
#include "camera/ui/uLiveView.h"
#include "video/core/VideoCapture.h"
#include "video/core/VideoTypes.h"
#include "video/core/VirtualGrabber.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <linux/videodev2.h>
#include <vector>

namespace {

using namespace lumivo;

// CPU time of the whole process, in nanoseconds (Qt's painter spreads a large scaled paint over helper
// threads): the machine is shared, so wall time says little about our cost.
std::int64_t ProcessCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A picture with detail, standing in for the camera's analog output.
QImage Scene(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(200, 150, 190));
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect((i * 97) % width, (i * 61) % height, width / 9, height / 9), QColor(40 + i * 5, 30, 170));
    return picture;
}

// One device streaming into a shown view, as the panel has them.
struct LiveRig {
    std::shared_ptr<video::VirtualGrabber> grabber;
    video::TVideoDevicePtr device;
    video::TVideoCapture capture;
    camera::TLiveView view;
    video::TVideoFrame last;
    std::int64_t frames = 0;
    std::int64_t painted = 0;
    std::vector<double> latencyMs;

    LiveRig(const QString& profile, int width, int height, int viewWidth, int viewHeight)
    {
        const QImage scene = Scene(width, height);
        device = video::CreateVirtualGrabberDevice(
            profile, [scene](int w, int h) { return scene.size() == QSize(w, h) ? scene : scene.scaled(w, h); }, &grabber);
        capture.SetDeviceLister([this] { return std::vector<video::TVideoDevicePtr>{device}; });
        capture.RefreshDevices();
        capture.SetFrameCallback([this](const video::TVideoFrame& frame) {
            last = frame;
            ++frames;
            view.ShowFrame(frame.Picture);
        });
        view.OnPainted = [this](qint64) {
            painted = NowNs();
            if (last.DequeuedNs)
                latencyMs.push_back((painted - last.DequeuedNs) / 1e6);
        };
        view.resize(viewWidth, viewHeight);
        view.show();
        capture.SetVideoCaptureIndex(0);
        capture.StopPreview();
        if (height == 576)
            device->SetStandard(V4L2_STD_PAL_B);
        device->SetFormat(V4L2_PIX_FMT_YUYV, width, height);
        if (width >= 1920)
            device->SetFrameInterval(1, 60);
    }

    bool Ok(int width, int height) const
    {
        const auto format = device->Format();
        return format && format->Width == width && format->Height == height;
    }
};

// The budget of conversion and paint together, per frame, on one core.
double BudgetMs(int height) { return height >= 1080 ? 12.0 : 4.0; }

// Conversion and paint of one frame: dequeued, converted, shown and painted by the view into the window's
// backing store (the paint the program does, once per frame). The time is the CPU time of that work in
// every thread of the process, Qt's painter threads too; the wall times beside it grow with the machine's load.
void BM_FrameToPaint(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    LiveRig rig(width >= 1920 ? QStringLiteral("uvc") : QStringLiteral("usbtv"), width, height, int(state.range(2)),
                int(state.range(3)));
    if (!rig.Ok(width, height)) {
        state.SkipWithError("the device refused the size");
        return;
    }
    rig.grabber->SetAutoFrames(false);
    rig.capture.StartPreview();
    // The first show paints black once; that paint is not a frame's.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    double wallMs = 0, convertMs = 0, cpuMs = 0;
    for (auto _ : state) {
        const std::int64_t before = rig.frames;
        const qint64 paintsBefore = rig.view.PaintCount();
        if (!rig.grabber->PushFrame()) {
            state.SkipWithError("the device made no frame");
            return;
        }
        const std::int64_t cpuStart = ProcessCpuNs();
        QElapsedTimer waited;
        waited.start();
        while ((rig.frames == before || rig.view.PaintCount() == paintsBefore) && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (rig.frames == before || rig.view.PaintCount() == paintsBefore) {
            state.SkipWithError("no frame arrived or it was not painted");
            return;
        }
        // CPU from the frame ready in the device to the paint done: dequeue, conversion, hand-over and paint.
        const double cpu = (ProcessCpuNs() - cpuStart) / 1e9;
        state.SetIterationTime(cpu);
        cpuMs += cpu * 1e3;
        wallMs += (rig.painted - rig.last.DequeuedNs) / 1e6;
        convertMs += (rig.last.ConvertedNs - rig.last.DequeuedNs) / 1e6;
    }
    const double n = double(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["cpu_ms_per_frame"] = cpuMs / n;
    state.counters["budget_ms"] = BudgetMs(height);
    state.counters["paints_per_frame"] = double(rig.view.PaintCount()) / n;
    state.counters["wall_dequeue_to_paint_ms"] = wallMs / n;
    state.counters["wall_convert_ms"] = convertMs / n;
    state.SetLabel(QStringLiteral("%1x%2 YUYV into a %3x%4 view (%5), budget %6 ms CPU per frame")
                       .arg(width)
                       .arg(height)
                       .arg(rig.view.width())
                       .arg(rig.view.height())
                       .arg(rig.view.width() >= 1600 ? QStringLiteral("full screen") : QStringLiteral("panel"))
                       .arg(BudgetMs(height))
                       .toStdString());
}
// The panel's black area and a 1600x1000 screen, the view covering all of it (the most a border zoom can show).
BENCHMARK(BM_FrameToPaint)
    ->Args({720, 576, 610, 488})
    ->Args({720, 576, 1600, 1000})
    ->Args({1920, 1080, 610, 488})
    ->Args({1920, 1080, 1600, 1000})
    ->UseManualTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMillisecond);

// Streaming at the device's own rate for three seconds: the delay from dequeue to paint, against the frame
// interval (40 ms at 25 fps, 16.7 ms at 60 fps), and the frames the view painted.
void BM_StreamLatency(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1));
    for (auto _ : state) {
        LiveRig rig(width >= 1920 ? QStringLiteral("uvc") : QStringLiteral("usbtv"), width, height, 1600, 1000);
        if (!rig.Ok(width, height)) {
            state.SkipWithError("the device refused the size");
            return;
        }
        rig.capture.StartPreview();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::vector<double> ms = rig.latencyMs;
        if (ms.empty()) {
            state.SkipWithError("no frame painted");
            return;
        }
        std::sort(ms.begin(), ms.end());
        state.counters["latency_median_ms"] = ms[ms.size() / 2];
        state.counters["latency_p95_ms"] = ms[ms.size() * 95 / 100];
        state.counters["frames_painted"] = double(ms.size());
        state.counters["frames_delivered"] = double(rig.device->FramesDelivered());
        state.counters["frames_dropped"] = double(rig.device->FramesDropped());
    }
}
BENCHMARK(BM_StreamLatency)->Args({720, 576})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
