/*
 * Runs the camera library on a dedicated QThread and gives the window thread three ways to reach
 * it. Blocking calls go through RunOnWorker, used by Call and by TWorkerLibrary, the ZephLibrary
 * that TZephDLL wraps. Jobs that are not waited for go through Post, and a capture goes through
 * RequestCapture, which reports back by signals. Every invokeMethod targets m_context, the
 * worker-thread object, so queued lambdas run one at a time in the worker's event loop. m_state
 * changes only on the window thread; the worker hands state changes back with queued calls to this
 * object.
 */
#include "camera/core/CameraController.h"

#include "camera/core/GPhotoCamera.h"

#include <QMetaObject>

namespace lumivo::camera {

namespace {

QString StateText(TCameraState state)
{
    switch (state) {
    case TCameraState::NoCamera: return QStringLiteral("no camera");
    case TCameraState::Connecting: return QStringLiteral("connecting");
    case TCameraState::Idle: return QStringLiteral("idle");
    case TCameraState::Capturing: return QStringLiteral("capturing");
    case TCameraState::Downloading: return QStringLiteral("downloading");
    case TCameraState::LiveView: return QStringLiteral("live view");
    case TCameraState::Lost: return QStringLiteral("lost");
    }
    return {};
}

// The capture's steps as the worker runs them: the settings the panel showed when the capture was asked for,
// progress reported by queued signals, and a stop at each step once the user cancelled.
class TWorkerSteps : public TCaptureSteps {
public:
    // The references must outlive the steps; RunCapture keeps the request and m_cancel alive for
    // the whole capture.
    TWorkerSteps(TZephDLL& lib, const TCaptureRequest& request, const std::atomic<bool>& cancel,
                 std::function<void()> step, std::function<void(const QString&)> text, std::function<void(int)> size)
        : m_lib(lib), m_request(request), m_cancel(cancel), m_step(std::move(step)), m_text(std::move(text)),
          m_size(std::move(size))
    {
    }

    void SendAllSettings() override
    {
        camera::SendAllSettings(m_lib, m_request.Shown, m_request.ResolutionCodes, m_request.WBListKind);
        // Manual focus: the focus position goes too.
        if (m_request.Shown.CameraMode == 2)
            m_lib.SetPropFocusPosition(m_request.Shown.Focus);
    }
    void StepProgress() override
    {
        // Cancellation is checked before each step, so the exception unwinds CaptureAndDownload
        // and RunCapture turns it into Cancelled.
        if (m_cancel)
            throw ECaptureCancelled();
        m_step();
    }
    void ProgressText(const QString& text) override { m_text(text); }
    void PictureSizeKnown(int size) override { m_size(size); }

private:
    TZephDLL& m_lib;
    const TCaptureRequest& m_request;
    const std::atomic<bool>& m_cancel;
    std::function<void()> m_step;
    std::function<void(const QString&)> m_text;
    std::function<void(int)> m_size;
};

} // namespace

// The camera library as the window thread sees it: every call is carried to the worker and waited for.
class TWorkerLibrary : public ZephLibrary {
public:
    explicit TWorkerLibrary(CameraController& owner) : m_owner(owner) {}

    template <typename F> auto On(F&& call) -> std::invoke_result_t<F, ZephLibrary&>
    {
        // From the worker (inside a capture or a posted job), Call runs the lambda at once,
        // skipping the busy check and a blocking hop that would wait on its own thread forever.
        // From the window thread, it blocks until the worker has run it.
        return m_owner.Call([&] { return call(*m_owner.m_library); });
    }

