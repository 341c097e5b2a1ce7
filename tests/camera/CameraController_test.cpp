/*
 * Tests CameraController, which runs every camera library call on a worker thread while the window
 * thread asks for captures or single calls and gets results back as Qt signals. WatchedCamera
 * wraps VirtualCamera to record which thread made each call and to unplug itself in the middle of
 * a transfer. Rig opens a controller over one such camera, collects each signal into a vector,
 * connects, and leaves the controller Idle with a clean call log. Each test then starts a capture
 * and spins the event loop in WaitForEnd until CaptureEnded arrives, because the worker's signals
 * are delivered only while events are processed.
 */
#include "camera/core/CameraController.h"
#include "camera/core/VirtualCamera.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

namespace lumivo::camera {
namespace {

// This code goes to SetPropResolution in Rig and heads Request's code list; it equals the first
// resolution code of type 0 in the model table.
constexpr int kSHQ = 14; // K-120

// A virtual camera that notes the thread of every call, and can unplug itself in the middle of a transfer.
class WatchedCamera : public VirtualCamera {
public:
    using VirtualCamera::VirtualCamera;

    // Returns a copy taken under the lock, because the worker may still be inserting threads while
    // the test reads.
    std::set<QThread*> Threads() const
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_threads;
    }
    // A test sets this before starting a capture; Chunk reads it on the worker during the
    // transfer.
    bool UnplugMidTransfer = false;

    std::int32_t InitControl() override { Note(); return VirtualCamera::InitControl(); }
    std::int32_t Connect(std::int32_t cam) override { Note(); return VirtualCamera::Connect(cam); }
    std::int32_t Capture(std::int32_t cam, std::int32_t mode) override { Note(); return VirtualCamera::Capture(cam, mode); }
    std::int32_t GetRemainCount(std::int32_t cam) override { Note(); return VirtualCamera::GetRemainCount(cam); }
    std::int32_t SetPropResolution(std::int32_t cam, std::int32_t code) override
    {
        Note();
        return VirtualCamera::SetPropResolution(cam, code);
    }
    // The controller's callback and user data are stored, and Chunk is put in their place, so the
    // camera can act between chunks and still forward progress to the controller.
    std::int32_t GetPicture(std::int32_t cam, std::int32_t size, std::uint8_t* buffer, TTransferCallback callback,
                            void* userData) override
    {
        Note();
        m_callback = callback;
        m_userData = userData;
        return VirtualCamera::GetPicture(cam, size, buffer, &Chunk, this);
    }

private:
    // Runs once per transferred chunk. The unplug happens before forwarding, so the controller
    // still receives this chunk's progress. When no callback was stored, it returns 0.
    static std::int32_t Chunk(std::int32_t cam, const TTransferProgress* progress, void* self)
    {
        auto* camera = static_cast<WatchedCamera*>(self);
        if (camera->UnplugMidTransfer)
            camera->Unplug(); // the transfer fails after this chunk
        return camera->m_callback ? camera->m_callback(cam, progress, camera->m_userData) : 0;
    }
    void Note()
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_threads.insert(QThread::currentThread());
    }

    // Mutable so that the const Threads can lock it.
    mutable std::mutex m_lock;
    std::set<QThread*> m_threads;
    TTransferCallback m_callback = nullptr;
    void* m_userData = nullptr;
};

// Filled by the CaptureEnded handler. Done is the flag WaitForEnd polls.
struct Ended {
    bool Done = false;
    TCaptureOutcome Outcome = TCaptureOutcome::NoPicture;
};

// A connected controller over a watched virtual camera, and what its signals brought.
struct Rig {
    // Non-owning. Open's factory stores the raw pointer here and then hands ownership of the
    // camera to the controller, which lets tests reach the concrete WatchedCamera later.
    WatchedCamera* camera = nullptr;
    CameraController controller;
    std::vector<TCameraState> states;
    std::vector<TCameraState> refused;
    std::vector<TDownloadedPicture> pictures;
    std::vector<int> received;
    Ended ended;

