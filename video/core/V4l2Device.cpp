/*
 * Drives one V4L2 capture node through an injected TV4l2Io, so every open, ioctl, mmap, poll and
 * close goes through that object. It discovers /dev/video nodes, reads and sets formats, frame
 * intervals, inputs, TV standards, controls and the tuner, and streams through memory-mapped
 * buffers. StartStreaming calls StartBuffers, which sets up the converter, requests, maps and
 * queues the buffers, then starts the stream; a socket notifier then calls ReadFrames, which
 * dequeues, converts into m_picture, requeues and hands the frame to the sink. Ioctl turns ENODEV
 * into Lose, which tears everything down without asking the driver anything and queues the sink's
 * Lost callback. Format, interval, standard and some input changes run inside WithStreamStopped,
 * which stops the stream, applies the change and restarts it with the same sink.
 */
#include "video/core/V4l2Device.h"

#include "video/core/VideoUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

namespace lumivo::video {

namespace {

// Only a request: the driver may hand back another count, and StartBuffers accepts anything from 2
// to 32.
constexpr int kBufferCount = 4;
// Sizes beyond these are a driver's nonsense, not a picture.
constexpr int kMaxSide = 16384;
// 256 MiB; it caps both a queried buffer length and the SizeImage reported by Format.
constexpr std::size_t kMaxBuffer = 256u * 1024 * 1024;

// Uses the steady clock, so differences between the dequeue and convert stamps of a frame are real
// intervals even if the wall clock changes.
std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// V4L2 text fields are fixed-size arrays that may fill to the end without a terminator; strnlen
// stops at size in that case.
QString Text(const std::uint8_t* bytes, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes), int(strnlen(reinterpret_cast<const char*>(bytes), size)));
}

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// "1 vyrovnávací paměť", "3 vyrovnávací paměti", "0 / 40 vyrovnávacích pamětí".
QString BufferCountText(std::uint32_t count)
{
    // A count of 1 takes one form, 2 to 4 another, and every other count, including 0 and 5 and
    // above, the third.
    if (count == 1)
        return QStringLiteral("1 vyrovnávací paměť");
    if (count >= 2 && count <= 4)
        return QStringLiteral("%1 vyrovnávací paměti").arg(count);
    return QStringLiteral("%1 vyrovnávacích pamětí").arg(count);
}

// The capture kind of a node: single-planar where offered, else multi-planar; 0 when it captures no video.
std::uint32_t CaptureBufferType(const v4l2_capability& cap)
{
    // device_caps describes this node alone and is used when the driver sets V4L2_CAP_DEVICE_CAPS;
    // otherwise the whole-device capabilities are used.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    // Streaming I/O is required because capture here works only with memory-mapped buffers, so a
    // node without it is treated as capturing nothing.
    if (!(caps & V4L2_CAP_STREAMING))
        return 0;
    if (caps & V4L2_CAP_VIDEO_CAPTURE)
        return V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (caps & V4L2_CAP_VIDEO_CAPTURE_MPLANE)
        return V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
    return 0;
}

// Sizes tried on devices that describe their sizes as a range.
constexpr std::pair<int, int> kCandidateSizes[] = {{1920, 1080}, {1280, 720}, {720, 576}, {720, 480},
                                                   {640, 480},   {352, 288},  {320, 240}, {176, 144}};

} // namespace

// The constructor opens nothing; m_fd stays closed until Open.
V4l2Device::V4l2Device(std::shared_ptr<const TV4l2Io> io, TVideoDeviceInfo info)
    : m_io(std::move(io)), m_info(std::move(info))
{
}

// Close stops streaming first, so buffers are unmapped and released before the descriptor goes.
V4l2Device::~V4l2Device() { Close(); }

// Only names of the form video<digits> are kept. QDir::System is needed because device nodes are
// not regular files.
QStringList V4l2Device::SystemNodes()
{
    QStringList nodes;
    const QDir dev(QStringLiteral("/dev"));
    const QStringList names = dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    static const QRegularExpression number(QStringLiteral("^video(\\d+)$"));
    std::vector<std::pair<int, QString>> numbered;
    for (const QString& name : names) {
        const QRegularExpressionMatch m = number.match(name);
        if (m.hasMatch())
            numbered.emplace_back(m.captured(1).toInt(), dev.filePath(name));
    }
    // Pairs sort by their number first, so /dev/video10 comes after /dev/video2 instead of between
    // video1 and video2 as in name order.
    std::sort(numbered.begin(), numbered.end());
    for (const auto& [n, path] : numbered)
        nodes << path;
    return nodes;
}

