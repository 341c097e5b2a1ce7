#pragma once

#include "camera/core/GPhotoCalls.h"
#include "camera/core/ZephLibrary.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace lumivo::camera {

// A failed libgphoto2 call: its result code, and a text with libgphoto2's own words.
class EGPhotoError : public EZephError {
public:
    EGPhotoError(const QString& text, int code) : EZephError(text), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

// A camera that could not be opened for a reason the user can mend (claimed by another program, no
// permission, switched off); the text is the Czech message for the user.
class ECameraAccessError : public EZephError {
public:
    using EZephError::EZephError;
};

// A capture the camera refused because its card ran full: no picture was taken and the camera is still there.
class ECardFullError : public EGPhotoError {
public:
    using EGPhotoError::EGPhotoError;
};

// Which camera to open when autodetection is not wanted: a port ("usb:001,005", "disk:/some/folder") and/or
// a model name as libgphoto2 lists it. Empty fields are detected.
struct TGPhotoTarget {
    QString Port;
    QString Model;
};

// One camera found: the model name and the port.
struct TDetectedCamera {
    QString Model;
    QString Port;
};

// The camera library on libgphoto2: one Camera and one GPContext, every call on the calling thread.
// Pictures are the JPEG and TIFF files on the camera, walked folder by folder in name order, with the
// pictures captured in this connection last in the order they were taken (the newest is the last). The RAW
// file of a RAW+JPEG pair stays on the card. Settings go by widget name with fallbacks, choices by label or
// value; a setting the camera lacks or holds read-only is skipped and logged.
class GPhotoCamera : public ZephLibrary {
public:
    // model gives the program's camera type (0..7), which decides the quality codes and the white-balance list.
    explicit GPhotoCamera(TGPhotoCalls calls = SystemGPhotoCalls(), TGPhotoTarget target = {},
                          std::function<int()> model = {});
    ~GPhotoCamera() override;
    GPhotoCamera(const GPhotoCamera&) = delete;
    GPhotoCamera& operator=(const GPhotoCamera&) = delete;

    std::int32_t InitControl() override;
    std::int32_t GetPropCameraCount() override;
    std::int32_t Connect(std::int32_t cam) override;
    std::int32_t DisConnect(std::int32_t cam) override;
    std::int32_t Capture(std::int32_t cam, std::int32_t mode) override;
    std::int32_t GetPropPicCount(std::int32_t cam) override;
    std::int32_t GetRemainCount(std::int32_t cam) override;
    std::int32_t SetPropCurrentPicture(std::int32_t cam, std::int32_t picture) override;
    std::int32_t GetPropPicSize(std::int32_t cam) override;
    const char* GetPropFileName(std::int32_t cam) override;
    std::int32_t GetPicture(std::int32_t cam, std::int32_t size, std::uint8_t* buffer, TTransferCallback callback,
                            void* userData) override;
    std::int32_t ErasePicture(std::int32_t cam) override;
    std::int32_t EraseLast(std::int32_t cam) override;
    std::int32_t EraseAll(std::int32_t cam) override;
    std::int32_t SetLcdMode(std::int32_t cam, std::int32_t mode) override;
    std::int32_t SetPropOpticalZoom(std::int32_t cam, std::int32_t position) override;
    std::int32_t GetPropOpticalZoom(std::int32_t cam) override;
    std::int32_t SetPropFocusMode(std::int32_t cam, std::int32_t mode) override;
    std::int32_t SetPropFocusPosition(std::int32_t cam, std::int32_t position) override;
    std::int32_t SetPropIsoSpeed(std::int32_t cam, std::int32_t code) override;
    std::int32_t SetPropMetering(std::int32_t cam, std::int32_t code) override;
    std::int32_t SetPropExpoBias(std::int32_t cam, std::int32_t value) override;
    std::int32_t SetPropWhiteBalance(std::int32_t cam, std::int32_t code) override;
    std::int32_t SetPropResolution(std::int32_t cam, std::int32_t code) override;
    std::int32_t SetPropFlash(std::int32_t cam, std::int32_t mode) override;
    std::int32_t GetPropFlash(std::int32_t cam) override;
    std::int32_t GetExposureProp(std::int32_t cam, TExposureProp* prop) override;
    std::int32_t SetExposureProp(std::int32_t cam, const TExposureProp* prop) override;
    std::int32_t GetCaptureProp(std::int32_t cam, TCaptureProp* prop) override;
    std::int32_t SetCaptureProp(std::int32_t cam, const TCaptureProp* prop) override;

