// The live picture's path end to end: the virtual grabber streams 1920x1080 YUYV at 60 frames a second for
// ten seconds through the real V4L2 client (socket notifier, mmap buffers, conversion) into a widget that
// paints every frame. Reports frames the client let the device drop, the process CPU time per frame and the
// latency from taking the buffer from the device to the end of painting it. Run it under Xvfb for a real
// window system (DISPLAY=:N); without a display it paints offscreen.
#include "video/core/V4l2Device.h"
#include "video/core/VirtualGrabber.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <linux/videodev2.h>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace lumivo::video;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Paints the newest frame scaled into itself, as a live picture does; records when each frame got painted.
class TPictureWidget : public QWidget {
public:
    QImage Picture;
    std::int64_t PendingDequeued = 0;
    std::vector<double> LatenciesMs;
    int Painted = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), Picture);
        painter.end();
        if (PendingDequeued) {
            LatenciesMs.push_back(double(NowNs() - PendingDequeued) / 1e6);
            PendingDequeued = 0;
            ++Painted;
        }
    }
};

// A still picture: the virtual grabber encodes it once, so the device's own work stays out of the figures.
QImage Scene(int width, int height)
{
    static QImage cached;
    if (cached.width() == width && cached.height() == height)
        return cached;
    QImage picture(width, height, QImage::Format_BGR888);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(250, 30, 60));
    gradient.setColorAt(1, QColor(40, 60, 240));
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    cached = picture;
    return cached;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

void Stream1080p60(benchmark::State& state)
{
    for (auto _ : state) {
        std::shared_ptr<VirtualGrabber> grabber;
        TVideoDevicePtr device = CreateVirtualGrabberDevice(QStringLiteral("uvc"), Scene, &grabber);
        device->Open();
        device->SetFormat(V4L2_PIX_FMT_YUYV, 1920, 1080);
        device->SetFrameInterval(1, 60);
        TPictureWidget widget;
        widget.resize(960, 540);
        widget.show();
        int delivered = 0;
        std::vector<double> convertMs;
        TFrameSink sink;
        sink.Frame = [&](const TVideoFrame& frame) {
            ++delivered;
            convertMs.push_back(double(frame.ConvertedNs - frame.DequeuedNs) / 1e6);
            widget.Picture = frame.Picture;
            widget.PendingDequeued = frame.DequeuedNs; // a frame not yet painted is replaced: counted below
            widget.repaint();
        };
        if (!device->StartStreaming(sink)) {
            state.SkipWithError(device->LastError().toUtf8().constData());
            return;
        }
        const double cpuBefore = CpuSeconds();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double cpu = CpuSeconds() - cpuBefore;
        const double seconds = double(timer.elapsed()) / 1000.0;
        device->StopStreaming();
        state.SetIterationTime(seconds);
        state.counters["frames"] = delivered;
        state.counters["fps"] = double(delivered) / seconds;
        state.counters["dropped_by_client"] = double(device->FramesDropped());
        state.counters["lost_in_device"] = double(grabber->LostFrames());
        state.counters["convert_ms_median"] = Percentile(convertMs, 0.5);
        state.counters["not_painted"] = double(delivered - widget.Painted);
        state.counters["cpu_ms_per_frame"] = delivered ? cpu * 1000.0 / delivered : 0;
        state.counters["latency_ms_median"] = Percentile(widget.LatenciesMs, 0.5);
        state.counters["latency_ms_p95"] = Percentile(widget.LatenciesMs, 0.95);
    }
}

} // namespace

BENCHMARK(Stream1080p60)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