// Each path is opened only long enough for VIDIOC_QUERYCAP and is closed again. Nodes that fail to
// open, fail the query or capture no video are skipped without an error, and the devices returned
// are not open.
std::vector<TVideoDevicePtr> V4l2Device::Enumerate(std::shared_ptr<const TV4l2Io> io, const QStringList& paths)
{
    std::vector<TVideoDevicePtr> devices;
    for (const QString& path : paths) {
        const QByteArray local = path.toLocal8Bit();
        // O_NONBLOCK makes VIDIOC_DQBUF return EAGAIN when no buffer is ready, which is how
        // ReadFrames knows it has emptied the queue.
        const int fd = io->open(local.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability cap{};
        const bool queried = XIoctl(*io, fd, VIDIOC_QUERYCAP, &cap) == 0;
        io->close(fd);
        if (!queried)
            continue;
        if (CaptureBufferType(cap) == 0)
            continue;
        TVideoDeviceInfo info;
        info.Name = Text(cap.card, sizeof cap.card);
        info.BusInfo = Text(cap.bus_info, sizeof cap.bus_info);
        info.Driver = Text(cap.driver, sizeof cap.driver);
        info.Path = path;
        devices.push_back(std::make_shared<V4l2Device>(io, info));
    }
    return devices;
}

// Fails with EBADF without touching the I/O object when the device is closed. On ENODEV the device
// is marked lost, and errno is saved and restored around Lose because callers read errno after
// this returns.
int V4l2Device::Ioctl(unsigned long request, void* arg)
{
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    const int result = XIoctl(*m_io, m_fd, request, arg);
    if (result == -1 && errno == ENODEV) {
        const int error = errno;
        Lose(QStringLiteral("Video zařízení „%1“ bylo odpojeno.").arg(m_info.Name));
        errno = error;
    }
    return result;
}

// Calling Open on an open device does nothing. A failed open is classed as busy for EBUSY, lost
// for ENODEV, ENOENT or ENXIO, and as other failures for everything else.
bool V4l2Device::Open()
{
    if (m_fd >= 0)
        return true;
    const QByteArray local = m_info.Path.toLocal8Bit();
    m_fd = m_io->open(local.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        return Fail(QStringLiteral("Video zařízení „%1“ nelze otevřít: %2").arg(m_info.Name, SystemError(error)),
                    error == EBUSY ? vfBusy : (error == ENODEV || error == ENOENT || error == ENXIO) ? vfLost : vfOther);
    }
    // Cleared on each successful open, so a device lost earlier and reopened can be lost, and
    // reported, again.
    m_lost = false;
    v4l2_capability cap{};
    if (XIoctl(*m_io, m_fd, VIDIOC_QUERYCAP, &cap) != 0) {
        const int error = errno;
        Close();
        return Fail(QStringLiteral("Video zařízení „%1“ neodpovídá: %2").arg(m_info.Name, SystemError(error)));
    }
    m_bufType = CaptureBufferType(cap);
    // A node with no recognised capture kind still gets the single-planar type, so format and
    // parameter ioctls have a type to send.
    if (m_bufType == 0)
        m_bufType = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    return true;
}

void V4l2Device::Close()
{
    StopStreaming();
    if (m_fd >= 0) {
        m_io->close(m_fd);
        m_fd = -1;
    }
}

// Runs once per loss, because m_lost guards it. Buffers are unmapped and the descriptor is closed
// without VIDIOC_STREAMOFF or VIDIOC_REQBUFS, since the driver is gone.
void V4l2Device::Lose(const QString& message)
{
    if (m_lost)
        return;
    m_lost = true;
    m_lastError = message;
    m_lastFailure = vfLost;
    const bool wasStreaming = m_streaming;
    DropNotifier();
    // The driver is gone: unmap and forget without asking it anything more.
    for (TBuffer& buffer : m_buffers)
        if (buffer.Data)
            m_io->munmap(buffer.Data, buffer.Length);
    m_buffers.clear();
    m_requested = false;
    m_streaming = false;
    if (m_fd >= 0) {
        m_io->close(m_fd);
        m_fd = -1;
    }
    // Moving the sink out clears it before anything is queued, so nothing delivers to it again
    // after the loss.
    TFrameSink sink = std::move(m_sink);
    m_sink = {};
    // Reported from the event loop, never from inside this call: the listener may close or delete the
    // device, and the call that found the loss is still running on it.
    if (wasStreaming && sink.Lost && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive = std::weak_ptr<int>(m_alive), lost = std::move(sink.Lost), message] {
                // The callback runs only while m_alive still has an owner, so a device destroyed
                // before the event loop reaches this reports nothing.
                if (!alive.expired())
                    lost(message);
            },
            Qt::QueuedConnection);
}

// A closed device counts as present. The query's own result is ignored: only whether Ioctl marked
// the device lost decides the answer.
bool V4l2Device::CheckPresent()
{
    if (!IsOpen())
        return true;
    v4l2_capability cap{};
    Ioctl(VIDIOC_QUERYCAP, &cap); // ENODEV marks the device lost and closes it
    return !m_lost;
}

// fmt is cleared and its type set to this node's buffer type before VIDIOC_G_FMT, so the driver
// fills the matching member of the union.
bool V4l2Device::ReadFormat(v4l2_format& fmt)
{
    fmt = {};
    fmt.type = m_bufType;
    return Ioctl(VIDIOC_G_FMT, &fmt) == 0;
}

