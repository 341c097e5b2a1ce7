// Paint time of the main window's view for a 24-megapixel picture (6000 x 4000) at 1x, 4x and 16x: a whole
// 1600 x 1000 screen of the view (a first paint after a zoom), and a 1600 x 40 strip (what a pan step repaints).
// The counter cached_mb is what the view keeps besides the picture.
#include "workspace/ui/uMain.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <benchmark/benchmark.h>

namespace {

using namespace lumivo;

QImage Picture24MP()
{
    QImage image(6000, 4000, QImage::Format_BGR888);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(90, 110, 70));
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 137) % 5900, (i * 71) % 3900, 100, 100, QColor((i * 31) % 256, (i * 57) % 256, i % 256));
    return image;
}

void Paint(benchmark::State& state, double zoom, QSize part)
{
    workspace::TfrmTwain window(workspace::TStartRequest{.NoCamera = true});
    window.ScrollBox1->setFixedSize(1600, 1000);
    window.Document().SetPicture(Picture24MP());
    window.EnablePictureActions(true);
    window.SetZoom(zoom);
    QImage target(part, QImage::Format_RGB32);
    // Start in the middle of the view and move on by one part each time, as a pan does.
    QPoint at(std::max(0, (window.MainImage->width() - part.width()) / 2),
             std::max(0, (window.MainImage->height() - part.height()) / 2));
    for (auto _ : state) {
        window.MainImage->render(&target, QPoint(), QRegion(QRect(at, part)));
        at.ry() = (at.y() + part.height()) % std::max(1, window.MainImage->height() - part.height());
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["cached_mb"] = double(window.MainImage->CachedBytes()) / 1e6;
}

void BM_ViewScreen_1x(benchmark::State& s) { Paint(s, 1.0, QSize(1600, 1000)); }
void BM_ViewScreen_4x(benchmark::State& s) { Paint(s, 4.0, QSize(1600, 1000)); }
void BM_ViewScreen_16x(benchmark::State& s) { Paint(s, 16.0, QSize(1600, 1000)); }
void BM_ViewPanStrip_1x(benchmark::State& s) { Paint(s, 1.0, QSize(1600, 40)); }
void BM_ViewPanStrip_4x(benchmark::State& s) { Paint(s, 4.0, QSize(1600, 40)); }
void BM_ViewPanStrip_16x(benchmark::State& s) { Paint(s, 16.0, QSize(1600, 40)); }
void BM_ViewScreen_Reduced(benchmark::State& s) { Paint(s, 0.25, QSize(1500, 1000)); }

} // namespace

BENCHMARK(BM_ViewScreen_1x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewScreen_4x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewScreen_16x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewPanStrip_1x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewPanStrip_4x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewPanStrip_16x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewScreen_Reduced)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
