// The camera panel over the libgphoto2 camera library: a scripted camera for the failures, libgphoto2's
// virtual PTP camera for a whole session.
#include "camera/core/CaptureSequence.h"
#include "camera/core/GPhotoCamera.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"
#include "platform/core/ProgramMessage.h"
#include "tests/camera/GPhotoFake.h"
#include "camera/ui/uLiveView.h"
#include "tests/camera/PanelRig.h"
#include "tests/camera/VirtualPtp.h"
#include "tests/support/TempHome.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include "video/core/VideoCapture.h"
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace lumivo::camera {
namespace {

// One panel under test over a camera made by the given factory, with a temporary home, a recording
// presenter installed for the rig's life, and global options that the constructor creates and the
// destructor deletes.
struct GPhotoPanel {
    lumivo::test::TTempHome home;
    TRecordingPresenter messages;
    // Installs messages as the presenter while this rig exists, so the panel's messages and
    // questions land in it.
    TScopedPresenter scope{&messages};
    // Set when the panel runs its factory; the panel owns the camera, so the pointer holds only
    // while the panel keeps it.
    GPhotoCamera* camera = nullptr;
    std::unique_ptr<TfrmVeluraControl> panel;
    // Counts pictures handed to OnPictureCaptured; stream keeps the bytes of the last one.
    int delivered = 0;
    QByteArray stream;

    explicit GPhotoPanel(std::function<std::unique_ptr<GPhotoCamera>()> make)
    {
        // The global options are created and set before the panel is built.
        config::Options = new config::TOptions();
        config::Options->CameraType = 0;
        config::Options->Profile = 1;
        config::Options->PicOnCard = true;
        // The lambda keeps a raw pointer to the camera before ownership passes to the panel.
        panel = std::make_unique<TfrmVeluraControl>(QStringList{}, [this, make]() -> std::unique_ptr<ZephLibrary> {
            std::unique_ptr<GPhotoCamera> owned = make();
            camera = owned.get();
            return owned;
        });
        panel->OnPictureCaptured = [this](const TDownloadedPicture& picture) {
            ++delivered;
            stream = picture.CameraBytes;
            // Returning true accepts each picture delivered.
            return true;
        };
    }
    ~GPhotoPanel()
    {
        // The panel is destroyed before the global options are deleted and cleared.
        panel.reset();
        delete config::Options;
        config::Options = nullptr;
    }
    void Capture()
    {
        // WaitForCamera follows on the panel before the test reads delivered and stream.
        panel->CapturePicture();
        WaitForCamera(*panel);
    }
    // One look of the rescan, on the camera's thread, and its answer.
    void Rescan()
    {
        Fire(Find<QTimer>(*panel, "tmRescan"));
        panel->Controller().WaitForWorker();
        QCoreApplication::processEvents();
    }
    QStringList Texts() const
    {
        // Only the text of each recorded message; questions are kept apart in messages.Questions.
        QStringList texts;
        for (const auto& m : messages.Messages)
            texts << m.Text;
        return texts;
    }
};

QByteArray Jpeg()
{
    // A flat 64 by 48 picture, whose size the live-view test reads back from the device's format.
    QImage image(64, 48, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// A camera on the card with room for pictures.
void Ready(test::TScriptedCamera& fake)
{
    // One storage reporting 50 free images, and one queued capture into /DCIM.
    fake.Storages.resize(1);
    fake.Storages[0].fields = GP_STORAGEINFO_FREESPACEIMAGES;
    fake.Storages[0].freeimages = 50;
    fake.Captures.push_back({"/DCIM", "IMG_0001.JPG", Jpeg()});
}

TEST(GPhotoPanel, ACameraThatCannotBeOpenedSaysWhyAndOffersToTryAgain)
{
    // Each case sets the open failure and the port's accessibility, with a fragment the question
    // must contain.
    const struct {
        const char* name;
        int initResult;
        bool accessible;
        const char* says;
    } cases[] = {
        {"claimed by the file manager", GP_ERROR_IO_USB_CLAIM, true, "Could not claim the USB device"},
        {"no permission", GP_ERROR_IO, false, "nemáte oprávnění"},
        {"not answering", GP_ERROR_TIMEOUT, true, "neodpovídá"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TScriptedCamera fake;
        Ready(fake);
        fake.InitResult = c.initResult;
        fake.Accessible = c.accessible;
        GPhotoPanel rig([&] { return std::make_unique<GPhotoCamera>(fake.Table()); });
        // The user mends the cause while the message is up, then chooses "Zkusit znovu".
        rig.messages.OnAsk = [&](const TQuestion&) {
            // Mending the fake from inside the question means the retry finds a working camera.
            fake.InitResult = GP_OK;
            fake.Accessible = true;
        };
        // The answer given to the one question asked.
        rig.messages.Answers = {anRetry};
        rig.panel->show();
        ASSERT_EQ(rig.messages.Questions.size(), 1u);
        const TQuestion& asked = rig.messages.Questions[0];
        EXPECT_TRUE(asked.Text.contains(QString::fromUtf8(c.says))) << asked.Text.toStdString();
        EXPECT_EQ(asked.Buttons, qbRetryClose);
        EXPECT_EQ(asked.DefaultButton, anCancel) << "closing is the default, so nothing retries unattended";
        EXPECT_EQ(asked.Icon, qiWarning);
        EXPECT_TRUE(rig.Texts().isEmpty()) << "no second message: " << rig.Texts().join('|').toStdString();
        // Two opens: the failing one and the one after the retry.
        EXPECT_EQ(fake.CountOf("Init"), 2);
        EXPECT_TRUE(rig.panel->Controller().Connected());
        EXPECT_TRUE(Find<QToolButton>(*rig.panel, "btnMicroscope")->isChecked()) << "the profile ran after the retry";
    }
}

TEST(GPhotoPanel, ACameraPluggedInLaterIsFoundByTheRescanOnlyWhileNoneIsConnected)
{
    test::TScriptedCamera fake;
    Ready(fake);
    // No camera at any port, so the panel starts with its not-found message and the rescan timer
    // running.
    fake.Detected.clear();
    fake.PortModels.clear();
    GPhotoPanel rig([&] { return std::make_unique<GPhotoCamera>(fake.Table()); });
    rig.panel->show();
    ASSERT_FALSE(rig.panel->Controller().Connected());
    ASSERT_EQ(rig.Texts().size(), 1) << "the not-found message, once";
    EXPECT_TRUE(Find<QTimer>(*rig.panel, "tmRescan")->isActive());

    // Polling while nothing is attached: no messages, and the camera drivers are not loaded again.
    for (int i = 0; i < 3; ++i)
        rig.Rescan();
    EXPECT_EQ(rig.Texts().size(), 1);
    // Three looks ran detection three times but loaded the drivers once.
    EXPECT_EQ(fake.CountOf("AbilitiesListLoad"), 1);
    EXPECT_EQ(fake.CountOf("AbilitiesListDetect"), 3);
    EXPECT_EQ(fake.CountOf("CameraNew"), 0);

    // A camera appears at a new port for both kinds of detection.
    fake.Detected = fake.PortModels = QStringList{"Fake Camera", "usb:001,007"};
    rig.Rescan();
    ASSERT_TRUE(rig.panel->Controller().Connected()) << rig.Texts().join('|').toStdString();
    EXPECT_TRUE(fake.Calls.contains("SetPortInfo usb:001,007")) << "the port of the camera plugged in";
    EXPECT_EQ(rig.Texts().size(), 1);
    EXPECT_FALSE(Find<QTimer>(*rig.panel, "tmRescan")->isActive());

    // A camera lost while still attached is not connected again behind the user's back...
    fake.Fail("GetStorageInfo", GP_ERROR_IO);
    // Firing Timer1 reaches GetStorageInfo, whose scripted error loses the camera.
    Fire(Find<QTimer>(*rig.panel, "Timer1"));
    ASSERT_FALSE(rig.panel->Controller().Connected());
    EXPECT_EQ(rig.Texts().last(), kLost);
    EXPECT_TRUE(Find<QTimer>(*rig.panel, "tmRescan")->isActive());
    // The failure is lifted while the camera stays at usb:001,007, so the looks below must not
    // open it.
    fake.Failures.remove("GetStorageInfo");
    const int opened = fake.CountOf("CameraNew");
    for (int i = 0; i < 2; ++i)
        rig.Rescan();
    EXPECT_EQ(fake.CountOf("CameraNew"), opened);
    EXPECT_FALSE(rig.panel->Controller().Connected());
    // ...but once it is plugged in again (between two looks: USB gives it a new port), it is.
    fake.Detected = fake.PortModels = QStringList{"Fake Camera", "usb:001,008"};
    // Queued for the connection below, since the first picture was used when the camera first
    // connected.
    fake.Captures.push_back({"/DCIM", "IMG_0002.JPG", Jpeg()});
    rig.Rescan();
    EXPECT_TRUE(rig.panel->Controller().Connected()) << rig.Texts().join('|').toStdString();
    // The not-found message and the lost one; connecting again added no message.
    EXPECT_EQ(rig.Texts().size(), 2) << rig.Texts().join('|').toStdString();

    // Hidden, the panel does not look for cameras.
    rig.panel->hide();
    // With the panel hidden, losing the camera leaves the rescan timer stopped.
    fake.Fail("GetStorageInfo", GP_ERROR_IO);
    Fire(Find<QTimer>(*rig.panel, "Timer1"));
    ASSERT_FALSE(rig.panel->Controller().Connected());
    EXPECT_FALSE(Find<QTimer>(*rig.panel, "tmRescan")->isActive());
}

TEST(GPhotoPanel, ACameraThatStaysClaimedIsNotTriedAgainByTheRescan)
{
    test::TScriptedCamera fake;
    Ready(fake);
    // Every open fails with the USB device claimed, and no answer is scripted, so the question is
    // closed.
    fake.InitResult = GP_ERROR_IO_USB_CLAIM;
    GPhotoPanel rig([&] { return std::make_unique<GPhotoCamera>(fake.Table()); });
    rig.panel->show();
    ASSERT_EQ(rig.messages.Questions.size(), 1u) << "closed: the default answer";
    EXPECT_FALSE(rig.panel->Controller().Connected());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acConnect")->isEnabled()) << "the user can try again";
    for (int i = 0; i < 3; ++i)
        rig.Rescan();
    EXPECT_EQ(rig.messages.Questions.size(), 1u) << "no question every two seconds";
    EXPECT_EQ(fake.CountOf("Init"), 1);
    // Only the connect action opens the camera again and, with the failure still scripted, asks
    // once more.
    Find<QAction>(*rig.panel, "acConnect")->trigger();
    EXPECT_EQ(rig.messages.Questions.size(), 2u);
    EXPECT_EQ(fake.CountOf("Init"), 2);
}

TEST(GPhotoPanel, ACameraUnpluggedMidTransferIsLostOnceAndDeliversNothing)
{
    test::TScriptedCamera fake;
    fake.Storages.resize(1);
    fake.Storages[0].fields = GP_STORAGEINFO_FREESPACEIMAGES;
    fake.Storages[0].freeimages = 50;
    const QByteArray picture = Jpeg();
    // Three pictures: the profile's test shot, a good capture and one cut short.
    for (int i = 1; i <= 3; ++i)
        fake.Captures.push_back({"/DCIM/100CAM", QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')).toLatin1(), picture});
    // At 100 bytes per chunk each picture spans many chunks, so a cut after one leaves a partial
    // file.
    fake.ChunkSize = 100;
    GPhotoPanel rig([&] { return std::make_unique<GPhotoCamera>(fake.Table()); });
    rig.panel->show();
    ASSERT_TRUE(rig.panel->Controller().Connected()) << rig.Texts().join('|').toStdString();
    EXPECT_TRUE(rig.Texts().isEmpty());
    EXPECT_TRUE(Find<QToolButton>(*rig.panel, "btnMicroscope")->isChecked()) << "the profile ran to its end";
    EXPECT_EQ(fake.CountOf("Capture"), 1) << "the profile's test shot";
    EXPECT_TRUE(fake.Card["/DCIM/100CAM"].isEmpty()) << "and it was erased";

    rig.Capture();
    EXPECT_EQ(rig.delivered, 1);
    EXPECT_EQ(rig.stream, picture);

    // The next download stops after its first 100 bytes and reports the USB device as not found.
    fake.CutAfterChunks = 1;
    fake.CutResult = GP_ERROR_IO_USB_FIND;
    rig.Capture();
    EXPECT_EQ(rig.delivered, 1) << "no partial picture reaches the editor";
    // stream still holds the earlier good picture.
    EXPECT_EQ(rig.stream, picture);
    EXPECT_EQ(rig.Texts(), QStringList{kLost});
    EXPECT_FALSE(rig.panel->Controller().Connected());
}

TEST(GPhotoPanel, TheCamerasLiveViewIsAVideoSourceThatPausesWithTheLivePicture)
{
    test::TScriptedCamera fake;
    fake.Storages.resize(1);
    fake.Storages[0].fields = GP_STORAGEINFO_FREESPACEIMAGES;
    fake.Storages[0].freeimages = 50;
    fake.Captures.push_back({"/DCIM", "IMG_0001.JPG", Jpeg()});
    // The preview frame is the same 64 by 48 picture, which sets the device's format checked
    // below.
    fake.PreviewFrame = Jpeg();
    GPhotoPanel rig([&] { return std::make_unique<GPhotoCamera>(fake.Table()); });
    // The live view is recognised by its driver name among all video devices.
    const auto isLiveView = [](const video::TVideoDevicePtr& d) { return d->Info().Driver == "gphoto2"; };
    const std::vector<video::TVideoDevicePtr> before = video::ListVideoDevices(video::TVideoChoice{}, false, {});
    EXPECT_TRUE(std::none_of(before.begin(), before.end(), isLiveView)) << "no source before the camera is connected";
    rig.panel->show();
    ASSERT_TRUE(rig.panel->Controller().Connected());
    const std::vector<video::TVideoDevicePtr> devices = video::ListVideoDevices(video::TVideoChoice{}, false, {});
    ASSERT_FALSE(devices.empty());
    // The camera's live view is listed last among the devices.
    ASSERT_TRUE(isLiveView(devices.back()));
    const video::TVideoDevicePtr live = devices.back();
    EXPECT_EQ(live->Info().Name, "Fake Camera");
    ASSERT_TRUE(live->Open());
    ASSERT_TRUE(live->Format().has_value());
    EXPECT_EQ(live->Format()->Width, 64);
    EXPECT_EQ(live->Format()->Height, 48);
    EXPECT_TRUE(live->Inputs().empty());
    EXPECT_TRUE(live->Controls().empty());

    int frames = 0;
    QString lost;
    QSize size;
    ASSERT_TRUE(live->StartStreaming({[&](const video::TVideoFrame& f) { ++frames; size = f.Picture.size(); },
                                      [&](const QString& message) { lost = message; }}));
    QElapsedTimer clock;
    clock.start();
    // Events are pumped in 20 ms slices until three frames arrive or ten seconds pass.
    while (frames < 3 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(frames, 3);
    EXPECT_EQ(size, QSize(64, 48));

    // The live picture off (as before a capture): no frames are asked of the camera.
    rig.camera->SetLcdMode(0, 1);
    // One pass before the preview count is taken, then ten more in which it must not grow.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const int previews = fake.CountOf("CapturePreview");
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(fake.CountOf("CapturePreview"), previews);
    // The live picture is switched back on before the stream is made to fail.
    rig.camera->SetLcdMode(0, 2);

    // Every preview now fails as after unplugging, which must reach the stream's error callback.
    fake.Fail("CapturePreview", GP_ERROR_IO_USB_FIND);
    clock.restart();
    while (lost.isEmpty() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(lost.isEmpty()) << "a camera gone ends the stream";
    EXPECT_FALSE(live->IsStreaming());
}

TEST(GPhotoPanel, AFullCardIsTheCardFullWarningNotALostCamera)
{
    struct TCase { const char* When; int Code; QByteArray Text; };
    // Two ways a capture reports a full card: a code alone, or a generic error with the context's
    // text.
    const TCase cases[] = {
        {"runs full during the capture", GP_ERROR_NO_MEMORY, {}},  // ptp2's answer to the camera's StoreFull event
        {"is full when the capture starts", GP_ERROR, "PTP Store Full"}, // the camera's StoreFull response
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.When);
        test::TScriptedCamera fake;
        Ready(fake);
        fake.Captures.push_back({"/DCIM", "IMG_0002.JPG", Jpeg()});
        GPhotoPanel rig([&] { return std::make_unique<GPhotoCamera>(fake.Table()); });
        rig.panel->show();
        ASSERT_TRUE(rig.panel->Controller().Connected());
        // The failure is scripted only after connecting, so the profile's test shot still
        // succeeds.
        fake.Fail("Capture", c.Code);
        fake.CaptureFailureText = c.Text;
        rig.Capture();
        EXPECT_EQ(rig.delivered, 0);
        ASSERT_EQ(rig.Texts().size(), 1);
        EXPECT_TRUE(rig.Texts()[0].startsWith(CardFullMessage())) << rig.Texts()[0].toStdString();
        EXPECT_TRUE(rig.panel->Controller().Connected()) << "the camera is still there";
        EXPECT_TRUE(Find<QPushButton>(*rig.panel, "btnCapture")->isEnabled());
        // No Exit was recorded: the camera was not closed.
        EXPECT_EQ(fake.CountOf("Exit"), 0);
    }
}

TEST(GPhotoPanel, AnotherCaptureErrorIsNotTakenForAFullCard)
{
    test::TScriptedCamera fake;
    Ready(fake);
    GPhotoPanel rig([&] { return std::make_unique<GPhotoCamera>(fake.Table()); });
    rig.panel->show();
    ASSERT_TRUE(rig.panel->Controller().Connected());
    // A generic error whose context text is not the full-card one.
    fake.Fail("Capture", GP_ERROR);
    fake.CaptureFailureText = "PTP Device Busy";
    rig.Capture();
    EXPECT_EQ(rig.delivered, 0);
    ASSERT_FALSE(rig.Texts().isEmpty());
    EXPECT_FALSE(rig.Texts()[0].startsWith(CardFullMessage())) << rig.Texts()[0].toStdString();
}

QByteArray Jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    // A gradient in red and green; at width 320 the red runs from 0 at x 0 to 254 at x 319.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

TEST(GPhotoPanel, WithoutAnotherDeviceTheLivePictureRunsOnTheCamerasLiveViewAndEndsWithTheCamera)
{
    test::TScriptedCamera fake;
    Ready(fake);
    fake.PreviewFrame = Jpeg(320, 240);
    GPhotoPanel rig([&] { return std::make_unique<GPhotoCamera>(fake.Table()); });
    // The panel lists the real video devices, among which the camera's live view appears once it
    // is connected.
    rig.panel->Cap->SetDeviceLister([] { return video::ListVideoDevices(video::TVideoChoice{}, false, {}); });
    rig.panel->show();
    ASSERT_TRUE(rig.panel->Controller().Connected()) << rig.Texts().join('|').toStdString();
    EXPECT_FALSE(rig.panel->NoVideoDevice);
    EXPECT_EQ(rig.panel->Cap->VideoCaptureDeviceName(), "Fake Camera");
    QElapsedTimer clock;
    clock.start();
    // Waits up to ten seconds for the first frame in the live view.
    while (Find<TLiveView>(*rig.panel, "CapView")->Frame().isNull() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(Find<TLiveView>(*rig.panel, "CapView")->Frame().size(), QSize(320, 240)) << "the camera's frames in the panel";
    EXPECT_TRUE(Find<QPushButton>(*rig.panel, "btnFullscreen")->isEnabled());

    // Unplugged while its live view runs: the one message of a lost camera, not a second one for the picture.
    fake.Fail("CapturePreview", GP_ERROR_IO_USB_FIND);
    // Preview and storage calls both fail, as they would after unplugging.
    fake.Fail("GetStorageInfo", GP_ERROR_IO_USB_FIND);
    clock.restart();
    while (rig.Texts().isEmpty() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Five more passes give a late second message time to appear before the messages are compared.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(rig.Texts(), QStringList{kLost});
    EXPECT_FALSE(rig.panel->Controller().Connected());
    EXPECT_TRUE(rig.panel->NoVideoDevice);
}

TEST(GPhotoPanel, AWholeSessionOnTheVirtualPtpCamera)
{
    LUMIVO_SKIP_WITHOUT_VIRTUAL_PTP();
    test::TVirtualPtp ptp;
    // The real library calls, aimed at the virtual camera instead of a script.
    GPhotoPanel rig([] { return std::make_unique<GPhotoCamera>(SystemGPhotoCalls(), test::TVirtualPtp::Target()); });
    rig.panel->show();
    ASSERT_TRUE(rig.panel->Controller().Connected()) << rig.Texts().join('|').toStdString();
    EXPECT_TRUE(rig.Texts().isEmpty()) << rig.Texts().join('|').toStdString();
    // The free image count as the panel reads it from the virtual camera.
    EXPECT_EQ(rig.camera->GetRemainCount(0), 150) << "the count the panel reads";
    EXPECT_TRUE(Find<QToolButton>(*rig.panel, "btnMicroscope")->isChecked()) << "the profile with its test shot ran to its end";

    // Exposure compensation and aperture set in the panel are what the camera then holds.
    Find<QComboBox>(*rig.panel, "cbExposureAdjustment")->setCurrentIndex(4); // "- 2/3"
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbExposureAdjustment"));
    const std::optional<QString> bias = rig.camera->Setting("exposurecompensation");
    ASSERT_TRUE(bias.has_value());
    EXPECT_DOUBLE_EQ(bias->toDouble(), -0.5) << "the nearest of this camera's half stops to -2/3";
    const int f56 = Find<QComboBox>(*rig.panel, "cbAperture")->findText("5.6");
    ASSERT_GE(f56, 0);
    Find<QComboBox>(*rig.panel, "cbAperture")->setCurrentIndex(f56);
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbAperture"));
    // The camera reports the aperture as text with an f/ prefix.
    EXPECT_EQ(rig.camera->Setting("f-number"), "f/5.6");

    rig.Capture();
    EXPECT_EQ(rig.delivered, 1);
    EXPECT_EQ(rig.stream, test::TVirtualPtp::CardPicture()) << "the camera's bytes, unchanged";
    EXPECT_TRUE(rig.Texts().isEmpty()) << rig.Texts().join('|').toStdString();
    EXPECT_TRUE(rig.panel->Controller().Connected());
}

} // namespace
} // namespace lumivo::camera