    std::int32_t InitControl() override { return On([&](ZephLibrary& l) { return l.InitControl(); }); }
    std::int32_t GetPropCameraCount() override { return On([&](ZephLibrary& l) { return l.GetPropCameraCount(); }); }
    std::int32_t Connect(std::int32_t cam) override { return On([&](ZephLibrary& l) { return l.Connect(cam); }); }
    std::int32_t DisConnect(std::int32_t cam) override { return On([&](ZephLibrary& l) { return l.DisConnect(cam); }); }
    std::int32_t Capture(std::int32_t cam, std::int32_t mode) override { return On([&](ZephLibrary& l) { return l.Capture(cam, mode); }); }
    std::int32_t GetPropPicCount(std::int32_t cam) override { return On([&](ZephLibrary& l) { return l.GetPropPicCount(cam); }); }
    std::int32_t GetRemainCount(std::int32_t cam) override { return On([&](ZephLibrary& l) { return l.GetRemainCount(cam); }); }
    std::int32_t SetPropCurrentPicture(std::int32_t cam, std::int32_t picture) override
    {
        return On([&](ZephLibrary& l) { return l.SetPropCurrentPicture(cam, picture); });
    }
    std::int32_t GetPropPicSize(std::int32_t cam) override { return On([&](ZephLibrary& l) { return l.GetPropPicSize(cam); }); }
    // The library's text lives until its next call: it is copied while still on the worker.
    const char* GetPropFileName(std::int32_t cam) override
    {
        m_fileName = On([&](ZephLibrary& l) {
            const char* name = l.GetPropFileName(cam);
            return name ? QByteArray(name) : QByteArray();
        });
        return m_fileName.constData();
    }
    std::int32_t GetPicture(std::int32_t cam, std::int32_t size, std::uint8_t* buffer, TTransferCallback callback,
                            void* userData) override
    {
        return On([&](ZephLibrary& l) { return l.GetPicture(cam, size, buffer, callback, userData); });
    }
    std::int32_t ErasePicture(std::int32_t cam) override { return On([&](ZephLibrary& l) { return l.ErasePicture(cam); }); }
    std::int32_t EraseLast(std::int32_t cam) override { return On([&](ZephLibrary& l) { return l.EraseLast(cam); }); }
    std::int32_t EraseAll(std::int32_t cam) override { return On([&](ZephLibrary& l) { return l.EraseAll(cam); }); }
    std::int32_t SetLcdMode(std::int32_t cam, std::int32_t mode) override { return On([&](ZephLibrary& l) { return l.SetLcdMode(cam, mode); }); }
    std::int32_t SetPropOpticalZoom(std::int32_t cam, std::int32_t position) override
    {
        return On([&](ZephLibrary& l) { return l.SetPropOpticalZoom(cam, position); });
    }
    std::int32_t GetPropOpticalZoom(std::int32_t cam) override { return On([&](ZephLibrary& l) { return l.GetPropOpticalZoom(cam); }); }
    std::int32_t SetPropFocusMode(std::int32_t cam, std::int32_t mode) override
    {
        return On([&](ZephLibrary& l) { return l.SetPropFocusMode(cam, mode); });
    }
    std::int32_t SetPropFocusPosition(std::int32_t cam, std::int32_t position) override
    {
        return On([&](ZephLibrary& l) { return l.SetPropFocusPosition(cam, position); });
    }
    std::int32_t SetPropIsoSpeed(std::int32_t cam, std::int32_t code) override { return On([&](ZephLibrary& l) { return l.SetPropIsoSpeed(cam, code); }); }
    std::int32_t SetPropMetering(std::int32_t cam, std::int32_t code) override { return On([&](ZephLibrary& l) { return l.SetPropMetering(cam, code); }); }
    std::int32_t SetPropExpoBias(std::int32_t cam, std::int32_t value) override { return On([&](ZephLibrary& l) { return l.SetPropExpoBias(cam, value); }); }
    std::int32_t SetPropWhiteBalance(std::int32_t cam, std::int32_t code) override
    {
        return On([&](ZephLibrary& l) { return l.SetPropWhiteBalance(cam, code); });
    }
    std::int32_t SetPropResolution(std::int32_t cam, std::int32_t code) override
    {
        return On([&](ZephLibrary& l) { return l.SetPropResolution(cam, code); });
    }
    std::int32_t SetPropFlash(std::int32_t cam, std::int32_t mode) override { return On([&](ZephLibrary& l) { return l.SetPropFlash(cam, mode); }); }
    std::int32_t GetPropFlash(std::int32_t cam) override { return On([&](ZephLibrary& l) { return l.GetPropFlash(cam); }); }
    std::int32_t GetExposureProp(std::int32_t cam, TExposureProp* prop) override
    {
        return On([&](ZephLibrary& l) { return l.GetExposureProp(cam, prop); });
    }
    std::int32_t SetExposureProp(std::int32_t cam, const TExposureProp* prop) override
    {
        return On([&](ZephLibrary& l) { return l.SetExposureProp(cam, prop); });
    }
    std::int32_t GetCaptureProp(std::int32_t cam, TCaptureProp* prop) override
    {
        return On([&](ZephLibrary& l) { return l.GetCaptureProp(cam, prop); });
    }
    std::int32_t SetCaptureProp(std::int32_t cam, const TCaptureProp* prop) override
    {
        return On([&](ZephLibrary& l) { return l.SetCaptureProp(cam, prop); });
    }

private:
    CameraController& m_owner;
    // Holds the last name, so the returned pointer stays valid until the next GetPropFileName on
    // this wrapper.
    QByteArray m_fileName;
};

ECameraBusy::ECameraBusy(TCameraState state)
    : lumivo::Error(QStringLiteral("The camera is busy (%1)").arg(StateText(state))), State(state)
{
}

CameraController::CameraController(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<TCameraState>();
    qRegisterMetaType<TCaptureOutcome>();
    qRegisterMetaType<TDownloadedPicture>();
    m_thread.setObjectName(QStringLiteral("camera"));
    // It is made without a parent so it can be moved to the worker; the destructor deletes it
    // there.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

CameraController::~CameraController()
{
    // A running capture then stops at its next step, rather than making the blocking hops below
    // wait for the whole transfer.
    Cancel();
    // Jobs still waiting are skipped; the one that runs ends first.
    m_closing = true;
    // A no-op blocking call works as a barrier: when it returns, every job queued before it has
    // run or been skipped.
    RunOnWorker([] {});
    // TWorkerLibrary calls into m_library, so the wrapper goes before the library.
    m_lib.reset();
    // The library goes on the thread that made every call into it, after whatever still runs there.
    RunOnWorker([this] { m_library.reset(); });
    // m_context must be deleted on the thread it lives in, before that thread stops.
    QMetaObject::invokeMethod(m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void CameraController::RunOnWorker(const std::function<void()>& work)
{
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

bool CameraController::Open(const TLibraryFactory& factory)
{
    // Opening again while a library exists succeeds without calling the factory.
    if (m_lib)
        return true;
    try {
        RunOnWorker([&] {
            m_library = factory();
            m_isGPhoto = dynamic_cast<GPhotoCamera*>(m_library.get()) != nullptr;
        });
        // A factory that returns null is a failure with nothing to clean up.
        if (!m_library)
            return false;
        // The wrapper initialises the library as it is made.
        m_lib = std::make_unique<TZephDLL>(std::make_unique<TWorkerLibrary>(*this));
    } catch (const std::exception&) {
        // Whether the factory or the wrapper threw, the wrapper goes first and the library is then
        // freed on the worker, the same order the destructor keeps.
        m_lib.reset();
        RunOnWorker([this] { m_library.reset(); });
        return false;
    }
    return true;
}

void CameraController::SetState(TCameraState state)
{
    // Repeated states emit nothing, so listeners see only real changes.
    if (state == m_state)
        return;
    m_state = state;
    emit StateChanged(state);
}

bool CameraController::Post(std::function<void(TZephDLL&)> work)
{
    // At most one posted job waits at a time: a second Post before the worker picks up the first
    // returns false, so frequent jobs such as live frames cannot pile up.
    if (!m_lib || Busy() || m_pending > 0)
        return false;
    ++m_pending;
    QMetaObject::invokeMethod(
        m_context,
        [this, work = std::move(work)] {
            // The count drops as soon as the job starts, so the next Post may queue while this one
            // runs.
            --m_pending;
            if (m_closing)
                return;
            try {
                work(*m_lib);
            } catch (const std::exception&) {
                // The job reports its own failures; nothing may leave the worker's event loop.
            }
        },
        Qt::QueuedConnection);
    return true;
}

bool CameraController::RequestCapture(const TCaptureRequest& request)
{
    // The state moves to Capturing before the job is queued, so Busy() at once refuses Call and
    // Post, and a second request is refused here.
    if (!m_lib || (m_state != TCameraState::Idle && m_state != TCameraState::LiveView)) {
        emit Refused(m_state);
        return false;
    }
    // This is reset before queuing, so a cancel left over from an earlier capture does not stop
    // this one.
    m_cancel = false;
    SetState(TCameraState::Capturing);
    // The request is copied into the lambda, so the caller's object need not outlive the queued
    // job.
    QMetaObject::invokeMethod(m_context, [this, request] { RunCapture(request); }, Qt::QueuedConnection);
    return true;
}

void CameraController::Cancel()
{
    // Busy() holds only from RequestCapture until the worker's final state change runs, so a
    // Cancel outside that window does nothing.
    if (!Busy())
        return;
    m_cancel = true;
    // libgphoto2 polls its own flag during a transfer; it is safe to set from here.
    if (m_isGPhoto && m_library)
        static_cast<GPhotoCamera&>(*m_library).RequestCancel();
}

// On the worker.
void CameraController::RunCapture(TCaptureRequest request)
{
    // A capture queued before the destructor set m_closing does nothing.
    if (m_closing)
        return;
    // Queues a call onto this object, which lives on the window thread, so SetState and the final
    // signal run there.
    const auto toWindow = [this](auto&& call) { QMetaObject::invokeMethod(this, std::forward<decltype(call)>(call), Qt::QueuedConnection); };
    // PictureSizeKnown fills total and OnProgress reads it; both run on the worker inside
    // CaptureAndDownload, while total is alive.
    int total = 0;
    m_lib->OnProgress = [this, &total](void*, int received, int) {
        // Only a library written in C++ can be left by an exception from inside its transfer; libgphoto2 stops
        // at its own flag, set by Cancel.
        if (m_cancel && !m_isGPhoto)
            throw ECaptureCancelled();
        emit TransferProgress(received, total);
    };
    TWorkerSteps steps(
        *m_lib, request, m_cancel, [this] { emit CaptureStep(); }, [this](const QString& text) { emit CaptureText(text); },
        [&, toWindow](int size) {
            total = size;
            // A size of 0 leaves the state at Capturing; only a known size switches it to
            // Downloading.
            if (size > 0)
                toWindow([this] { SetState(TCameraState::Downloading); });
        });

    TCaptureOutcome outcome = TCaptureOutcome::NoPicture;
    int picCount = request.PicCount;
    try {
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        std::optional<TDownloadedPicture> downloaded =
            CaptureAndDownload(*m_lib, request.CameraType, request.PicOnCard, picCount, stream, steps);
        // A cancel that arrives after the download finished still drops the picture.
        if (m_cancel)
            throw ECaptureCancelled();
        if (downloaded) {
            downloaded->CameraBytes = stream.data();
            // CameraType 2 keeps the picture on the card whatever PicOnCard says.
            downloaded->KeptOnCard = request.CameraType == 2 || request.PicOnCard;
            downloaded->PixelSize = request.Objective.PixelSizeAt(downloaded->Picture.width());
            outcome = TCaptureOutcome::Downloaded;
            emit PictureDownloaded(*downloaded);
        }
    } catch (const ECaptureCancelled&) {
        outcome = TCaptureOutcome::Cancelled;
    } catch (const ECardFullError&) {
        outcome = TCaptureOutcome::CardFull;
    } catch (const std::exception&) {
        // Any other failure counts as Lost, unless m_cancel is set, in which case it is taken as
        // the result of the cancel.
        outcome = m_cancel ? TCaptureOutcome::Cancelled : TCaptureOutcome::Lost;
    }
    // Cleared so that later calls on m_lib do not reach a callback that refers to the local total.
    m_lib->OnProgress = nullptr;
    // Only Lost moves away from Idle; Cancelled, CardFull and NoPicture all return to Idle, even
    // when the capture started from LiveView.
    const TCameraState after = outcome == TCaptureOutcome::Lost ? TCameraState::Lost : TCameraState::Idle;
    // The state and CaptureEnded travel in one queued call, so the new state is already set when
    // CaptureEnded is handled.
    toWindow([this, after, outcome, picCount] {
        SetState(after);
        emit CaptureEnded(outcome, picCount);
    });
}

} // namespace lumivo::camera