// Walks up to 64 formats and up to 256 sizes per format. A stepwise or continuous size entry turns
// into the candidate sizes that fit inside its bounds and ends the size walk.
std::vector<TVideoMode> V4l2Device::Modes()
{
    std::vector<TVideoMode> modes;
    if (!IsOpen())
        return modes;
    for (std::uint32_t i = 0; i < 64; ++i) {
        v4l2_fmtdesc desc{};
        desc.index = i;
        desc.type = m_bufType;
        if (Ioctl(VIDIOC_ENUM_FMT, &desc) != 0)
            break;
        const int bits = FourccBitCount(desc.pixelformat);
        std::vector<std::pair<int, int>> sizes;
        bool ranged = false;
        for (std::uint32_t j = 0; j < 256; ++j) {
            v4l2_frmsizeenum size{};
            size.index = j;
            size.pixel_format = desc.pixelformat;
            if (Ioctl(VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                if (size.discrete.width > 0 && size.discrete.height > 0 && size.discrete.width <= kMaxSide &&
                    size.discrete.height <= kMaxSide)
                    sizes.emplace_back(int(size.discrete.width), int(size.discrete.height));
            } else {
                for (const auto& [w, h] : kCandidateSizes)
                    if (std::uint32_t(w) >= size.stepwise.min_width && std::uint32_t(w) <= size.stepwise.max_width &&
                        std::uint32_t(h) >= size.stepwise.min_height && std::uint32_t(h) <= size.stepwise.max_height)
                        sizes.emplace_back(w, h);
                ranged = true;
                break;
            }
        }
        // Format may record an error through Fail, so m_lastError is saved and put back; listing
        // modes leaves the previous error text as it was.
        if (sizes.empty() && !ranged) {
            // No size list: the device gives the size it has (fixed-size grabbers).
            const QString error = m_lastError;
            if (const std::optional<TCaptureFormat> current = Format())
                sizes.emplace_back(current->Width, current->Height);
            m_lastError = error;
        }
        for (const auto& [w, h] : sizes)
            modes.push_back({desc.pixelformat, w, h, bits});
    }
    return modes;
}

std::optional<TCaptureFormat> V4l2Device::Format()
{
    if (!IsOpen())
        return std::nullopt;
    v4l2_format fmt{};
    if (!ReadFormat(fmt)) {
        Fail(QStringLiteral("Formát obrazu nelze zjistit: %1").arg(SystemError(errno)));
        return std::nullopt;
    }
    // Copying the multi-planar fields into a single-planar struct lets the checks and conversion
    // below handle both buffer kinds the same way.
    v4l2_pix_format pix = fmt.fmt.pix;
    if (m_bufType == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE) {
        // One memory plane holds the whole frame in the formats we convert; more are not ours to show.
        const v4l2_pix_format_mplane& mp = fmt.fmt.pix_mp;
        if (mp.num_planes != 1) {
            Fail(QStringLiteral("Formát %1 ve %2 rovinách paměti program neumí zobrazit.")
                     .arg(FourccText(mp.pixelformat))
                     .arg(mp.num_planes));
            return std::nullopt;
        }
        pix = {};
        pix.width = mp.width;
        pix.height = mp.height;
        pix.pixelformat = mp.pixelformat;
        pix.field = mp.field;
        pix.bytesperline = mp.plane_fmt[0].bytesperline;
        pix.sizeimage = mp.plane_fmt[0].sizeimage;
    }
    if (pix.width == 0 || pix.height == 0 || pix.width > kMaxSide || pix.height > kMaxSide) {
        Fail(QStringLiteral("Zařízení hlásí nesmyslnou velikost obrazu %1 × %2.").arg(pix.width).arg(pix.height));
        return std::nullopt;
    }
    TCaptureFormat format;
    format.Fourcc = pix.pixelformat;
    format.Width = int(pix.width);
    format.Height = int(pix.height);
    format.BytesPerLine = int(pix.bytesperline);
    // Clamping to kMaxBuffer keeps the value within int range before the cast.
    format.SizeImage = int(std::min<std::uint32_t>(pix.sizeimage, kMaxBuffer));
    format.BitCount = FourccBitCount(pix.pixelformat);
    v4l2_streamparm parm{};
    parm.type = m_bufType;
    // The result is in 100 ns units: a frame interval of 1/25 s gives 1 × 10000000 / 25 = 400000.
    // A zero denominator leaves TimePerFrame at its default.
    if (Ioctl(VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.denominator != 0)
        format.TimePerFrame = std::int64_t(parm.parm.capture.timeperframe.numerator) * 10000000 /
                              parm.parm.capture.timeperframe.denominator;
    return format;
}

// The sink is copied before StopStreaming clears m_sink, so a restart can reuse it. The body's
// result is returned unless the restart fails, in which case the result is false.
template <typename F> bool V4l2Device::WithStreamStopped(F body)
{
    if (!IsOpen())
        return Fail(QStringLiteral("Video zařízení není otevřeno."));
    const bool wasStreaming = m_streaming;
    TFrameSink sink = m_sink;
    // Drivers refuse format and standard changes while buffers exist (EBUSY): stop and free them first.
    StopStreaming();
    const bool ok = body();
    // No restart is tried when the body closed the device or the device was lost during the
    // change.
    if (wasStreaming && IsOpen() && !m_lost) {
        // The error text set by the body is kept across a successful restart, so a failed change
        // still reports its own reason.
        const QString error = m_lastError;
        if (!StartStreaming(sink))
            return false;
        m_lastError = error;
    }
    return ok;
}

// Size and convertibility are checked before the stream is touched. The format is checked again on
// what the driver returns, because VIDIOC_S_FMT may substitute another format.
bool V4l2Device::SetFormat(std::uint32_t fourcc, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return Fail(QStringLiteral("Neplatná velikost obrazu %1 × %2.").arg(width).arg(height));
    if (!CanConvert(fourcc))
        return Fail(QStringLiteral("Formát %1 program neumí zobrazit.").arg(FourccText(fourcc)), vfUnconvertible);
    return WithStreamStopped([&] {
        v4l2_format fmt{};
        if (!ReadFormat(fmt))
            return Fail(QStringLiteral("Formát obrazu nelze zjistit: %1").arg(SystemError(errno)));
        if (m_bufType == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE) {
            v4l2_pix_format_mplane& mp = fmt.fmt.pix_mp;
            mp.pixelformat = fourcc;
            mp.width = std::uint32_t(width);
            mp.height = std::uint32_t(height);
            // Zero sizes and V4L2_FIELD_ANY let the driver choose the line length, image size and
            // field order itself.
            mp.field = V4L2_FIELD_ANY;
            mp.num_planes = 1;
            mp.plane_fmt[0].bytesperline = 0;
            mp.plane_fmt[0].sizeimage = 0;
        } else {
            fmt.fmt.pix.pixelformat = fourcc;
            fmt.fmt.pix.width = std::uint32_t(width);
            fmt.fmt.pix.height = std::uint32_t(height);
            fmt.fmt.pix.bytesperline = 0;
            fmt.fmt.pix.sizeimage = 0;
            fmt.fmt.pix.field = V4L2_FIELD_ANY;
        }
        if (Ioctl(VIDIOC_S_FMT, &fmt) != 0)
            return Fail(QStringLiteral("Zařízení odmítlo formát %1 %2 × %3: %4")
                            .arg(FourccText(fourcc))
                            .arg(width)
                            .arg(height)
                            .arg(SystemError(errno)),
                        errno == EBUSY ? vfBusy : vfOther);
        // Only the pixel format the driver gave is checked here; an adjusted width or height is
        // accepted as the driver returned it.
        const std::uint32_t given =
            m_bufType == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE ? fmt.fmt.pix_mp.pixelformat : fmt.fmt.pix.pixelformat;
        if (!CanConvert(given))
            return Fail(QStringLiteral("Zařízení nabídlo formát %1, který program neumí zobrazit.").arg(FourccText(given)),
                        vfUnconvertible);
        return true;
    });
}

// Each pair is a numerator and denominator of seconds per frame. A stepwise or continuous answer
// contributes only its minimum and maximum and ends the walk.
std::vector<std::pair<int, int>> V4l2Device::FrameIntervals(const TVideoMode& mode)
{
    std::vector<std::pair<int, int>> intervals;
    if (!IsOpen())
        return intervals;
    for (std::uint32_t i = 0; i < 64; ++i) {
        v4l2_frmivalenum ival{};
        ival.index = i;
        ival.pixel_format = mode.Fourcc;
        ival.width = std::uint32_t(mode.Width);
        ival.height = std::uint32_t(mode.Height);
        if (Ioctl(VIDIOC_ENUM_FRAMEINTERVALS, &ival) != 0)
            break;
        if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
            // A zero part makes an interval unknown: it is left out.
            for (const v4l2_fract& f : {ival.stepwise.min, ival.stepwise.max})
                if (f.numerator && f.denominator)
                    intervals.emplace_back(int(f.numerator), int(f.denominator));
            break;
        }
        if (ival.discrete.numerator && ival.discrete.denominator)
            intervals.emplace_back(int(ival.discrete.numerator), int(ival.discrete.denominator));
    }
    return intervals;
}

// A request for 30 frames a second is given as 1 and 30, which the driver receives as timeperframe
// 1/30.
bool V4l2Device::SetFrameInterval(int numerator, int denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return Fail(QStringLiteral("Neplatná snímková frekvence."));
    return WithStreamStopped([&] {
        v4l2_streamparm parm{};
        parm.type = m_bufType;
        parm.parm.capture.timeperframe = {std::uint32_t(numerator), std::uint32_t(denominator)};
        if (Ioctl(VIDIOC_S_PARM, &parm) != 0)
            return Fail(QStringLiteral("Zařízení odmítlo snímkovou frekvenci: %1").arg(SystemError(errno)));
        return true;
    });
}

std::vector<TVideoInput> V4l2Device::Inputs()
{
    std::vector<TVideoInput> inputs;
    if (!IsOpen())
        return inputs;
    for (std::uint32_t i = 0; i < 64; ++i) {
        v4l2_input input{};
        input.index = i;
        if (Ioctl(VIDIOC_ENUMINPUT, &input) != 0)
            break;
        TVideoInput entry;
        entry.Index = int(input.index);
        entry.Name = Text(input.name, sizeof input.name);
        entry.PhysicalType = PhysicalTypeOfInput(entry.Name, input.type == V4L2_INPUT_TYPE_TUNER);
        entry.Standards = input.std;
        entry.NoSignal = (input.status & V4L2_IN_ST_NO_SIGNAL) != 0;
        inputs.push_back(entry);
    }
    return inputs;
}

int V4l2Device::CurrentInput()
{
    int index = -1;
    if (!IsOpen() || Ioctl(VIDIOC_G_INPUT, &index) != 0)
        return -1;
    return index;
}

// First tries the switch while the stream keeps running. Only EBUSY while streaming leads to
// stopping, switching and restarting; any other failure is reported at once.
bool V4l2Device::SetInput(int index)
{
    if (!IsOpen())
        return Fail(QStringLiteral("Video zařízení není otevřeno."));
    const bool wasStreaming = m_streaming;
    int value = index;
    if (Ioctl(VIDIOC_S_INPUT, &value) == 0)
        return true;
    if (errno != EBUSY || !wasStreaming)
        return Fail(QStringLiteral("Vstup %1 nelze zvolit: %2").arg(index).arg(SystemError(errno)),
                    errno == EBUSY ? vfBusy : vfOther);
    return WithStreamStopped([&] {
        int again = index;
        if (Ioctl(VIDIOC_S_INPUT, &again) != 0)
            return Fail(QStringLiteral("Vstup %1 nelze zvolit: %2").arg(index).arg(SystemError(errno)));
        return true;
    });
}

// When the current input is unknown (-1), the first listed input's standards are used. Returns 0
// when there are no inputs or none matches.
std::uint64_t V4l2Device::SupportedStandards()
{
    const int current = CurrentInput();
    for (const TVideoInput& input : Inputs())
        if (input.Index == current || current < 0)
            return input.Standards;
    return 0;
}

std::optional<std::uint64_t> V4l2Device::Standard()
{
    v4l2_std_id id = 0;
    if (!IsOpen() || Ioctl(VIDIOC_G_STD, &id) != 0)
        return std::nullopt;
    return std::uint64_t(id);
}

bool V4l2Device::SetStandard(std::uint64_t v4l2Standard)
{
    if (!IsOpen())
        return Fail(QStringLiteral("Video zařízení není otevřeno."));
    // m_lastSetStandard is updated only when the driver accepts the standard.
    auto set = [&] {
        v4l2_std_id id = v4l2Standard;
        if (Ioctl(VIDIOC_S_STD, &id) != 0)
            return Fail(QStringLiteral("Zařízení odmítlo TV normu: %1").arg(SystemError(errno)));
        m_lastSetStandard = v4l2Standard;
        return true;
    };
    // The picture size follows the standard on analog grabbers, so the buffers are made anew in any case.
    if (m_streaming)
        return WithStreamStopped(set);
    return set();
}

// Disabled controls are left out. Read-only, grabbed and inactive controls are all marked
// ReadOnly, and a step of 0 becomes 1.
std::optional<TVideoControl> V4l2Device::QueryControl(std::uint32_t id)
{
    if (!IsOpen())
        return std::nullopt;
    v4l2_queryctrl query{};
    query.id = id;
    if (Ioctl(VIDIOC_QUERYCTRL, &query) != 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED))
        return std::nullopt;
    TVideoControl control;
    control.Id = query.id;
    control.Name = Text(query.name, sizeof query.name);
    control.Minimum = query.minimum;
    control.Maximum = query.maximum;
    control.Step = query.step > 0 ? query.step : 1;
    control.Default = query.default_value;
    control.ReadOnly = (query.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED | V4L2_CTRL_FLAG_INACTIVE)) != 0;
    switch (query.type) {
    case V4L2_CTRL_TYPE_INTEGER: control.Kind = TVideoControl::ckInteger; break;
    case V4L2_CTRL_TYPE_BOOLEAN: control.Kind = TVideoControl::ckBoolean; break;
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU: control.Kind = TVideoControl::ckMenu; break;
    case V4L2_CTRL_TYPE_BUTTON: control.Kind = TVideoControl::ckButton; break;
    default: control.Kind = TVideoControl::ckOther; break;
    }
    if (control.Kind == TVideoControl::ckMenu) {
        // Indices run from max(minimum, 0) to maximum and stop below 256. An integer menu shows
        // each item's value as text instead of a name.
        for (int i = std::max(query.minimum, 0); i <= query.maximum && i < 256; ++i) {
            v4l2_querymenu menu{};
            menu.id = query.id;
            menu.index = std::uint32_t(i);
            if (Ioctl(VIDIOC_QUERYMENU, &menu) != 0)
                continue; // menus may have holes
            control.MenuItems.emplace_back(
                i, query.type == V4L2_CTRL_TYPE_MENU ? Text(menu.name, sizeof menu.name) : QString::number(menu.value));
        }
    }
    return control;
}

