// An SHQ capture from the press of "Nasnímat" on the camera panel to the picture fitted in the main window's
// view, with the windows created and linked as at start-up. The time is split into the virtual camera's
// picture-taking (rendering and encoding), the transfer of the file, the JPEG decode, the main window's taking
// of the picture (TakeDownloadedPicture) and the rest (settings sent before the shot, progress display, the
// transfer's progress callbacks, the panel's steps around them).
//
// Besides the split, each run reports what follows the hand-over but is outside the measured span: the panel
// finishing its capture after the main window returned, and the first repaint of the view. A second benchmark
// times the pieces of TakeDownloadedPicture one by one on the taken picture.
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
#include <QBuffer>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

using namespace lumivo;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The virtual camera with a stopwatch on picture-taking and on the transfer; the transfer's progress
// callbacks (the panel repainting its label) are timed apart from the copying of the bytes.
class TimedCamera : public camera::VirtualCamera {
public:
    using VirtualCamera::VirtualCamera;
    Clock::duration Taking{};
    Clock::duration Transfer{};
    Clock::duration Callbacks{};

    std::int32_t Capture(std::int32_t cam, std::int32_t mode) override
    {
        const auto start = Clock::now();
        const std::int32_t result = VirtualCamera::Capture(cam, mode);
        Taking += Clock::now() - start;
        return result;
    }
    std::int32_t GetPicture(std::int32_t cam, std::int32_t size, std::uint8_t* buffer,
                            camera::TTransferCallback callback, void* userData) override
    {
        m_callback = callback;
        m_userData = userData;
        const auto start = Clock::now();
        const std::int32_t result =
            VirtualCamera::GetPicture(cam, size, buffer, callback ? &TimedCallback : nullptr, this);
        Transfer += Clock::now() - start;
        return result;
    }

private:
    static std::int32_t TimedCallback(std::int32_t cam, const camera::TTransferProgress* progress, void* self)
    {
        auto* camera = static_cast<TimedCamera*>(self);
        const auto start = Clock::now();
        const std::int32_t result = camera->m_callback(cam, progress, camera->m_userData);
        camera->Callbacks += Clock::now() - start;
        return result;
    }

    camera::TTransferCallback m_callback = nullptr;
    void* m_userData = nullptr;
};

// Counts the paints of a widget, to tell that the view was really drawn after a capture.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// The program's windows as start-up creates and links them, on a temporary home with an empty config.xml.
class Program {
public:
    explicit Program(int cameraType)
    {
        qputenv("LUMIVO_HOME", m_home.path().toUtf8());
        QFile config(m_home.filePath(QStringLiteral("config.xml")));
        if (config.open(QIODevice::WriteOnly))
            config.write("<?xml version='1.0' encoding='ISO-8859-1'?>");
        config.close();
        config::CreateOptions(false);
        config::Options->NoSave = false;
        config::Options->CameraType = cameraType;

        Window = std::make_unique<workspace::TfrmTwain>();
        m_progress = std::make_unique<camera::TfrmProgress>();
        Panel = std::make_unique<camera::TfrmVeluraControl>(QStringList{}, [this]() -> std::unique_ptr<camera::ZephLibrary> {
            auto owned = std::make_unique<TimedCamera>(camera::TVirtualCameraConfig{},
                                                       [] { return config::Options->CameraType; });
            Camera = owned.get();
            return owned;
        });
        Window->LinkWindows({.frmProgress = m_progress.get(), .frmVeluraControl = Panel.get()});
        Panel->frmProgress = m_progress.get();
        Panel->setWindowFlag(Qt::Window, true);

        // Showing runs FormShow; the first activation links the panel's hand-over to TakeDownloadedPicture and
        // shows the panel, which connects the camera.
        Window->show();
        Window->activateWindow();
        QCoreApplication::processEvents();
        if (Window->FirstActivation)
            Window->Run([this] { Window->FormActivate(); });
        QCoreApplication::processEvents();
    }