    explicit Rig(const QString& options = QString())
    {
        const bool opened = controller.Open([this, options] {
            // The type callback returns 0, so the camera reports type 0, the type Request asks
            // for.
            auto owned = std::make_unique<WatchedCamera>(TVirtualCameraConfig::FromString(options), [] { return 0; });
            camera = owned.get();
            return owned;
        });
        EXPECT_TRUE(opened);
        // Every handler uses the controller as its context object. Signals emitted on the worker
        // are therefore queued and run on the thread that created the Rig, and only while that
        // thread processes events.
        QObject::connect(&controller, &CameraController::StateChanged, &controller, [this](TCameraState s) { states.push_back(s); });
        QObject::connect(&controller, &CameraController::Refused, &controller, [this](TCameraState s) { refused.push_back(s); });
        QObject::connect(&controller, &CameraController::PictureDownloaded, &controller,
                         [this](const TDownloadedPicture& p) { pictures.push_back(p); });
        QObject::connect(&controller, &CameraController::TransferProgress, &controller, [this](int r, int) { received.push_back(r); });
        QObject::connect(&controller, &CameraController::CaptureEnded, &controller, [this](TCaptureOutcome o, int) {
            ended.Done = true;
            ended.Outcome = o;
        });
        // The setup calls go through Lib() like any other call. Only after the state is Idle are
        // the call log and the recorded states cleared, so each test sees only its own traffic.
        controller.Lib().Connect();
        controller.Lib().SetPropResolution(kSHQ);
        controller.SetState(TCameraState::Idle);
        camera->ClearCalls();
        states.clear();
    }

    // Asks for one picture from type 0, kept on the card, offering type 0's five resolution codes
    // with kSHQ first.
    static TCaptureRequest Request()
    {
        TCaptureRequest request;
        request.CameraType = 0;
        request.PicOnCard = true;
        request.PicCount = 1;
        request.ResolutionCodes = {kSHQ, 13, 9, 5, 38};
        return request;
    }

    // Pumps events in waits of up to 10 ms until CaptureEnded arrives or the limit passes; 20000
    // ms bounds a capture that never ends. Returns whether the capture ended.
    bool WaitForEnd(int ms = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!ended.Done && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        return ended.Done;
    }
};

TEST(CameraController, EveryLibraryCallRunsOnTheWorkerAndACaptureHandsOverOnePicture)
{
    Rig rig;
    ASSERT_TRUE(rig.controller.RequestCapture(Rig::Request()));
    EXPECT_EQ(rig.controller.State(), TCameraState::Capturing) << "the request returns before the camera is done";
    ASSERT_TRUE(rig.WaitForEnd());
    EXPECT_EQ(rig.ended.Outcome, TCaptureOutcome::Downloaded);

    const std::set<QThread*> threads = rig.camera->Threads();
    // Exactly one thread covers every call, including the InitControl and Connect from Rig's
    // setup, and that thread is not the test's own.
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), QThread::currentThread());

    ASSERT_EQ(rig.pictures.size(), 1u);
    const TDownloadedPicture& p = rig.pictures.front();
    ASSERT_FALSE(rig.camera->Card().empty());
    EXPECT_EQ(p.CameraBytes, rig.camera->Card().back().Bytes) << "the camera's exact file";
    // The saved name keeps the card file's base name and takes .jpg, whatever extension the card
    // used.
    EXPECT_EQ(p.FileName, ReplaceExtension(QString::fromLatin1(rig.camera->Card().back().Name), QStringLiteral(".jpg")));
    EXPECT_TRUE(p.KeptOnCard);
    EXPECT_EQ(p.Picture.format(), QImage::Format_BGR888);
    EXPECT_FALSE(rig.received.empty());
    // The setup's state changes were cleared, so only the capture's three transitions remain.
    EXPECT_EQ(rig.states, (std::vector<TCameraState>{TCameraState::Capturing, TCameraState::Downloading, TCameraState::Idle}));
}