std::vector<TVideoControl> V4l2Device::Controls()
{
    std::vector<TVideoControl> controls;
    if (!IsOpen())
        return controls;
    // Walk with NEXT_CTRL; drivers that do not know it get the user-class ids one by one.
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    bool walked = false;
    while (Ioctl(VIDIOC_QUERYCTRL, &query) == 0) {
        walked = true;
        if (query.type != V4L2_CTRL_TYPE_CTRL_CLASS)
            if (std::optional<TVideoControl> control = QueryControl(query.id))
                controls.push_back(*control);
        // Setting the flag again asks the driver for the first control after the id it just
        // returned.
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
        if (controls.size() > 512)
            break;
    }
    // walked stays false only when the very first VIDIOC_QUERYCTRL fails, which means the driver
    // does not support the next-control walk.
    if (!walked)
        for (std::uint32_t id = V4L2_CID_BASE; id < V4L2_CID_LASTP1; ++id)
            if (std::optional<TVideoControl> control = QueryControl(id))
                controls.push_back(*control);
    return controls;
}

// Returns nothing both when the device is closed and when the driver refuses the read.
std::optional<int> V4l2Device::Control(std::uint32_t id)
{
    v4l2_control control{};
    control.id = id;
    if (!IsOpen() || Ioctl(VIDIOC_G_CTRL, &control) != 0)
        return std::nullopt;
    return control.value;
}