    ~Program()
    {
        // As at the end of the run: the panel first (it disconnects and writes its profiles), then the rest.
        Panel.reset();
        m_progress.reset();
        Window.reset();
        config::FreeOptions();
    }

    // Empty when the windows are linked and the camera is connected and set to SHQ; otherwise what is missing.
    const char* Ready()
    {
        if (!Panel->OnPictureCaptured)
            return "the panel does not hand its pictures to the main window";
        if (!Panel->Controller().Connected() || !Camera)
            return "the virtual camera is not connected";
        QComboBox* resolution = Panel->findChild<QComboBox*>(QStringLiteral("cbResolution"));
        resolution->setCurrentIndex(camera::qSHQ);
        emit resolution->activated(camera::qSHQ);
        return nullptr;
    }

    std::unique_ptr<workspace::TfrmTwain> Window;
    std::unique_ptr<camera::TfrmVeluraControl> Panel;
    TimedCamera* Camera = nullptr;

private:
    QTemporaryDir m_home;
    std::unique_ptr<camera::TfrmProgress> m_progress;
};

struct Totals {
    double EndToEnd = 0, Taking = 0, Transfer = 0, Decode = 0, Take = 0, Callbacks = 0;
    double BeforeShot = 0, AfterHandOver = 0, ViewPaint = 0, OtherEvents = 0;
    int Paints = 0;
};

