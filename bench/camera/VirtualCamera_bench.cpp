// Cost of the virtual camera's capture: render, encode and EXIF of one full-size picture.
#include "camera/core/VirtualCamera.h"
#include "camera/core/VirtualScene.h"

#include <benchmark/benchmark.h>

namespace {

using lumivo::camera::VirtualCamera;

// Times the virtual camera. Each Capture benchmark does one full capture per iteration for the
// camera type, quality code and focus mode it is given, and BM_LivePicture makes one 320 x 240
// live picture per iteration. Capture connects one camera and sets its resolution and focus mode
// before the timed loop. The Mpx counter is the quality's width times its height, in millions.
void Capture(benchmark::State& state, int type, int code, int focusMode)
{
    VirtualCamera camera({}, [type] { return type; });
    camera.SetCardCapacity(1ll << 40);
    camera.InitControl();
    camera.Connect(0);
    camera.SetPropResolution(0, code);
    camera.SetPropFocusMode(0, focusMode);
    for (auto _ : state) {
        camera.Capture(0, 0);
        // Erasing after every capture keeps the card's contents from growing over the iterations.
        // The erase is inside the timing.
        camera.EraseAll(0);
    }
    const auto info = VirtualCamera::QualityOf(type, code);
    state.counters["Mpx"] = info.Width * info.Height / 1e6;
}

void BM_CaptureK120_SHQ(benchmark::State& s) { Capture(s, 0, 14, 2); }
void BM_CaptureK210W_SHQ(benchmark::State& s) { Capture(s, 7, 20, 2); }
void BM_CaptureK210W_SHQ_Defocused(benchmark::State& s) { Capture(s, 7, 20, 3); }
void BM_CaptureK210W_TIFF(benchmark::State& s) { Capture(s, 7, 48, 2); }

void BM_LivePicture(benchmark::State& state)
{
    VirtualCamera camera;
    camera.InitControl();
    camera.Connect(0);
    camera.SetLcdMode(0, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(camera.LivePicture(320, 240));
}

} // namespace

BENCHMARK(BM_CaptureK120_SHQ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureK210W_SHQ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureK210W_SHQ_Defocused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureK210W_TIFF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LivePicture)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