bool V4l2Device::SetControl(std::uint32_t id, int value)
{
    v4l2_control control{};
    control.id = id;
    control.value = value;
    if (!IsOpen() || Ioctl(VIDIOC_S_CTRL, &control) != 0)
        return Fail(QStringLiteral("Ovládací prvek nelze nastavit: %1").arg(SystemError(errno)));
    return true;
}

// Only tuner 0 is read. LowUnits records V4L2_TUNER_CAP_LOW, which sets the unit of RangeLow,
// RangeHigh and the frequency values.
std::optional<TTuner> V4l2Device::Tuner()
{
    v4l2_tuner tuner{};
    tuner.index = 0;
    if (!IsOpen() || Ioctl(VIDIOC_G_TUNER, &tuner) != 0)
        return std::nullopt;
    TTuner result;
    result.Name = Text(tuner.name, sizeof tuner.name);
    result.RangeLow = tuner.rangelow;
    result.RangeHigh = tuner.rangehigh;
    result.LowUnits = (tuner.capability & V4L2_TUNER_CAP_LOW) != 0;
    return result;
}

std::optional<std::uint32_t> V4l2Device::Frequency()
{
    v4l2_frequency frequency{};
    frequency.tuner = 0;
    if (!IsOpen() || Ioctl(VIDIOC_G_FREQUENCY, &frequency) != 0)
        return std::nullopt;
    return frequency.frequency;
}

