#pragma once

#include "video/core/Deinterlace.h"
#include "video/core/GraphConfig.h"
#include "video/core/VideoDevice.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace lumivo::video {

// Which devices the device list holds, from LUMIVO_VIDEO or "lumivo --video":
//   "none" lists nothing; "virtual" or "virtual:PROFILE" adds the virtual grabber (profile usbtv, em28xx,
//   stk1160 or uvc; usbtv by default); a path such as "/dev/video2" lists only that node; empty (automatic)
//   lists the machine's devices and the registered sources, plus the virtual grabber while the virtual camera
//   is the camera in use.
struct TVideoChoice {
    enum TKind { vkAutomatic, vkNone, vkVirtual, vkPath };
    TKind Kind = vkAutomatic;
    QString Profile; // vkVirtual
    QString Path;    // vkPath

    // Raises lumivo::Error for an unknown virtual profile.
    static TVideoChoice Parse(const QString& text);
};

// The choice of this run: the last SetVideoOption() (from "--video"), else LUMIVO_VIDEO.
void SetVideoOption(const QString& text);
TVideoChoice DefaultVideoChoice();

// Non-V4L2 sources (a camera's USB live view) register here; the device list asks each provider for its
// sources at every refresh, in registration order, after the V4L2 devices. A provider returns nothing while
// its source is not available. Registering under an existing key replaces that provider.
using TVideoSourceProvider = std::function<std::vector<TVideoDevicePtr>()>;
void RegisterVideoSourceProvider(const QString& key, TVideoSourceProvider provider);
void UnregisterVideoSourceProvider(const QString& key);

// The devices a choice lists. cameraIsVirtual: the virtual camera is the camera in use. picture feeds the
// virtual grabber's video input (the virtual camera's analog output).
std::vector<TVideoDevicePtr> ListVideoDevices(const TVideoChoice& choice, bool cameraIsVirtual,
                                              const TPictureSource& picture);

// The video capture component: the device list, one current device, its preview (frames to the UI),
// its configuration record and the configuration dialogs it offers.
class TVideoCapture : public QObject {
    Q_OBJECT
public:
    explicit TVideoCapture(QObject* parent = nullptr);
    ~TVideoCapture() override;

    // Where the device list comes from; by default ListVideoDevices(DefaultVideoChoice(), ...).
    void SetDeviceLister(std::function<std::vector<TVideoDevicePtr>()> lister);
    void SetCameraIsVirtual(bool isVirtual) { m_cameraIsVirtual = isVirtual; }
    void SetPictureSource(TPictureSource picture) { m_picture = std::move(picture); }
    const TPictureSource& PictureSource() const { return m_picture; }

    // The device names in list order; RefreshDevices() builds the list anew (the current device is kept
    // when it is still there).
    QStringList VideoCaptureDevices() const;
    void RefreshDevices();
    const std::vector<TVideoDevicePtr>& Devices() const { return m_devices; }

    // The current device (none before one is chosen).
    QString VideoCaptureDeviceName() const;
    int VideoCaptureIndex() const { return m_current; }
    VideoDevice* Device() const;
    // Selects the device by its index in the list, opening it anew; the preview restarts when wanted.
    bool SetVideoCaptureIndex(int index);
    // Closes every device (before another program uses it).
    void ReleaseDevices();

    // Preview: frames flow to the frame callback and FrameReady while it runs.
    bool StartPreview();
    void StopPreview();
    bool IsPreviewing() const;
    bool WantPreview() const { return m_config.WantPreview; }

    // Capture modes of the current device.
    int VideoModeCount() const;
    TVideoMode VideoMode(int index) const;

    // The configuration record: read from the component, applied to it (selects the device by driver, bus
    // and name as FindStoredDevice does; sets the mode, frame interval, input and standard when recorded;
    // starts the preview when wanted).
    void ReadConfig(TGraphConfig& config) const;
    bool ApplyConfig(const TGraphConfig& config);

    // Configuration dialog kinds 0..13 this device offers (see the advanced settings dialog).
    bool DialogOffered(int kind) const;
    std::vector<int> OfferedDialogs() const;

    // Frame delivery. The callback gets each frame on the UI thread; FrameReady is emitted as well.
    void SetFrameCallback(std::function<void(const TVideoFrame&)> callback) { m_frameCallback = std::move(callback); }
    QString LastError() const { return m_lastError; }

    // Why the live picture shows nothing, for the message in the live area: vfNone while frames arrive or
    // before a start. Set when a start fails, when the device is lost (streaming or not: an open device is
    // asked now and then whether it is still there) and when every frame arrives short; cleared by a
    // good frame and by a change of device. FailureText is the sentence to show.
    TVideoFailure Failure() const { return m_failure; }
    QString FailureText() const;
    // Asks the device now what the periodic check asks (tests and a "refresh" call it directly).
    void CheckDevice();

    // How the live picture shows interlaced analog frames (a frame's Delivered keeps the device's picture).
    TDeinterlace Deinterlacing() const { return TDeinterlace(m_config.VCapDeinterlace); }
    void SetDeinterlacing(TDeinterlace mode) { m_config.VCapDeinterlace = int(mode); }
    // Tells listeners that something on the device changed (a dialog set a format, input or standard).
    void NotifyDeviceChanged() { emit DeviceChanged(); }

signals:
    void FrameReady(const lumivo::video::TVideoFrame& frame);
    // The current device disappeared or failed for good; the preview has stopped. Emitted once per loss.
    void DeviceLost(const QString& message);
    // The current device, its format, input or standard changed (the picture's size may differ).
    void DeviceChanged();
    // Failure() changed.
    void FailureChanged();

private:
    void Deliver(const TVideoFrame& frame);
    void OnLost(const QString& message);
    void SetFailure(TVideoFailure failure);

    std::function<std::vector<TVideoDevicePtr>()> m_lister;
    std::vector<TVideoDevicePtr> m_devices;
    int m_current = -1;
    bool m_cameraIsVirtual = false;
    TPictureSource m_picture;
    TGraphConfig m_config;
    std::function<void(const TVideoFrame&)> m_frameCallback;
    QString m_lastError;
    TVideoFailure m_failure = vfNone;
    QTimer m_watch;
};

} // namespace lumivo::video
