// How the window thread fares while the camera works: a 5 ms timer ticks on it during a capture of a large
// picture from a slow camera (the virtual camera with latency options), and the gaps between its ticks are the
// stalls a user feels. Reported: the longest gap and the 99th percentile, with the capture's whole time.
//
// The windows are created and linked as at start-up (the panel hands its picture to the main window, which
// decodes nothing itself but shows it).
#include "camera/core/CameraController.h"
#include "camera/core/CaptureSequence.h"
#include "camera/core/VirtualCamera.h"
#include "camera/ui/uProgress.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"
#include "workspace/ui/WindowLinks.h"
#include "workspace/ui/uMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

using namespace lumivo;

class Program {
public:
    Program(int cameraType, const QString& latency)
    {
        qputenv("LUMIVO_HOME", m_home.path().toUtf8());
        QFile config(m_home.filePath(QStringLiteral("config.xml")));
        if (config.open(QIODevice::WriteOnly))
            config.write("<?xml version='1.0' encoding='ISO-8859-1'?>");
        config.close();
        config::CreateOptions(false);
        config::Options->CameraType = cameraType;
        // The picture stays on the card, so each capture is a fresh file.
        config::Options->PicOnCard = true;

        Window = std::make_unique<workspace::TfrmTwain>();
        m_progress = std::make_unique<camera::TfrmProgress>();
        auto slow = camera::TVirtualCameraConfig::FromString(latency);
        slow.CardCapacity = 4ll * 1024 * 1024 * 1024;
        Panel = std::make_unique<camera::TfrmVeluraControl>(QStringList{}, [slow]() -> std::unique_ptr<camera::ZephLibrary> {
            return std::make_unique<camera::VirtualCamera>(slow, [] { return config::Options->CameraType; });
        });
        Window->LinkWindows({.frmProgress = m_progress.get(), .frmVeluraControl = Panel.get()});
        Panel->frmProgress = m_progress.get();
        Window->show();
        Window->activateWindow();
        QCoreApplication::processEvents();
        if (Window->FirstActivation)
            Window->Run([this] { Window->FormActivate(); });
        QCoreApplication::processEvents();
    }
    ~Program()
    {
        Panel.reset();
        m_progress.reset();
        Window.reset();
        config::FreeOptions();
    }

    std::unique_ptr<workspace::TfrmTwain> Window;
    std::unique_ptr<camera::TfrmVeluraControl> Panel;

private:
    QTemporaryDir m_home;
    std::unique_ptr<camera::TfrmProgress> m_progress;
};

// Ticks of a 5 ms timer on the window thread, as gaps in milliseconds.
class Ticker {
public:
    Ticker()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
            m_gaps.push_back(now - m_last);
            m_last = now;
        });
    }
    void Start()
    {
        m_gaps.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The gaps, with the time from the last tick to now as the final one.
    std::vector<double> Stop()
    {
        m_timer.stop();
        m_gaps.push_back(static_cast<double>(m_clock.nsecsElapsed()) / 1e6 - m_last);
        return m_gaps;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    std::vector<double> m_gaps;
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(values.size())));
    return values[at];
}

// One capture from the press of "Nasnímat" until the picture is in the main window and the panel is ready again.
bool CaptureOnce(Program& program)
{
    camera::TfrmVeluraControl& panel = *program.Panel;
    bool returned = false;
    program.Window->Document().SetPicture(QImage());
    QTimer::singleShot(0, &panel, [&] {
        panel.findChild<QAction*>(QStringLiteral("acCapture"))->trigger();
        returned = true;
    });
    QElapsedTimer limit;
    limit.start();
    while (!(returned && !panel.Busy() && !program.Window->Document().Picture().isNull()) && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return !program.Window->Document().Picture().isNull();
}

// A 24 MB uncompressed TIFF from the K-210W's 8-megapixel sensor, over a camera as slow as a real one on USB 2.0.
void SlowCapture(benchmark::State& state)
{
    Program program(7, QStringLiteral("call_ms=2 capture_ms=1500 transfer_mbps=20"));
    if (!program.Panel->Controller().Connected()) {
        state.SkipWithError("the virtual camera is not connected");
        return;
    }
    QComboBox* resolution = program.Panel->findChild<QComboBox*>(QStringLiteral("cbResolution"));
    resolution->setCurrentIndex(camera::qTIFF);
    emit resolution->activated(camera::qTIFF);
    Ticker ticker;
    std::vector<double> gaps;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ticker.Start();
        const bool ok = CaptureOnce(program);
        const std::vector<double> these = ticker.Stop();
        if (!ok) {
            state.SkipWithError("the capture did not reach the main window");
            return;
        }
        total += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        gaps.insert(gaps.end(), these.begin(), these.end());
    }
    state.counters["stall_max_ms"] = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    state.counters["stall_p99_ms"] = Percentile(gaps, 99);
    state.counters["ticks"] = static_cast<double>(gaps.size());
    state.counters["capture_ms"] = total / static_cast<double>(state.iterations());
    state.counters["file_MB"] = program.Window->Document().CameraBytes().size() / 1e6;
}
BENCHMARK(SlowCapture)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
