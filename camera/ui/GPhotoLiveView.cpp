#include "camera/ui/GPhotoLiveView.h"

#include "video/core/FrameConverter.h"
#include "video/core/VideoTypes.h"

#include <QBuffer>
#include <QImageReader>
#include <chrono>

namespace lumivo::camera {
namespace {

constexpr std::uint32_t kMjpg = video::Fourcc('M', 'J', 'P', 'G');

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

GPhotoLiveView::GPhotoLiveView(GPhotoCamera& camera) : m_camera(camera), m_name(camera.ConnectedModel())
{
    // The camera sets the pace: the next frame is asked for once the last one is shown.
    m_timer.setSingleShot(false);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Pull(); });
}

GPhotoLiveView::~GPhotoLiveView() = default;

video::TVideoDeviceInfo GPhotoLiveView::Info() const
{
    return {m_name.isEmpty() ? QStringLiteral("Fotoaparát") : m_name, QStringLiteral("gphoto2"),
            QString::fromLatin1(kSourceKey), QStringLiteral("gphoto2")};
}

bool GPhotoLiveView::Decode(const QByteArray& jpeg, QImage& picture)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer, "jpeg").size();
    if (!size.isValid() || size.width() > 8192 || size.height() > 8192)
        return false;
    video::FrameConverter converter;
    if (!converter.SetFormat(kMjpg, size.width(), size.height()))
        return false;
    if (!converter.Convert(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), static_cast<std::size_t>(jpeg.size()), picture))
        return false;
    m_width = size.width();
    m_height = size.height();
    return true;
}

// Opening takes one frame, which tells the picture's size.
bool GPhotoLiveView::Open()
{
    if (m_open)
        return true;
    if (!m_camera.IsConnected() || !m_camera.HasLivePreview())
        return false;
    try {
        QImage picture;
        if (!Decode(m_camera.CapturePreview(), picture))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    m_open = true;
    return true;
}

void GPhotoLiveView::Close()
{
    StopStreaming();
    m_open = false;
}

std::vector<video::TVideoMode> GPhotoLiveView::Modes()
{
    if (!m_open)
        return {};
    return {{kMjpg, m_width, m_height, 24}};
}

std::optional<video::TCaptureFormat> GPhotoLiveView::Format()
{
    if (!m_open)
        return std::nullopt;
    return video::TCaptureFormat{kMjpg, m_width, m_height, 0, m_width * m_height * 3, 24, 0};
}

bool GPhotoLiveView::StartStreaming(video::TFrameSink sink)
{
    if (!m_open)
        return false;
    m_sink = std::move(sink);
    m_timer.start();
    return true;
}

void GPhotoLiveView::StopStreaming()
{
    m_timer.stop();
}

void GPhotoLiveView::Pull()
{
    // The live picture is off (a capture runs, or the panel switched it off): ask again a little later.
    if (!m_camera.LiveViewWanted()) {
        m_timer.setInterval(100);
        return;
    }
    m_timer.setInterval(0);
    try {
        const std::int64_t taken = Now();
        QImage picture;
        if (!Decode(m_camera.CapturePreview(), picture))
            return; // a damaged frame is dropped
        ++m_frames;
        if (m_sink.Frame)
            m_sink.Frame({picture, m_sequence++, taken, Now()});
    } catch (const std::exception& e) {
        m_timer.stop();
        if (m_sink.Lost)
            m_sink.Lost(QString::fromUtf8(e.what()));
    }
}

} // namespace lumivo::camera
