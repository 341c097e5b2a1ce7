/*
 * Presents a libgphoto2 camera's live view as a video device by pulling one JPEG preview at a
 * time. Request posts a job to the CameraController, whose thread captures and decodes the frame.
 * The result is queued back to the controller's thread, where Arrived hands it to the sink and
 * calls Request again. m_waiting keeps at most one job outstanding, and m_streaming is checked at
 * each step, so StopStreaming only needs to clear it.
 */
#include "camera/ui/GPhotoLiveView.h"

#include "camera/core/GPhotoCamera.h"
#include "video/core/FrameConverter.h"
#include "video/core/VideoTypes.h"

#include <QBuffer>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

namespace lumivo::camera {
namespace {

constexpr std::uint32_t kMjpg = video::Fourcc('M', 'J', 'P', 'G');

std::int64_t Now()
{
    // Steady-clock nanoseconds, used for the capture and delivery times stamped on each frame.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A frame's JPEG as a picture; null for a damaged or oversized one. Runs on the camera's thread.
QImage Decode(const QByteArray& jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    // Only the header is read here, so an oversized picture is refused before any full decode.
    const QSize size = QImageReader(&buffer, "jpeg").size();
    if (!size.isValid() || size.width() > 8192 || size.height() > 8192)
        return {};
    // The converter is set up for MJPG at the size just read. A failed decode gives a null
    // picture, which callers treat as a damaged frame.
    video::FrameConverter converter;
    QImage picture;
    if (!converter.SetFormat(kMjpg, size.width(), size.height()) ||
        !converter.Convert(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), static_cast<std::size_t>(jpeg.size()), picture))
        return {};
    return picture;
}

GPhotoCamera* GPhoto(CameraController& camera)
{
    // The cast relies on IsGPhoto: Library() is treated as a GPhotoCamera only when IsGPhoto
    // reports that it is one.
    return camera.IsGPhoto() ? static_cast<GPhotoCamera*>(camera.Library()) : nullptr;
}

} // namespace

bool GPhotoLiveView::Offered(CameraController& camera)
{
    GPhotoCamera* gphoto = GPhoto(camera);
    if (!gphoto)
        return false;
    try {
        // The check runs on the camera's thread, and any exception there counts as not offered.
        return camera.Call([gphoto] { return gphoto->IsConnected() && gphoto->HasLivePreview(); });
    } catch (const std::exception&) {
        return false;
    }
}

GPhotoLiveView::GPhotoLiveView(CameraController& camera) : m_camera(camera), m_context(std::make_unique<QObject>())
{
    if (GPhotoCamera* gphoto = GPhoto(camera)) {
        try {
            // A failure leaves m_name empty, and Info then falls back to a fixed label.
            m_name = camera.Call([gphoto] { return gphoto->ConnectedModel(); });
        } catch (const std::exception&) {
        }
    }
}

GPhotoLiveView::~GPhotoLiveView() = default;

video::TVideoDeviceInfo GPhotoLiveView::Info() const
{
    return {m_name.isEmpty() ? QStringLiteral("Fotoaparát") : m_name, QStringLiteral("gphoto2"),
            QString::fromLatin1(kSourceKey), QStringLiteral("gphoto2")};
}

// Opening takes one frame, which tells the picture's size.
bool GPhotoLiveView::Open()
{
    if (m_open)
        return true;
    GPhotoCamera* gphoto = GPhoto(m_camera);
    if (!gphoto)
        return false;
    try {
        const QImage picture = m_camera.Call([gphoto] {
            if (!gphoto->IsConnected() || !gphoto->HasLivePreview())
                return QImage();
            // Runs on the camera's thread. A camera without live preview, or a failed decode,
            // leaves the picture null, and Open then fails.
            return Decode(gphoto->CapturePreview());
        });
        if (picture.isNull())
            return false;
        m_width = picture.width();
        m_height = picture.height();
    } catch (const std::exception&) {
        return false;
    }
    m_open = true;
    return true;
}

void GPhotoLiveView::Close()
{
    // A frame still on its way arrives later and is discarded by Arrived, because streaming is
    // off.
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
    m_streaming = true;
    // If a frame is already on its way, no second request is made; its arrival continues the loop.
    if (!m_waiting)
        Request(0);
    return true;
}

void GPhotoLiveView::StopStreaming()
{
    m_streaming = false;
}

void GPhotoLiveView::Request(int delayMs)
{
    // Bound to m_context, so a timer still pending when the view is destroyed never fires.
    QTimer::singleShot(delayMs, m_context.get(), [this] {
        if (!m_streaming || m_waiting)
            return;
        GPhotoCamera* gphoto = GPhoto(m_camera);
        CameraController* controller = &m_camera;
        QPointer<QObject> context(m_context.get());
        // Post returns whether the job was accepted. m_waiting stays true until Arrived clears it.
        m_waiting = m_camera.Post([this, gphoto, controller, context](TZephDLL&) {
            const std::int64_t taken = Now();
            QImage picture;
            QString failure;
            // The live picture is off (the panel switched it off for a capture): no frame now.
            const bool wanted = gphoto && gphoto->LiveViewWanted();
            try {
                if (wanted)
                    picture = Decode(gphoto->CapturePreview());
            } catch (const std::exception& e) {
                failure = QString::fromUtf8(e.what());
            }
            // The view may be gone by the time the frame arrives: its context goes with it, and the frame is dropped.
            QMetaObject::invokeMethod(controller, [this, context, picture, taken, wanted, failure] {
                if (context)
                    Arrived(picture, taken, wanted, failure);
            }, Qt::QueuedConnection);
        });
        // A capture has the camera: ask again a little later.
        if (!m_waiting)
            Request(100);
    });
}

void GPhotoLiveView::Arrived(const QImage& picture, std::int64_t taken, bool wanted, const QString& failure)
{
    m_waiting = false;
    if (!m_streaming)
        return;
    // A camera error ends streaming: the sink learns why through Lost, and no further request is
    // made.
    if (!failure.isEmpty()) {
        m_streaming = false;
        if (m_sink.Lost)
            m_sink.Lost(failure);
        return;
    }
    if (!wanted) {
        // While the live picture is off, the camera is asked again every 100 ms until a frame is
        // wanted.
        Request(100);
        return;
    }
    // A damaged frame is dropped; the camera sets the pace, so the next is asked for at once.
    if (!picture.isNull()) {
        // The size follows each delivered frame, so Modes and Format report the latest one.
        m_width = picture.width();
        m_height = picture.height();
        ++m_frames;
        if (m_sink.Frame)
            m_sink.Frame({picture, m_sequence++, taken, Now()});
    }
    Request(0);
}

} // namespace lumivo::camera
