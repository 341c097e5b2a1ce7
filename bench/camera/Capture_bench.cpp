// A capture on the panel from the press of "Nasnímat" to the picture handed to the main window, split
// into the camera's own work (taking the picture, transferring its bytes), the JPEG decode and the rest.
#include "camera/core/CameraController.h"
#include "camera/core/CaptureSequence.h"
#include "camera/core/VirtualCamera.h"
#include "camera/ui/uProgress.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace lumivo::camera;
using Clock = std::chrono::steady_clock;

// Turns a steady_clock duration into seconds as a double, the unit the benchmark counters and
// SetIterationTime expect.
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The virtual camera with a stopwatch on its two costly calls.
class TimedCamera : public VirtualCamera {
public:
    using VirtualCamera::VirtualCamera;
    // Both totals add up over every call and are zeroed at the start of each iteration, so they
    // hold one capture's camera time.
    Clock::duration Taking{};
    Clock::duration Transfer{};

    // Times only the base call and returns its result unchanged, so the panel behaves exactly as
    // it does with a plain VirtualCamera.
    std::int32_t Capture(std::int32_t cam, std::int32_t mode) override
    {
        const auto start = Clock::now();
        const std::int32_t result = VirtualCamera::Capture(cam, mode);
        Taking += Clock::now() - start;
        return result;
    }
    std::int32_t GetPicture(std::int32_t cam, std::int32_t size, std::uint8_t* buffer, TTransferCallback callback,
                            void* userData) override
    {
        const auto start = Clock::now();
        const std::int32_t result = VirtualCamera::GetPicture(cam, size, buffer, callback, userData);
        Transfer += Clock::now() - start;
        return result;
    }
};

// type goes into Options->CameraType, and quality is the index picked in the panel's cbResolution
// list.
void Capture(benchmark::State& state, int type, int quality)
{
    QTemporaryDir home;
    // Points LUMIVO_HOME at a temporary folder, so whatever the panel writes lands there and is
    // removed with it when the function returns.
    qputenv("LUMIVO_HOME", home.path().toUtf8());
    // The global Options must exist before the panel is built and must outlive it. The inner block
    // ends the panel first, and only then are the options deleted and reset to null.
    lumivo::config::Options = new lumivo::config::TOptions();
    lumivo::config::Options->CameraType = type;
    lumivo::config::Options->Profile = 0;
    TimedCamera* camera = nullptr;
    {
        // The panel owns the TimedCamera its factory makes. camera is a borrowed pointer, valid
        // only inside this block.
        TfrmVeluraControl panel({}, [&camera]() -> std::unique_ptr<ZephLibrary> {
            auto owned = std::make_unique<TimedCamera>(TVirtualCameraConfig{}, [] { return lumivo::config::Options->CameraType; });
            camera = owned.get();
            return owned;
        });
        TfrmProgress progress;
        panel.frmProgress = &progress;
        panel.show();
        // The quality picked in the panel's list, as the user picks it.
        QComboBox* resolution = panel.findChild<QComboBox*>(QStringLiteral("cbResolution"));
        resolution->setCurrentIndex(quality);
        // setCurrentIndex emits no activated signal, so it is emitted by hand to run the panel's
        // handler as a user pick would.
        emit resolution->activated(quality);

        // The decode runs between the fourth and the fifth step of the progress bar.
        Clock::time_point fourth, fifth, handedOver;
        // Records when the bar reaches 4 and when it reaches 5. The span between them is counted
        // as decode time.
        QObject::connect(progress.pbScan, &QProgressBar::valueChanged, [&](int value) {
            if (value == 4)
                fourth = Clock::now();
            else if (value == 5)
                fifth = Clock::now();
        });
        // The hand-over time ends the measured span of each capture.
        panel.OnPictureCaptured = [&](const TDownloadedPicture&) {
            handedOver = Clock::now();
            return true;
        };

        double total = 0, taking = 0, transfer = 0, decode = 0;
        for (auto _ : state) {
            camera->Taking = camera->Transfer = {};
            const auto start = Clock::now();
            // Triggering the action stands in for pressing the capture button.
            panel.findChild<QAction*>(QStringLiteral("acCapture"))->trigger();
            // The capture runs on the camera's thread; its steps and the hand-over arrive as queued reports.
            while (panel.Busy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            // Totals add up over all iterations and are averaged by the iteration count below.
            total += Seconds(handedOver - start);
            taking += Seconds(camera->Taking);
            transfer += Seconds(camera->Transfer);
            decode += Seconds(fifth - fourth);
            // Because of UseManualTime, this span, not the wall time of the loop body, is what the
            // benchmark reports.
            state.SetIterationTime(Seconds(handedOver - start));
        }
        const double n = static_cast<double>(state.iterations());
        state.counters["camera_take_ms"] = taking / n * 1e3;
        state.counters["transfer_ms"] = transfer / n * 1e3;
        state.counters["decode_ms"] = decode / n * 1e3;
        // rest is what is left after the three measured parts. For example, total 100 ms with
        // taking 40, transfer 30 and decode 10 gives rest 20 ms, 33.3% of the 60 ms after taking,
        // and 20% of all.
        state.counters["rest_ms"] = (total - taking - transfer - decode) / n * 1e3;
        state.counters["rest_pct_of_transfer_decode_rest"] =
            100.0 * (total - taking - transfer - decode) / (total - taking);
        state.counters["rest_pct_of_all"] = 100.0 * (total - taking - transfer - decode) / total;
    }
    delete lumivo::config::Options;
    lumivo::config::Options = nullptr;
}

// The same capture at qSHQ, run for CameraType 0 and CameraType 7.
void BM_PanelCaptureK120_SHQ(benchmark::State& s) { Capture(s, 0, qSHQ); }
void BM_PanelCaptureK210W_SHQ(benchmark::State& s) { Capture(s, 7, qSHQ); }

} // namespace

// Reported times are the manual spans, shown in milliseconds, with each benchmark running for at
// least 2 seconds.
BENCHMARK(BM_PanelCaptureK120_SHQ)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PanelCaptureK210W_SHQ)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // Falls back to the offscreen platform only when none is set, so the panel can be built
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication reads argc and argv first, then benchmark::Initialize takes the benchmark's own
    // flags.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