// Always sets tuner 0 with the analog TV tuner type; value is in the units Tuner reports through
// LowUnits.
bool V4l2Device::SetFrequency(std::uint32_t value)
{
    v4l2_frequency frequency{};
    frequency.tuner = 0;
    frequency.type = V4L2_TUNER_ANALOG_TV;
    frequency.frequency = value;
    if (!IsOpen() || Ioctl(VIDIOC_S_FREQUENCY, &frequency) != 0)
        return Fail(QStringLiteral("Frekvenci nelze nastavit: %1").arg(SystemError(errno)));
    return true;
}

// Order: read and check the format, set up the converter, request buffers, query and map each
// buffer, queue them all, then start the stream. Any failure after the request frees the buffers
// before returning.
bool V4l2Device::StartBuffers()
{
    const std::optional<TCaptureFormat> format = Format();
    if (!format)
        return false;
    if (!CanConvert(format->Fourcc))
        return Fail(QStringLiteral("Zařízení dodává formát %1, který program neumí zobrazit.").arg(FourccText(format->Fourcc)),
                    vfUnconvertible);
    // The format and converter are set before any buffer is requested, so a failure here leaves
    // nothing for the driver to give back.
    m_format = *format;
    if (!m_converter.SetFormat(format->Fourcc, format->Width, format->Height, format->BytesPerLine))
        return Fail(m_converter.Error());

    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = m_bufType;
    request.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(VIDIOC_REQBUFS, &request) != 0)
        return Fail(QStringLiteral("Zařízení nepřidělilo vyrovnávací paměti: %1").arg(SystemError(errno)),
                    errno == EBUSY ? vfBusy : vfOther);
    // From here the driver holds buffers: every way out below gives them back.
    m_requested = true;
    // The driver's count replaces the request; outside 2..32 everything is released again.
    if (request.count < 2 || request.count > 32) {
        FreeBuffers();
        return Fail(QStringLiteral("Zařízení přidělilo %1, program potřebuje 2 až 32.").arg(BufferCountText(request.count)));
    }
    const bool mplane = m_bufType == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
    // Entries start empty, so FreeBuffers after a partial mapping unmaps only the buffers whose
    // Data was filled.
    m_buffers.assign(request.count, TBuffer{});
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        v4l2_plane planes[VIDEO_MAX_PLANES]{};
        buffer.index = i;
        buffer.type = m_bufType;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (mplane) {
            buffer.m.planes = planes;
            // For the query, length tells the driver how many plane slots it may fill; afterwards
            // it holds the plane count checked below.
            buffer.length = VIDEO_MAX_PLANES;
        }
        if (Ioctl(VIDIOC_QUERYBUF, &buffer) != 0) {
            const int error = errno;
            FreeBuffers();
            return Fail(QStringLiteral("Vyrovnávací paměť nelze zjistit: %1").arg(SystemError(error)));
        }
        const std::uint32_t length = mplane ? planes[0].length : buffer.length;
        const std::uint32_t offset = mplane ? planes[0].m.mem_offset : buffer.m.offset;
        if (mplane && buffer.length != 1) {
            FreeBuffers();
            return Fail(QStringLiteral("Zařízení dodává snímek ve %1 rovinách paměti; program umí jen jednu.").arg(buffer.length));
        }
        if (length == 0 || length > kMaxBuffer) {
            FreeBuffers();
            return Fail(QStringLiteral("Zařízení hlásí nesmyslnou velikost vyrovnávací paměti (%1 B).").arg(length));
        }
        void* data = m_io->mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, offset);
        if (data == MAP_FAILED) {
            const int error = errno;
            FreeBuffers();
            return Fail(QStringLiteral("Vyrovnávací paměť nelze namapovat: %1").arg(SystemError(error)));
        }
        m_buffers[i] = {data, length};
    }
    // Every buffer is queued before VIDIOC_STREAMON so the driver has somewhere to write from the
    // first frame.
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        v4l2_plane planes[VIDEO_MAX_PLANES]{};
        buffer.index = i;
        buffer.type = m_bufType;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (mplane) {
            buffer.m.planes = planes;
            buffer.length = 1;
        }
        if (Ioctl(VIDIOC_QBUF, &buffer) != 0) {
            const int error = errno;
            FreeBuffers();
            return Fail(QStringLiteral("Vyrovnávací paměť nelze předat zařízení: %1").arg(SystemError(error)));
        }
    }
    int type = int(m_bufType);
    if (Ioctl(VIDIOC_STREAMON, &type) != 0) {
        const int error = errno;
        FreeBuffers();
        return Fail(QStringLiteral("Zařízení nelze spustit: %1").arg(SystemError(error)));
    }
    return true;
}