// While a capture runs nothing reaches the camera from the window thread: a second capture is refused with the
// state, and a single call fails as busy, neither of them making a camera call. The window thread's timer keeps
// ticking meanwhile.
TEST(CameraController, RequestsDuringACaptureAreRefusedWithoutACameraCallAndTheWindowThreadRunsOn)
{
    // capture_ms stretches the virtual capture to 300 ms, so the requests below arrive while it is
    // still running.
    Rig rig(QStringLiteral("capture_ms=300"));
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    ASSERT_TRUE(rig.controller.RequestCapture(Rig::Request()));
    // The second request is refused at once, and the Refused signal carries the current state.
    EXPECT_FALSE(rig.controller.RequestCapture(Rig::Request()));
    EXPECT_EQ(rig.refused, std::vector<TCameraState>{TCameraState::Capturing});
    // Both the direct call and Post fail on the window thread. The call counts below show that
    // neither one reached the camera.
    EXPECT_THROW(rig.controller.Lib().GetRemainCount(), ECameraBusy);
    EXPECT_FALSE(rig.controller.Post([](TZephDLL& lib) { lib.GetRemainCount(); }));
    ASSERT_TRUE(rig.WaitForEnd());
    EXPECT_EQ(rig.camera->CallNames().count(QStringLiteral("Capture")), 1);
    EXPECT_EQ(rig.camera->CallNames().count(QStringLiteral("GetRemainCount")), 0);
    // At 5 ms a 300 ms capture leaves room for about 60 ticks. Requiring 20 shows that the window
    // loop kept turning while WaitForEnd pumped it.
    EXPECT_GE(ticks, 20) << "a 300 ms capture left the window thread's 5 ms timer " << ticks << " ticks";

    // Idle again: the same call goes through.
    EXPECT_NO_THROW(rig.controller.Lib().GetRemainCount());
}

TEST(CameraController, ACancelledOrFailedDownloadHandsOverNothing)
{
    struct Case {
        const char* name;
        bool unplug;
        TCaptureOutcome outcome;
        TCameraState state;
    };
    // A cancel goes back to Idle and leaves the camera usable. An unplug ends as Lost in both the
    // outcome and the state.
    for (const Case& c : {Case{"cancel", false, TCaptureOutcome::Cancelled, TCameraState::Idle},
                          Case{"unplug", true, TCaptureOutcome::Lost, TCameraState::Lost}}) {
        SCOPED_TRACE(c.name);
        // transfer_mbps slows the download, so TransferProgress fires while the transfer is still
        // running.
        Rig rig(QStringLiteral("transfer_mbps=0.3"));
        rig.camera->UnplugMidTransfer = c.unplug;
        // Cancel is called from the progress handler on the window thread; in the unplug case this
        // handler does nothing.
        QObject::connect(&rig.controller, &CameraController::TransferProgress, &rig.controller, [&] {
            if (!c.unplug)
                rig.controller.Cancel();
        });
        ASSERT_TRUE(rig.controller.RequestCapture(Rig::Request()));
        ASSERT_TRUE(rig.WaitForEnd());
        EXPECT_EQ(rig.ended.Outcome, c.outcome);
        EXPECT_TRUE(rig.pictures.empty());
        EXPECT_EQ(rig.controller.State(), c.state);
    }
}

TEST(CameraController, ALibraryThatCannotBeMadeOrInitialisedLeavesNone)
{
    CameraController failing;
    // init_fails makes InitControl fail inside Open. The controller then keeps no library and
    // refuses captures.
    EXPECT_FALSE(failing.Open([] { return std::make_unique<VirtualCamera>(TVirtualCameraConfig::FromString("init_fails")); }));
    EXPECT_FALSE(failing.HasLibrary());
    EXPECT_EQ(failing.Library(), nullptr);
    EXPECT_FALSE(failing.RequestCapture(Rig::Request()));
}

} // namespace
} // namespace lumivo::camera
