#pragma once

#include "camera/core/GPhotoCamera.h"
#include "video/core/VideoDevice.h"

#include <QByteArray>
#include <QTimer>
#include <memory>

namespace lumivo::camera {

// A camera's live view over USB as a video source of the live picture: frames (JPEG) pulled from the camera
// at its own pace, one at a time on the UI thread, decoded once. No inputs, standards or picture controls.
// Frames are not pulled while the panel has the live picture off (before a capture).
class GPhotoLiveView : public video::VideoDevice {
public:
    explicit GPhotoLiveView(GPhotoCamera& camera);
    ~GPhotoLiveView() override;

    video::TVideoDeviceInfo Info() const override;
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    std::vector<video::TVideoMode> Modes() override;
    std::optional<video::TCaptureFormat> Format() override;
    bool StartStreaming(video::TFrameSink sink) override;
    void StopStreaming() override;
    bool IsStreaming() const override { return m_timer.isActive(); }
    std::uint64_t FramesDelivered() const override { return m_frames; }

    // The source key under which the panel lists a connected camera's live view.
    static constexpr const char* kSourceKey = "gphoto2-live-view";

private:
    void Pull();
    bool Decode(const QByteArray& jpeg, QImage& picture);

    GPhotoCamera& m_camera;
    QString m_name;
    bool m_open = false;
    int m_width = 0;
    int m_height = 0;
    QTimer m_timer;
    video::TFrameSink m_sink;
    std::uint32_t m_sequence = 0;
    std::uint64_t m_frames = 0;
};

} // namespace lumivo::camera
