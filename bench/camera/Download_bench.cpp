// A picture's transfer from the camera: ours (GPhotoCamera: the size, then the bytes written by libgphoto2
// straight into the caller's buffer) against libgphoto2's own gp_camera_file_get into a CameraFile of its
// memory, on the same opened camera and the same file. Two cameras: "Directory Browse" with a 16 MiB file
// (always there), and libgphoto2's virtual PTP camera with its card picture (when scripts/build-vcamera has
// built it; otherwise those two benchmarks are skipped with the reason).
// Run interleaved for a fair comparison: bench/camera/compare_gphoto2.py does, and prints the ratio.
#include "camera/core/GPhotoCamera.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace lumivo::camera;

constexpr int kDirectoryFileSize = 16 << 20;

// One opened camera per kind, shared by both sides; libgphoto2's settings go to a private HOME.
struct TOpenedCamera {
    QTemporaryDir Home;
    QTemporaryDir Card;
    QString Skip; // why this camera cannot be measured
    std::unique_ptr<GPhotoCamera> Ours;
    Camera* Handle = nullptr;       // the same camera, for libgphoto2's own call
    GPContext* PeerContext = nullptr;
    QByteArray Folder;
    QByteArray Name;
    std::int32_t Size = 0;

    ~TOpenedCamera()
    {
        Ours.reset();
        if (PeerContext)
            gp_context_unref(PeerContext);
    }

    // Opens the camera and learns the path of the picture that the first download fetches.
    void Open(const TGPhotoTarget& target)
    {
        qputenv("HOME", Home.path().toLocal8Bit());
        TGPhotoCalls calls = SystemGPhotoCalls();
        calls.Init = [this](Camera* camera, GPContext* context) {
            Handle = camera;
            return gp_camera_init(camera, context);
        };
        const auto fileGet = calls.FileGet;
        calls.FileGet = [this, fileGet](Camera* camera, const char* folder, const char* name, CameraFileType type,
                                        CameraFile* file, GPContext* context) {
            Folder = folder;
            Name = name;
            return fileGet(camera, folder, name, type, file, context);
        };
        Ours = std::make_unique<GPhotoCamera>(calls, target);
        Ours->InitControl();
        Ours->Connect(0);
        if (Ours->GetPropPicCount(0) < 1) {
            Skip = QStringLiteral("the camera has no picture");
            return;
        }
        Ours->SetPropCurrentPicture(0, 1);
        Size = Ours->GetPropPicSize(0);
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[static_cast<size_t>(Size)]);
        Ours->GetPicture(0, Size, buffer.get(), nullptr, nullptr);
        PeerContext = gp_context_new();
    }
};

TOpenedCamera& DirectoryBrowse()
{
    static TOpenedCamera opened;
    if (!opened.Ours && opened.Skip.isEmpty()) {
        QByteArray bytes(kDirectoryFileSize, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
        QFile file(opened.Card.filePath("DSC_0001.JPG"));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            opened.Skip = QStringLiteral("the card file could not be written");
            return opened;
        }
        file.close();
        opened.Open({QStringLiteral("disk:") + opened.Card.path(), QStringLiteral("Directory Browse")});
    }
    return opened;
}

TOpenedCamera& VirtualPtp()
{
    static TOpenedCamera opened;
    if (!opened.Ours && opened.Skip.isEmpty()) {
        const QString root = QStringLiteral(LUMIVO_VCAMERA_DIR);
        if (!QFile::exists(root + "/READY")) {
            opened.Skip = QStringLiteral("the virtual PTP camera is not built (run scripts/build-vcamera)");
            return opened;
        }
        // The port library reads the camera's USB IDs from ">rec" in the working folder and records there.
        QFile ids(opened.Card.filePath(">rec"));
        if (!ids.open(QIODevice::WriteOnly) || ids.write("\xb0\x04\x37\x04", 4) != 4) {
            opened.Skip = QStringLiteral("the camera's USB IDs could not be written");
            return opened;
        }
        ids.close();
        QDir::setCurrent(opened.Card.path());
        qputenv("IOLIBS", (root + "/iolibs").toLocal8Bit());
        opened.Open({QStringLiteral("vusb:>rec"), QStringLiteral("Nikon DSC D750")});
    }
    return opened;
}

std::int32_t CountProgress(std::int32_t, const TTransferProgress*, void* calls)
{
    ++*static_cast<int*>(calls);
    return 0;
}

// What the program does for a download: the size, a buffer of that size, the bytes into it.
void Ours(benchmark::State& state, TOpenedCamera& (*camera)())
{
    TOpenedCamera& c = camera();
    if (!c.Skip.isEmpty()) {
        state.SkipWithError(c.Skip.toStdString().c_str());
        return;
    }
    int progressCalls = 0;
    for (auto _ : state) {
        c.Ours->SetPropCurrentPicture(0, 1);
        const std::int32_t size = c.Ours->GetPropPicSize(0);
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[static_cast<size_t>(size)]);
        c.Ours->GetPicture(0, size, buffer.get(), &CountProgress, &progressCalls);
        benchmark::DoNotOptimize(buffer.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * c.Size);
    state.counters["file_bytes"] = c.Size;
}

// libgphoto2 alone: its call into a CameraFile that grows in its own memory, the bytes left there.
void Library(benchmark::State& state, TOpenedCamera& (*camera)())
{
    TOpenedCamera& c = camera();
    if (!c.Skip.isEmpty()) {
        state.SkipWithError(c.Skip.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        CameraFile* file = nullptr;
        gp_file_new(&file);
        const int result = gp_camera_file_get(c.Handle, c.Folder.constData(), c.Name.constData(), GP_FILE_TYPE_NORMAL,
                                              file, c.PeerContext);
        const char* data = nullptr;
        unsigned long size = 0;
        gp_file_get_data_and_size(file, &data, &size);
        benchmark::DoNotOptimize(data);
        gp_file_unref(file);
        if (result < GP_OK || size != static_cast<unsigned long>(c.Size)) {
            state.SkipWithError("gp_camera_file_get failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * c.Size);
    state.counters["file_bytes"] = c.Size;
}

BENCHMARK_CAPTURE(Ours, DirectoryBrowse, &DirectoryBrowse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Library, DirectoryBrowse, &DirectoryBrowse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ours, VirtualPtp, &VirtualPtp)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Library, VirtualPtp, &VirtualPtp)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