// preview: the main window's preview panel shown (the window starts with it hidden).
void EndToEnd(benchmark::State& state, int cameraType, bool preview)
{
    Program program(cameraType);
    if (const char* problem = program.Ready()) {
        state.SkipWithError(problem);
        return;
    }
    camera::TfrmVeluraControl& panel = *program.Panel;
    workspace::TfrmTwain& window = *program.Window;
    TimedCamera& camera = *program.Camera;
    if (preview)
        window.btnPreviewClick();

    // The first step of the progress bar comes after the settings were sent, right before the shot. The decode
    // runs between the fourth and the fifth step; the repaint of the fourth step is let through before the
    // decode's clock starts, so that it counts as progress display.
    Clock::time_point first, fourth, fifth;
    QObject::connect(panel.frmProgress->pbScan, &QProgressBar::valueChanged, [&](int value) {
        if (value == 1) {
            first = Clock::now();
        } else if (value == 4) {
            QCoreApplication::processEvents();
            fourth = Clock::now();
        } else if (value == 5) {
            fifth = Clock::now();
        }
    });
    // The start-up link, with a stopwatch around it.
    Clock::time_point takeStart, takeEnd;
    bool needsConversion = false;
    const auto handOver = panel.OnPictureCaptured;
    panel.OnPictureCaptured = [&](const camera::TDownloadedPicture& picture) {
        needsConversion = picture.Picture.format() != QImage::Format_BGR888;
        takeStart = Clock::now();
        const bool taken = handOver(picture);
        takeEnd = Clock::now();
        return taken;
    };
    PaintCounter paints;
    window.MainImage->installEventFilter(&paints);

    // timed: the capture is one of the benchmark's iterations (the warm-up is not).
    auto capture = [&](Totals& totals, bool timed) -> bool {
        camera.Taking = camera.Transfer = camera.Callbacks = {};
        first = fourth = fifth = takeStart = takeEnd = {};
        window.Document().SetPicture(QImage());
        const int paintsBefore = paints.Paints;
        const auto start = Clock::now();
        panel.findChild<QAction*>(QStringLiteral("acCapture"))->trigger();
        // The capture runs on the camera's thread; its steps and the hand-over arrive as queued reports.
        while ((panel.Busy() || takeEnd == Clock::time_point{}) && Clock::now() - start < std::chrono::seconds(30))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        const auto returned = Clock::now();
        if (takeEnd == Clock::time_point{} || first == Clock::time_point{} || fifth == Clock::time_point{} ||
            window.Document().Picture().isNull() || !window.FitToWindow)
            return false;
        // The view repaints once the capture has returned; the event loop then does what else is pending.
        window.MainImage->repaint();
        const auto painted = Clock::now();
        QCoreApplication::processEvents();
        const auto settled = Clock::now();

        const double transfer = Ms(camera.Transfer - camera.Callbacks);
        totals.EndToEnd += Ms(takeEnd - start);
        totals.Taking += Ms(camera.Taking);
        totals.Transfer += transfer;
        totals.Callbacks += Ms(camera.Callbacks);
        totals.Decode += Ms(fifth - fourth);
        totals.Take += Ms(takeEnd - takeStart);
        totals.BeforeShot += Ms(first - start);
        totals.AfterHandOver += Ms(returned - takeEnd);
        totals.ViewPaint += Ms(painted - returned);
        totals.OtherEvents += Ms(settled - painted);
        totals.Paints += paints.Paints - paintsBefore;
        if (timed)
            state.SetIterationTime(std::chrono::duration<double>(takeEnd - start).count());

        // The user brings the panel back from the main window for the next picture.
        window.acCaptureExecute();
        QCoreApplication::processEvents();
        return true;
    };

    // One capture first: the first picture of a run pays for fonts, caches and the card's first file.
    Totals warmUp;
    if (!capture(warmUp, false)) {
        state.SkipWithError("the capture did not reach the main window's view");
        return;
    }
    Totals t;
    for (auto _ : state) {
        if (!capture(t, true)) {
            state.SkipWithError("the capture did not reach the main window's view");
            return;
        }
    }

    const double n = static_cast<double>(state.iterations());
    const double rest = t.EndToEnd - t.Taking - t.Transfer - t.Decode - t.Take;
    state.counters["Mpx"] = window.Document().Picture().width() * window.Document().Picture().height() / 1e6;
    state.counters["file_MB"] = window.Document().CameraBytes().size() / 1e6;
    state.counters["e2e_ms"] = t.EndToEnd / n;
    state.counters["take_ms"] = t.Taking / n;
    state.counters["transfer_ms"] = t.Transfer / n;
    state.counters["decode_ms"] = t.Decode / n;
    state.counters["mainwin_ms"] = t.Take / n;
    state.counters["rest_ms"] = rest / n;
    state.counters["rest_progresscb_ms"] = t.Callbacks / n;
    state.counters["rest_before_shot_ms"] = t.BeforeShot / n;
    for (const auto& [name, part] : {std::pair{"take_pct", t.Taking}, std::pair{"transfer_pct", t.Transfer},
                                     std::pair{"decode_pct", t.Decode}, std::pair{"mainwin_pct", t.Take},
                                     std::pair{"rest_pct", rest}})
        state.counters[name] = 100.0 * part / t.EndToEnd;
    // The share outside the camera's transfer and the decode, with the virtual camera's rendering counted as
    // camera time (beside the transfer) or not (beside the main window's part and the rest).
    state.counters["other_pct_render_is_camera"] = 100.0 * (t.Take + rest) / t.EndToEnd;
    state.counters["other_pct_render_is_program"] = 100.0 * (t.Taking + t.Take + rest) / t.EndToEnd;
    state.counters["converted_at_handover"] = needsConversion ? 1 : 0;
    state.counters["after_handover_ms"] = t.AfterHandOver / n;
    state.counters["view_paint_ms"] = t.ViewPaint / n;
    state.counters["events_after_ms"] = t.OtherEvents / n;
    state.counters["e2e_to_painted_ms"] = (t.EndToEnd + t.AfterHandOver + t.ViewPaint) / n;
    // The first reading when the span runs on until the view has been painted.
    state.counters["other_pct_painted_render_is_camera"] =
        100.0 * (t.Take + rest + t.AfterHandOver + t.ViewPaint) / (t.EndToEnd + t.AfterHandOver + t.ViewPaint);
    state.counters["view_paints"] = t.Paints / n;
}

