#pragma once

#include "camera/core/VirtualScene.h"
#include "camera/core/ZephLibrary.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>
#include <vector>

namespace lumivo::camera {

// Faults, card and latency of a virtual camera, from LUMIVO_VIRTUAL_CAMERA ("cameras=0", "unplug_after=N",
// "card_full", "slow_transfer", "card_mb=N", "init_fails", "call_ms=N", "capture_ms=N", "transfer_mbps=X";
// separated by commas or spaces). The latency options make it as slow as a real camera on USB: every call
// waits call_ms, a capture capture_ms more, and a transfer runs at transfer_mbps megabytes (10^6 bytes) a second.
struct TVirtualCameraConfig {
    int Cameras = 1;
    int UnplugAfter = -1;         // calls that still succeed; -1 = never unplug
    bool CardFull = false;
    bool SlowTransfer = false;
    bool InitFails = false;       // the library cannot initialise (no camera component)
    qint64 CardCapacity = 64ll * 1024 * 1024;
    int CallDelayMs = 0;          // added to every call
    int CaptureMs = 0;            // added to every Capture
    double TransferMBps = 0;      // 0 = as fast as memory

    static TVirtualCameraConfig FromString(const QString& text);
    static TVirtualCameraConfig FromEnvironment();
};

// One call received, with its arguments in order (records as their integers, pointers left out).
struct TVirtualCall {
    QString Name;
    QList<int> Args;
    QString text() const; // "SetPropFocusMode(0, 3)"
};

// A camera that behaves like the chosen Velura model: a memory card with files numbered like the
// real ones, pictures of a synthetic specimen that follow zoom, focus, white balance, sensitivity,
// exposure and flash, EXIF in every file, a small live picture, and a record of every call.
class VirtualCamera : public ZephLibrary {
public:
    // model gives the camera type (0..7) the camera behaves like; read at every capture.
    explicit VirtualCamera(TVirtualCameraConfig config = {}, std::function<int()> model = {});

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

    // The live picture of the video output: the scene while the live picture is on (SetLcdMode 2),
    // black otherwise. Format_BGR888.
    QImage LivePicture(int width = 320, int height = 240) const;
    // The analog video output as a capture device sees it: the live picture, or a null image while the
    // output carries no signal (not connected, live picture off, unplugged).
    QImage VideoOutput(int width, int height) const;

    // Call record. The camera may be driven from a worker thread while a test reads it: these take a copy
    // under a lock.
    std::vector<TVirtualCall> Calls() const;
    QStringList CallTexts() const;
    QStringList CallNames() const;
    void ClearCalls();

    // Fault control.
    void SetCameraCount(int cameras) { m_config.Cameras = cameras; }
    void UnplugAfter(int calls) { m_config.UnplugAfter = calls; }
    void Unplug() { m_config.UnplugAfter = 0; }
    void Replug() { m_config.UnplugAfter = -1; }
    void SetCardFull(bool full) { m_config.CardFull = full; }
    void SetSlowTransfer(bool slow) { m_config.SlowTransfer = slow; }
    void SetInitFails(bool fails) { m_config.InitFails = fails; }
    void SetCardCapacity(qint64 bytes) { m_config.CardCapacity = bytes; }
    // Latency, set while no call runs.
    void SetCaptureTime(int ms) { m_config.CaptureMs = ms; }
    void SetTransferSpeed(double megabytesPerSecond) { m_config.TransferMBps = megabytesPerSecond; }
    // Calls of this function fail until cleared.
    void FailCall(const QString& name) { m_failing << name; }
    void ClearFailures() { m_failing.clear(); }
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // State, for tests and for the live video.
    struct TFile {
        QByteArray Name;
        QByteArray Bytes;
        int Number = 0; // the file number in the name
    };
    const std::vector<TFile>& Card() const { return m_card; }
    bool IsConnected() const { return m_connected; }
    int LcdMode() const { return m_lcdMode; }
    int Zoom() const { return m_zoom; }
    int FocusMode() const { return m_focusMode; }
    int FocusPosition() const { return m_focusPosition; }
    int Resolution() const { return m_resolution; }
    int CurrentPicture() const { return m_current; }
    TExposureProp Exposure() const { return m_exposure; }

    // Pixel size and JPEG quality (0 for TIFF) of a quality code on a camera type.
    struct TQualityInfo {
        int Width;
        int Height;
        int JpegQuality; // 0 = uncompressed TIFF
    };
    static TQualityInfo QualityOf(int cameraType, int code);

private:
    void Enter(const char* name, QList<int> args, bool needsConnection = true);
    void Record(const char* name, QList<int> args);
    // Waits the configured call delay, or for a capture the capture time on top of it.
    void Wait(bool capture) const;
    int Model() const;
    qint64 UsedBytes() const;
    qint64 NominalSize(int code) const;
    std::vector<TFile>& Visible();
    const std::vector<TFile>& Visible() const;
    const TFile* Selected() const;
    TSceneParams SceneFor(bool flashFires, std::uint32_t seed) const;
    bool FlashFires() const;
    double ExposureGain() const;

    TVirtualCameraConfig m_config;
    std::function<int()> m_model;
    std::function<QDateTime()> m_clock;
    QStringList m_failing;
    mutable std::mutex m_callsLock;
    std::vector<TVirtualCall> m_calls;

    bool m_initialised = false;
    bool m_connected = false;
    std::vector<TFile> m_card;
    std::vector<TFile> m_ram;    // the picture of a capture not kept on the card
    int m_nextNumber = 1;
    int m_current = 0;
    QByteArray m_fileName;

    int m_lcdMode = 1;
    int m_zoom = -1;             // -1 = at the model's widest
    int m_focusMode = 2;
    int m_focusPosition = 121;
    int m_iso = 0;
    int m_metering = 5;
    int m_expoBias = 0;
    int m_whiteBalance = 0;
    int m_resolution = -1;       // -1 = the model's SHQ
    int m_flash = 0;
    TExposureProp m_exposure{2, 56, 10, 16667, 0};
    TCaptureProp m_capture{1, {0, 0, 0, 0, 0, 0, 0}};
    bool m_showingMemory = false; // the camera shows its memory picture, not the card
    std::uint32_t m_frame = 0;
};

} // namespace lumivo::camera
