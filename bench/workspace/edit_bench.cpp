// Time of the main window's edits on a 24-megapixel picture (6000 x 4000): a flip and a quarter turn (the
// library's transforms, undone by their inverse), and a crop followed by its undo (a copy kept for undo and put
// back). Each includes what the window does around the transform: the undo record, the progress and the view.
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

struct TWindow {
    workspace::TfrmTwain window{workspace::TStartRequest{.NoCamera = true}};
    TWindow()
    {
        window.ScrollBox1->setFixedSize(1600, 1000);
        window.Document().SetPicture(Picture24MP());
        window.EnablePictureActions(true);
        window.UpdateView();
    }
    const QImage& Picture() const { return window.Document().Picture(); }
};

void BM_EditFlip(benchmark::State& state)
{
    TWindow w;
    for (auto _ : state) {
        w.window.btnFlipClick();
        benchmark::DoNotOptimize(w.Picture().constBits());
    }
}

void BM_EditRotate(benchmark::State& state)
{
    TWindow w;
    for (auto _ : state) {
        w.window.btnRotateClick();
        benchmark::DoNotOptimize(w.Picture().constBits());
    }
}

void BM_EditCropThenUndo(benchmark::State& state)
{
    TWindow w;
    for (auto _ : state) {
        // The view at 100 %, so the selection is in picture pixels: all but a one-pixel border.
        w.window.MainImage->resize(w.Picture().size());
        w.window.SelectionRect = workspace::TRectI{1, 1, w.Picture().width() - 1, w.Picture().height() - 1};
        w.window.btnCropClick();
        w.window.acEditUndoExecute();
        benchmark::DoNotOptimize(w.Picture().constBits());
    }
}

} // namespace

BENCHMARK(BM_EditFlip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditRotate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditCropThenUndo)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