// The pieces of TakeDownloadedPicture repeated on the picture it took, with the preview shown: reading the
// EXIF from the panel's bytes, the preview and labels, and fitting the view (the zoom button and the view
// update). Then the first repaint of the view, which scales the whole picture to the view's size.
void MainWindowParts(benchmark::State& state, int cameraType)
{
    Program program(cameraType);
    if (const char* problem = program.Ready()) {
        state.SkipWithError(problem);
        return;
    }
    workspace::TfrmTwain& window = *program.Window;
    program.Panel->findChild<QAction*>(QStringLiteral("acCapture"))->trigger();
    while (program.Panel->Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
    if (window.Document().Picture().isNull() || window.Document().CameraBytes().isEmpty()) {
        state.SkipWithError("the capture did not reach the main window");
        return;
    }
    const QByteArray bytes = window.Document().CameraBytes();
    window.btnPreviewClick();
    double exif = 0, preview = 0, fit = 0, paint = 0, scale = 0, convert = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        window.Document().Options().ReadMetadataFromStream(bytes);
        const auto read = Clock::now();
        window.UpdatePictureInfo();
        const auto previewed = Clock::now();
        window.acShowZoomAll->setChecked(false);
        window.btnZoomAllClick();
        window.UpdateView();
        const auto fitted = Clock::now();
        exif += Ms(read - start);
        preview += Ms(previewed - read);
        fit += Ms(fitted - previewed);
        state.SetIterationTime(std::chrono::duration<double>(fitted - start).count());

        // A new picture for the view's scaled copy: as after a capture, the repaint scales it afresh.
        state.PauseTiming();
        window.Document().SetPicture(window.Document().Picture().copy());
        state.ResumeTiming();
        const auto paintStart = Clock::now();
        window.MainImage->repaint();
        const auto paintEnd = Clock::now();
        paint += Ms(paintEnd - paintStart);

        // What the repaint spends its time on: the smooth scaling of the whole picture, and of that the
        // conversion of the whole picture to 32 bits per pixel the scaling starts with.
        const QImage scaled = window.Document().Picture().scaled(window.MainImage->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const auto scaledAt = Clock::now();
        const QImage wide = window.Document().Picture().convertToFormat(QImage::Format_RGB32);
        const auto convertedAt = Clock::now();
        benchmark::DoNotOptimize(scaled.constBits());
        benchmark::DoNotOptimize(wide.constBits());
        scale += Ms(scaledAt - paintEnd);
        convert += Ms(convertedAt - scaledAt);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["exif_ms"] = exif / n;
    state.counters["preview_ms"] = preview / n;
    state.counters["fit_ms"] = fit / n;
    state.counters["view_paint_ms"] = paint / n;
    state.counters["view_scale_ms"] = scale / n;
    state.counters["full_rgb32_convert_ms"] = convert / n;
    state.counters["has_exif"] = window.Document().Options().HasMetadata() ? 1 : 0;
}

void BM_EndToEndK120_SHQ(benchmark::State& s) { EndToEnd(s, 0, false); }
void BM_EndToEndK210W_SHQ(benchmark::State& s) { EndToEnd(s, 7, false); }
void BM_EndToEndK210W_SHQ_Preview(benchmark::State& s) { EndToEnd(s, 7, true); }
void BM_MainWindowPartsK120_SHQ(benchmark::State& s) { MainWindowParts(s, 0); }
void BM_MainWindowPartsK210W_SHQ(benchmark::State& s) { MainWindowParts(s, 7); }

} // namespace

BENCHMARK(BM_EndToEndK120_SHQ)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_EndToEndK210W_SHQ)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EndToEndK210W_SHQ_Preview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MainWindowPartsK120_SHQ)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_MainWindowPartsK210W_SHQ)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
