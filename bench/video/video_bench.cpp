// One frame into the 24-bit picture: our conversion against libv4lconvert (YUYV) and against libjpeg-turbo
// decoding straight into a preallocated buffer (MJPEG), in the same run on the same frames; and the live
// view's scaling of a converted frame against Qt's smooth painting of it. The frames
// come from the virtual grabber; libv4lconvert reaches it through the same syscall table as our client.
#include "video/core/Deinterlace.h"
#include "video/core/FrameConverter.h"
#include "video/core/FrameScaler.h"
#include "video/core/V4l2Device.h"
#include "video/core/VirtualGrabber.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>
#include <ctime>
#include <sys/mman.h>
#include <vector>

namespace {

using namespace lumivo::video;

QImage Scene(int width, int height)
{
    QImage picture(width, height, QImage::Format_BGR888);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(250, 30, 60));
    gradient.setColorAt(0.5, QColor(20, 200, 90));
    gradient.setColorAt(1, QColor(40, 60, 240));
    painter.fillRect(picture.rect(), gradient);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect((i * 97) % width, (i * 53) % height, width / 12, height / 15), QColor::fromHsv(i * 9 % 360, 200, 220));
    return picture;
}

// A frame of the device's own format, taken from the virtual grabber through its mmap buffer.
struct TFrame {
    std::shared_ptr<VirtualGrabber> Grabber;
    std::shared_ptr<const TV4l2Io> Io;
    int Fd = -1;
    v4l2_format Format{};
    std::vector<std::uint8_t> Bytes;
};

TFrame Capture(const char* profile, std::uint32_t fourcc, int width, int height, std::uint64_t standard = 0)
{
    TFrame frame;
    frame.Grabber = VirtualGrabber::Create(profile, Scene);
    frame.Grabber->SetAutoFrames(false);
    frame.Io = frame.Grabber->Io();
    const TV4l2Io& io = *frame.Io;
    frame.Fd = io.open(frame.Grabber->Path().toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
    if (standard) {
        v4l2_std_id id = standard;
        io.ioctl(frame.Fd, VIDIOC_S_STD, &id);
    }
    frame.Format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    frame.Format.fmt.pix.pixelformat = fourcc;
    frame.Format.fmt.pix.width = std::uint32_t(width);
    frame.Format.fmt.pix.height = std::uint32_t(height);
    io.ioctl(frame.Fd, VIDIOC_S_FMT, &frame.Format);
    v4l2_requestbuffers request{};
    request.count = 2;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    io.ioctl(frame.Fd, VIDIOC_REQBUFS, &request);
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    io.ioctl(frame.Fd, VIDIOC_QUERYBUF, &buffer);
    void* data = io.mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, frame.Fd, buffer.m.offset);
    io.ioctl(frame.Fd, VIDIOC_QBUF, &buffer);
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    io.ioctl(frame.Fd, VIDIOC_STREAMON, &type);
    frame.Grabber->PushFrame();
    io.ioctl(frame.Fd, VIDIOC_DQBUF, &buffer);
    frame.Bytes.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + buffer.bytesused);
    io.munmap(data, buffer.length);
    io.ioctl(frame.Fd, VIDIOC_STREAMOFF, &type);
    return frame;
}

const TFrame& Yuyv576()
{
    static const TFrame frame = Capture("usbtv", V4L2_PIX_FMT_YUYV, 720, 576, V4L2_STD_PAL_B);
    return frame;
}
const TFrame& Yuyv1080()
{
    static const TFrame frame = Capture("uvc", V4L2_PIX_FMT_YUYV, 1920, 1080);
    return frame;
}
const TFrame& Mjpeg1080()
{
    static const TFrame frame = Capture("uvc", V4L2_PIX_FMT_MJPEG, 1920, 1080);
    return frame;
}
const TFrame& ByName(int which) { return which == 0 ? Yuyv576() : which == 1 ? Yuyv1080() : Mjpeg1080(); }