// On a closed descriptor only the bookkeeping is reset, since there is no driver left to stop or
// release anything. The VIDIOC_STREAMOFF result is ignored.
void V4l2Device::FreeBuffers()
{
    if (m_fd < 0) {
        m_buffers.clear();
        m_requested = false;
        return;
    }
    int type = int(m_bufType);
    XIoctl(*m_io, m_fd, VIDIOC_STREAMOFF, &type);
    // Unmap before releasing: older kernels refuse REQBUFS 0 while buffers are mapped.
    for (TBuffer& buffer : m_buffers)
        if (buffer.Data)
            m_io->munmap(buffer.Data, buffer.Length);
    m_buffers.clear();
    // VIDIOC_REQBUFS with count 0 is sent only when buffers were requested, which releases them in
    // the driver.
    if (m_requested) {
        v4l2_requestbuffers request{};
        request.count = 0;
        request.type = m_bufType;
        request.memory = V4L2_MEMORY_MMAP;
        XIoctl(*m_io, m_fd, VIDIOC_REQBUFS, &request);
        m_requested = false;
    }
}

// A running stream is stopped first, and a closed device is reopened. The counters and the
// sequence tracking start from scratch on each start.
bool V4l2Device::StartStreaming(TFrameSink sink)
{
    if (m_streaming)
        StopStreaming();
    if (!IsOpen() && !Open())
        return false;
    if (!StartBuffers()) {
        // When the device was lost during setup, the failure is reported as a disconnection with
        // the lost class, in place of whatever step failed.
        if (m_lost)
            Fail(QStringLiteral("Video zařízení „%1“ bylo odpojeno.").arg(m_info.Name), vfLost);
        return false;
    }
    m_sink = std::move(sink);
    m_streaming = true;
    m_delivered = 0;
    m_dropped = 0;
    m_short = 0;
    m_lastSequence = -1;
    // The notifier fires when the descriptor becomes readable, that is when the driver has a
    // filled buffer, and ReadFrames drains it.
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { ReadFrames(); });
    m_notifier->setEnabled(true);
    return true;
}

void V4l2Device::DropNotifier()
{
    // Deleted later: this may run inside the notifier's own signal.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier.release()->deleteLater();
    }
}