    // The cameras found (after InitControl): the target when both port and model are given, else
    // autodetection narrowed to the target's port or model; the generic "usb:" and "disk:" entries are left out
    // of plain autodetection.
    std::vector<TDetectedCamera> Detect();
    // The cameras attached now, for a poll while none is connected: the port drivers are asked afresh (a camera
    // plugged in since shows up there, on a new port) and detection reuses the camera drivers already loaded, a
    // few milliseconds instead of the whole reload of Detect. The target itself when it has port and model.
    std::vector<TDetectedCamera> AttachedCameras();

    // Ends the transfer that runs; the transfer then fails.
    void RequestCancel() { m_cancel = true; }

    // Live view over USB: whether the connected camera offers it, and one frame (usually JPEG bytes).
    bool HasLivePreview() const;
    QByteArray CapturePreview();
    // False between SetLcdMode(1) and SetLcdMode(2): the live picture is off, for instance during a capture.
    bool LiveViewWanted() const { return m_liveViewWanted; }
    bool IsConnected() const { return m_camera != nullptr; }
    // The current value of a camera setting by widget name, as the camera shows it; none when it has no such.
    std::optional<QString> Setting(const char* name);
    QString ConnectedModel() const { return m_connectedModel; }

private:
    struct TPath {
        QByteArray Folder;
        QByteArray Name;
        bool operator==(const TPath&) const = default;
    };
    struct TWidgetDeleter {
        void operator()(CameraWidget* widget) const;
    };
    struct TWidget {
        std::unique_ptr<CameraWidget, TWidgetDeleter> Root; // what is freed
        CameraWidget* Widget = nullptr;                     // the setting itself, within Root
        QByteArray Name;
        bool Single = false;                                // got by the single-setting call
    };

    int Check(int result, const char* what);
    void RequireInit() const;
    QString Identify(const QString& port);
    std::vector<TDetectedCamera> Matching(CameraList* list) const;
    void RequireCamera() const;
    int Model() const;

    void Walk();
    void WalkFolder(const QByteArray& folder, int depth, std::vector<TPath>& pictures, int& folders);
    std::vector<TPath>& Pictures();
    bool RamMode() const;
    const TPath& Current() const;
    void RecordCapture(const TPath& path);
    void DeleteWithTwin(const TPath& path);
    std::int64_t FileSize(const TPath& path);

    std::unique_ptr<TWidget> FindWidget(std::initializer_list<const char*> names);
    void StoreWidget(TWidget& widget);
    static QStringList Choices(CameraWidget* widget);
    static QString TextValue(CameraWidget* widget);
    // Chooses one choice of the first widget that exists and sets it; false when skipped.
    bool SetChoice(const char* what, std::initializer_list<const char*> names, const std::function<int(const QStringList&)>& choose);
    std::optional<QString> ReadLabel(std::initializer_list<const char*> names);

    static void ErrorFunc(GPContext*, const char* text, void* data);
    static unsigned int ProgressStart(GPContext*, float target, const char* text, void* data);
    static void ProgressUpdate(GPContext*, unsigned int id, float current, void* data);
    static void ProgressStop(GPContext*, unsigned int id, void* data);
    static GPContextFeedback CancelFunc(GPContext*, void* data);

    TGPhotoCalls m_calls;
    TGPhotoTarget m_target;
    std::function<int()> m_model;

    GPContext* m_context = nullptr;
    CameraAbilitiesList* m_abilities = nullptr;
    GPPortInfoList* m_ports = nullptr;
    Camera* m_camera = nullptr;
    CameraAbilities m_cameraAbilities{};
    QString m_connectedModel;
    QString m_contextError;

    std::vector<TPath> m_walked;      // the card's pictures
    std::vector<TPath> m_ramPictures; // the picture of a capture that does not stay on the card
    std::vector<TPath> m_captured;    // pictures captured in this connection, oldest first
    bool m_walkedOnce = false;
    int m_current = 0;
    std::int64_t m_currentSize = -1;
    QByteArray m_fileName;
    std::int64_t m_lastPictureSize = 0;

    TExposureProp m_exposure{2, 56, 10, 8000, 0};
    TCaptureProp m_capture{1, {0, 0, 0, 0, 0, 0, 0}};
    bool m_emulatedRam = false; // the camera has no capture target: the picture is erased after its download
    int m_flash = 0;
    int m_zoom = 0;
    bool m_liveViewWanted = false;

    // The transfer that runs.
    std::atomic<bool> m_cancel = false;
    bool m_transferring = false;
    std::int32_t m_transferSize = 0;
    float m_progressTarget = 0;
    TTransferCallback m_callback = nullptr;
    void* m_userData = nullptr;
};

} // namespace lumivo::camera
