// Printing a 24-megapixel picture into a PDF at 600 dpi, against writing the same picture as a JPEG file at the
// save's default quality. The print fits the picture inside 10 mm margins on A4 with both annotation lines;
// the copies figure shows that more pages cost little, since the picture is prepared once.
#include "formats/core/JPEG_IO.h"
#include "printing/ui/Printer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kJpegQuality = 95;

// A photograph-like scene: a flat sky, smooth gradients and a textured region.
const QImage& Scene()
{
    static const QImage picture = [] {
        QImage image(kWidth, kHeight, QImage::Format_BGR888);
        std::uint32_t seed = 12345;
        for (int y = 0; y < kHeight; ++y) {
            uchar* row = image.scanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                uchar* p = row + x * 3;
                if (y < kHeight / 4) {
                    p[0] = 230, p[1] = 210, p[2] = 200;
                } else if (x < kWidth / 2) {
                    p[0] = uchar((x + y) / 40), p[1] = uchar(y * 255 / kHeight), p[2] = uchar(x * 255 / kWidth);
                } else {
                    seed = seed * 1664525u + 1013904223u;
                    const int noise = int(seed >> 27);
                    p[0] = uchar(60 + (y / 30) % 60 + noise), p[1] = uchar(120 + noise), p[2] = uchar(90 + noise + (x / 50) % 40);
                }
            }
        }
        return image;
    }();
    return picture;
}

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_PrintToPdf600Dpi(benchmark::State& state)
{
    lumivo::printing::TPrintJob job;
    job.Picture = Scene();
    job.FileName = QStringLiteral("P1010001.jpg");
    job.Printed = QDateTime::currentDateTime();
    job.Settings = {{lumivo::config::PrintFitToPage, lumivo::config::PrintImageName, lumivo::config::PrintDateTime},
                    {10, 10, 10, 10}, 0, 0};
    job.Copies = int(state.range(0));
    const QString path = Folder().filePath(QStringLiteral("print.pdf"));
    for (auto _ : state)
        benchmark::DoNotOptimize(lumivo::printing::PrintToPdfFile(path, 600, false, job));
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_PrintToPdf600Dpi)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_WriteJpeg(benchmark::State& state)
{
    const QImage& picture = Scene();
    const QString path = Folder().filePath(QStringLiteral("picture.jpg"));
    for (auto _ : state)
        benchmark::DoNotOptimize(lumivo::formats::WriteJpegFile(picture, path, kJpegQuality));
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_WriteJpeg)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Fonts for the annotation lines, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Scene();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
