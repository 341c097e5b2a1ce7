#pragma once

#include "camera/core/CameraCommands.h"
#include "camera/core/CaptureSequence.h"
#include "camera/core/ZephDLL.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <memory>
#include <type_traits>

namespace lumivo::camera {

class TWorkerLibrary;

// What the camera is doing, as the windows see it.
enum class TCameraState {
    NoCamera,    // no library, or no camera connected
    Connecting,
    Idle,
    Capturing,   // settings, shot and the card's answer about the picture
    Downloading, // the picture's bytes come over
    LiveView,    // connected, its live picture running
    Lost,        // a failure took the camera away; connecting again starts anew
};

// A request the camera cannot take now: it is busy with another, which is never nested.
class ECameraBusy : public lumivo::Error {
public:
    explicit ECameraBusy(TCameraState state);
    TCameraState State;
};

// A capture or download stopped by the user.
class ECaptureCancelled : public lumivo::Error {
public:
    ECaptureCancelled() : lumivo::Error(QStringLiteral("Snímání bylo přerušeno.")) {}
};

// Everything a capture needs from the panel, read on the window thread before the capture starts.
struct TCaptureRequest {
    int CameraType = 0;
    bool PicOnCard = true;
    int PicCount = 0;
    TShownSettings Shown;
    std::array<int, 5> ResolutionCodes{};
    int WBListKind = 0;
    // The objective on the camera: it gives the downloaded picture its pixel size at the picture's width.
    imaging::TObjective Objective;
};

// How a capture ended.
enum class TCaptureOutcome { Downloaded, NoPicture, Cancelled, CardFull, Lost };

// The camera library on a thread of its own. Every call into the library (libgphoto2 or the virtual camera)
// runs on that worker thread, one at a time; the windows talk to it through requests and queued signals and
// never wait for a transfer. Lives on the window thread.
class CameraController : public QObject {
    Q_OBJECT

public:
    using TLibraryFactory = std::function<std::unique_ptr<ZephLibrary>()>;

    explicit CameraController(QObject* parent = nullptr);
    ~CameraController() override;

    // Makes the library on the worker and initialises it. False (no library) when either fails.
    bool Open(const TLibraryFactory& factory);
    bool HasLibrary() const { return m_lib != nullptr; }
    // The library wrapper for the window thread: each of its calls runs on the worker while the window waits,
    // and is refused with ECameraBusy while a capture runs. For single quick calls and short sequences (a
    // setting, a count, a profile); a transfer goes through a request. Only while HasLibrary().
    TZephDLL& Lib() { return *m_lib; }

    TCameraState State() const { return m_state; }
    // Connection states are decided by whoever connects (the panel); capture states by the controller.
    void SetState(TCameraState state);
    bool Busy() const { return m_state == TCameraState::Capturing || m_state == TCameraState::Downloading; }
    bool Connected() const { return Busy() || m_state == TCameraState::Idle || m_state == TCameraState::LiveView; }

    // Runs work on the worker and returns its result; a failure there is raised here. Refused with ECameraBusy
    // while a capture runs; run directly when already on the worker.
    template <typename F> auto Call(F&& work) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        if (QThread::currentThread() == &m_thread)
            return work();
        if (Busy())
            throw ECameraBusy(m_state);
        if constexpr (std::is_void_v<R>) {
            RunOnWorker([&] { work(); });
        } else {
            std::optional<R> result;
            RunOnWorker([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    // Runs work on the worker without waiting (a live picture frame, a look for attached cameras); it hands its
    // results back itself, with a queued call to a window-thread object. False, with nothing run, while a
    // capture runs or an earlier job is still waiting.
    bool Post(std::function<void(TZephDLL&)> work);

    // Waits until the worker has run every job posted before (their answers are then queued for the window
    // thread). Refused like a call while a capture runs.
    void WaitForWorker() { Call([] {}); }

    // Takes a picture and downloads it. Refused (false, Refused emitted) unless the camera is idle or shows its
    // live picture. Reports CaptureStep, TransferProgress, then PictureDownloaded (when there is a picture) and
    // always CaptureEnded last.
    bool RequestCapture(const TCaptureRequest& request);
    // Stops the capture that runs at its next step or transfer chunk; its picture is dropped.
    void Cancel();

    // The library itself, for the worker's jobs and for tests that inspect a virtual camera after the worker
    // went quiet. Null without a library.
    ZephLibrary* Library() const { return m_library.get(); }
    // Whether the library is libgphoto2's (real cameras): only those are watched for and have live view over USB.
    bool IsGPhoto() const { return m_isGPhoto; }

signals:
    void StateChanged(lumivo::camera::TCameraState state);
    void Refused(lumivo::camera::TCameraState state);
    void CaptureStep();
    void CaptureText(const QString& text);
    // Bytes of the picture received so far, of total (0 while unknown).
    void TransferProgress(int received, int total);
    void PictureDownloaded(const lumivo::camera::TDownloadedPicture& picture);
    // picCount: the card's count as the capture left it (the extra first picture of some models counts).
    void CaptureEnded(lumivo::camera::TCaptureOutcome outcome, int picCount);

private:
    friend class TWorkerLibrary;
    void RunOnWorker(const std::function<void()>& work);
    void RunCapture(TCaptureRequest request);

    QThread m_thread;
    QObject* m_context = nullptr; // lives on the worker; queued work runs in its thread
    std::unique_ptr<ZephLibrary> m_library; // made, called and freed on the worker only
    std::unique_ptr<TZephDLL> m_lib;        // over m_library, every call carried to the worker
    bool m_isGPhoto = false;
    TCameraState m_state = TCameraState::NoCamera;
    std::atomic<bool> m_cancel = false;
    std::atomic<int> m_pending = 0; // posted jobs not yet run
    std::atomic<bool> m_closing = false;
};

} // namespace lumivo::camera

Q_DECLARE_METATYPE(lumivo::camera::TCameraState)
Q_DECLARE_METATYPE(lumivo::camera::TCaptureOutcome)
Q_DECLARE_METATYPE(lumivo::camera::TDownloadedPicture)
