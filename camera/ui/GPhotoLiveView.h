#pragma once

#include "camera/core/CameraController.h"
#include "video/core/VideoDevice.h"

#include <QByteArray>
#include <QObject>
#include <memory>

namespace lumivo::camera {

// A camera's live view over USB as a video source of the live picture: frames (JPEG) pulled from the camera
// at its own pace, one at a time, each read and decoded on the camera's thread; the window thread only gets the
// finished picture. No inputs, standards or picture controls. Frames are not pulled while a capture has the
// camera, nor while the panel has the live picture off.
class GPhotoLiveView : public video::VideoDevice {
public:
    explicit GPhotoLiveView(CameraController& camera);
    ~GPhotoLiveView() override;

    // Whether the controller's camera is a connected libgphoto2 camera with live view.
    static bool Offered(CameraController& camera);

    video::TVideoDeviceInfo Info() const override;
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    std::vector<video::TVideoMode> Modes() override;
    std::optional<video::TCaptureFormat> Format() override;
    bool StartStreaming(video::TFrameSink sink) override;
    void StopStreaming() override;
    bool IsStreaming() const override { return m_streaming; }
    std::uint64_t FramesDelivered() const override { return m_frames; }

    // The source key under which the panel lists a connected camera's live view.
    static constexpr const char* kSourceKey = "gphoto2-live-view";

private:
    // Asks the camera's thread for the next frame, or asks again a little later while the camera is busy.
    void Request(int delayMs);
    void Arrived(const QImage& picture, std::int64_t taken, bool wanted, const QString& failure);

    CameraController& m_camera;
    QString m_name;
    bool m_open = false;
    bool m_streaming = false;
    bool m_waiting = false; // a frame is on its way
    int m_width = 0;
    int m_height = 0;
    // Receives the frames on the window thread; its going cancels frames still on their way.
    std::unique_ptr<QObject> m_context;
    video::TFrameSink m_sink;
    std::uint32_t m_sequence = 0;
    std::uint64_t m_frames = 0;
};

} // namespace lumivo::camera