void Ours(benchmark::State& state)
{
    const TFrame& frame = ByName(int(state.range(0)));
    const v4l2_pix_format& pix = frame.Format.fmt.pix;
    FrameConverter converter;
    converter.SetFormat(pix.pixelformat, int(pix.width), int(pix.height), int(pix.bytesperline));
    QImage picture;
    if (!converter.Convert(frame.Bytes.data(), frame.Bytes.size(), picture))
        state.SkipWithError(converter.Error().toUtf8().constData());
    for (auto _ : state) {
        converter.Convert(frame.Bytes.data(), frame.Bytes.size(), picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.SetItemsProcessed(state.iterations() * pix.width * pix.height);
}

// libv4lconvert's device operations: the virtual grabber's ioctl through the syscall table.
const TFrame* g_devFrame = nullptr;
int DevIoctl(void*, int fd, unsigned long request, void* arg) { return g_devFrame->Io->ioctl(fd, request, arg); }

void V4lconvert(benchmark::State& state)
{
    const TFrame& frame = ByName(int(state.range(0)));
    g_devFrame = &frame;
    libv4l_dev_ops ops{};
    ops.ioctl = DevIoctl;
    v4lconvert_data* data = v4lconvert_create_with_dev_ops(frame.Fd, nullptr, &ops);
    if (!data) {
        state.SkipWithError("v4lconvert_create_with_dev_ops failed");
        return;
    }
    v4l2_format src = frame.Format;
    v4l2_format dst = src;
    dst.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    dst.fmt.pix.bytesperline = src.fmt.pix.width * 3;
    dst.fmt.pix.sizeimage = src.fmt.pix.width * src.fmt.pix.height * 3;
    std::vector<std::uint8_t> out(dst.fmt.pix.sizeimage);
    std::vector<std::uint8_t> in = frame.Bytes;
    if (v4lconvert_convert(data, &src, &dst, in.data(), int(in.size()), out.data(), int(out.size())) < 0)
        state.SkipWithError(v4lconvert_get_error_message(data));
    for (auto _ : state) {
        v4lconvert_convert(data, &src, &dst, in.data(), int(in.size()), out.data(), int(out.size()));
        benchmark::DoNotOptimize(out.data());
    }
    v4lconvert_destroy(data);
    state.SetItemsProcessed(state.iterations() * src.fmt.pix.width * src.fmt.pix.height);
}

// libjpeg-turbo's own API decoding into a buffer allocated once, with the settings our decoder uses.
void Libjpeg(benchmark::State& state)
{
    const TFrame& frame = Mjpeg1080();
    const int width = int(frame.Format.fmt.pix.width), height = int(frame.Format.fmt.pix.height);
    std::vector<std::uint8_t> out(std::size_t(width) * height * 3);
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    for (auto _ : state) {
        jpeg_mem_src(&info, frame.Bytes.data(), static_cast<unsigned long>(frame.Bytes.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGR;
        info.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.data() + std::size_t(info.output_scanline) * width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        benchmark::DoNotOptimize(out.data());
    }
    jpeg_destroy_decompress(&info);
    state.SetItemsProcessed(state.iterations() * width * height);
}

// The converted 24-bit picture of a YUYV frame (0 = 720x576, 1 = 1920x1080).
QImage Converted(int which)
{
    const TFrame& frame = ByName(which);
    const v4l2_pix_format& pix = frame.Format.fmt.pix;
    FrameConverter converter;
    converter.SetFormat(pix.pixelformat, int(pix.width), int(pix.height), int(pix.bytesperline));
    QImage picture;
    converter.Convert(frame.Bytes.data(), frame.Bytes.size(), picture);
    return picture;
}

std::int64_t ProcessCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The live view's scaling of a converted frame to the whole of a view (arguments: frame, view width and
// height, 1 for the vector code), into 32-bit pixels.
void Scaler(benchmark::State& state)
{
    const QImage picture = Converted(int(state.range(0)));
    const QSize target(int(state.range(1)), int(state.range(2)));
    QImage out(target, QImage::Format_RGB32);
    const TScaleSource source{picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(),
                              TScalePixels::Bgr24};
    FrameScaler scaler;
    for (auto _ : state) {
        scaler.Scale(source, target, QRect(QPoint(0, 0), target), out.bits(), out.bytesPerLine(), state.range(3) != 0);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetItemsProcessed(state.iterations() * target.width() * target.height());
}

// Qt's smooth scaling of the same frame while painting into a 32-bit picture of the view's size (what the
// view did before it scaled by itself); CPU of the whole process, as Qt spreads it over helper threads.
void QtSmoothPaint(benchmark::State& state)
{
    const QImage picture = Converted(int(state.range(0)));
    QImage out(int(state.range(1)), int(state.range(2)), QImage::Format_RGB32);
    for (auto _ : state) {
        const std::int64_t start = ProcessCpuNs();
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(out.rect()), picture, QRectF(picture.rect()));
        painter.end();
        state.SetIterationTime((ProcessCpuNs() - start) / 1e9);
    }
    state.SetItemsProcessed(state.iterations() * out.width() * out.height());
}

// The live picture's deinterlacing of an analog frame (argument: 1 line doubling, 2 blend), 720x576.
void Deinterlacing(benchmark::State& state)
{
    const QImage picture = Converted(0);
    const TDeinterlace mode = TDeinterlace(state.range(0));
    for (auto _ : state) {
        const QImage out = Deinterlace(picture, mode);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetItemsProcessed(state.iterations() * picture.width() * picture.height());
}

} // namespace

BENCHMARK(Deinterlacing)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Scaler)
    ->Args({0, 610, 488, 1})
    ->Args({0, 1600, 1000, 1})
    ->Args({1, 610, 488, 1})
    ->Args({1, 1600, 1000, 1})
    ->Args({0, 1600, 1000, 0})
    ->Args({1, 1600, 1000, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(QtSmoothPaint)
    ->Args({0, 610, 488})
    ->Args({0, 1600, 1000})
    ->Args({1, 610, 488})
    ->Args({1, 1600, 1000})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Arguments: 0 = YUYV 720x576, 1 = YUYV 1920x1080, 2 = MJPEG 1920x1080.
BENCHMARK(Ours)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(V4lconvert)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Libjpeg)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