// The early return leaves m_sink untouched when nothing was streaming and no buffers exist.
void V4l2Device::StopStreaming()
{
    // The notifier goes first: a capture descriptor polls as an error outside streaming.
    DropNotifier();
    if (!m_streaming && m_buffers.empty() && !m_requested)
        return;
    m_streaming = false;
    FreeBuffers();
    m_sink = {};
}

void V4l2Device::ReadFrames()
{
    // Every filled buffer now, until the driver has none (EAGAIN).
    for (int guard = 0; m_streaming && guard < 64; ++guard) {
        v4l2_buffer buffer{};
        v4l2_plane planes[VIDEO_MAX_PLANES]{};
        buffer.type = m_bufType;
        buffer.memory = V4L2_MEMORY_MMAP;
        const bool mplane = m_bufType == V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
        if (mplane) {
            buffer.m.planes = planes;
            buffer.length = VIDEO_MAX_PLANES;
        }
        if (Ioctl(VIDIOC_DQBUF, &buffer) != 0) {
            if (errno == EAGAIN || m_lost)
                return;
            Lose(QStringLiteral("Video zařízení „%1“ přestalo dodávat obraz: %2").arg(m_info.Name, SystemError(errno)));
            return;
        }
        const std::int64_t dequeued = NowNs();
        if (buffer.index >= m_buffers.size()) {
            Lose(QStringLiteral("Video zařízení „%1“ vrátilo neznámou vyrovnávací paměť.").arg(m_info.Name));
            return;
        }
        const TBuffer& mapped = m_buffers[buffer.index];
        // Gaps in the driver's sequence count as dropped frames: last 10 and now 13 adds 13 − 10 −
        // 1 = 2.
        if (m_lastSequence >= 0 && buffer.sequence > m_lastSequence + 1)
            m_dropped += buffer.sequence - std::uint32_t(m_lastSequence) - 1;
        m_lastSequence = buffer.sequence;
        bool good = !(buffer.flags & V4L2_BUF_FLAG_ERROR);
        // A plane's data may start past its beginning (data_offset), inside what bytesused counts.
        const std::uint32_t used = mplane ? planes[0].bytesused : buffer.bytesused;
        // data_offset is used only when it is smaller than bytesused; otherwise the data is read
        // from the start of the buffer.
        const std::uint32_t start = mplane && planes[0].data_offset < used ? planes[0].data_offset : 0;
        // A frame is short when the driver claims more bytes than were mapped, or when fewer than
        // the converter's minimum remain after the offset. It counts as both short and dropped.
        if (good && (used > mapped.Length || used - start < m_converter.MinimumFrameBytes())) {
            good = false;
            ++m_short;
            m_lastError = QStringLiteral("Zařízení hlásí %1 B dat ve vyrovnávací paměti o %2 B.")
                              .arg(used)
                              .arg(mapped.Length);
        }
        TVideoFrame frame;
        if (good) {
            // m_picture is reused for every frame, and each delivered frame takes its picture from
            // it.
            good = m_converter.Convert(static_cast<const std::uint8_t*>(mapped.Data) + start, used - start, m_picture);
            if (!good)
                m_lastError = m_converter.Error();
        }
        if (!good)
            ++m_dropped;
        // The picture is our own copy now: the buffer goes back before anyone looks at it.
        const std::uint32_t sequence = buffer.sequence;
        const std::uint32_t field = buffer.field;
        if (mplane)
            buffer.length = 1;
        if (Ioctl(VIDIOC_QBUF, &buffer) != 0 && !m_lost) {
            Lose(QStringLiteral("Video zařízení „%1“ přestalo dodávat obraz: %2").arg(m_info.Name, SystemError(errno)));
            return;
        }
        // Ioctl may have marked the device lost during the requeue even when it returned success
        // to this check, so nothing more is delivered.
        if (m_lost)
            return;
        if (good) {
            ++m_delivered;
            frame.Picture = m_picture;
            frame.Field = field;
            frame.Sequence = sequence;
            frame.DequeuedNs = dequeued;
            frame.ConvertedNs = NowNs();
            // A copy: the consumer may stop the stream from inside the call.
            if (const auto deliver = m_sink.Frame)
                deliver(frame);
        }
    }
}

// A blocking alternative to the notifier. The poll is retried on EINTR with the full timeout, and
// a timeout or failure returns false. Error flags on the descriptor count as a disconnection.
// Returns true only when at least one frame reached the sink.
bool V4l2Device::WaitFrame(int timeoutMs)
{
    if (!m_streaming)
        return false;
    pollfd pfd{m_fd, POLLIN, 0};
    int ready;
    do {
        ready = m_io->poll(&pfd, 1, timeoutMs);
    } while (ready == -1 && errno == EINTR);
    if (ready <= 0)
        return false;
    if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
        Lose(QStringLiteral("Video zařízení „%1“ bylo odpojeno.").arg(m_info.Name));
        return false;
    }
    const std::uint64_t before = m_delivered;
    ReadFrames();
    return m_delivered > before;
}

} // namespace lumivo::video
