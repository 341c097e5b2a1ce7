// Cost of the store's whole-file saves: every write saves, and each save goes through a flushed temporary file.
#include "config/core/uOptions.h"
#include "config/core/uProfile.h"
#include "config/core/uXMLConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace lumivo::config;

// One write to a config.xml of the usual size (options, four profiles, live image).
void BM_WriteValue(benchmark::State& state)
{
    QTemporaryDir dir;
    qputenv("LUMIVO_HOME", dir.path().toLocal8Bit());
    {
        for (TProfileKind kind : kSlotKinds)
            TProfile profile(kind);
        TOptions options;
        options.SaveToXml();
    }
    TXMLConfigFile xml(dir.filePath("config.xml"), "XML");
    xml.AutoSave = false;
    xml.OpenKey("Lumivo", true);
    xml.OpenKey("General", true);
    int i = 0;
    for (auto _ : state)
        xml.WriteValue("Profile", ++i & 3);
}
BENCHMARK(BM_WriteValue)->Unit(benchmark::kMillisecond);

// What the end of a run writes: the four profiles, then the options.
void BM_EndOfRun(benchmark::State& state)
{
    QTemporaryDir dir;
    qputenv("LUMIVO_HOME", dir.path().toLocal8Bit());
    for (auto _ : state) {
        {
            for (TProfileKind kind : kSlotKinds)
                TProfile profile(kind);
        }
        TOptions options;
        options.SaveOnExit();
    }
}
BENCHMARK(BM_EndOfRun)->Unit(benchmark::kMillisecond);

// Loading and serialising a 1 MB file in memory, without the disk.
void BM_ParseAndSerialize(benchmark::State& state)
{
    QTemporaryDir dir;
    QByteArray text = "<XML>";
    for (int i = 0; i < 10000; ++i)
        text += "<E" + QByteArray::number(i) + " Name='value number " + QByteArray::number(i) + "' Zoom='71' Focus='240'/>";
    text += "</XML>";
    const QString path = dir.filePath("big.xml");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    for (auto _ : state) {
        TXMLConfigFile xml(path, "XML");
        xml.AutoSave = false;
        benchmark::DoNotOptimize(xml.Serialize());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseAndSerialize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
