// The camera panel's capture, card erasing and profiles, against the virtual camera's call record.
#include "camera/core/CaptureSequence.h"
#include "formats/core/PictureFile.h"
#include "tests/camera/PanelRig.h"

#include <QAction>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <cstring>

namespace lumivo::camera {
namespace {

// What the main window finds at the moment of the hand-over.
struct HandOver {
    // How many times the panel handed a picture over; most tests expect exactly one per capture.
    int Calls = 0;
    QImage Picture;
    QString FileName;
    QByteArray Stream;
    bool KeptOnCard = false;
    // Busy, Label, Step, StepMax and FullscreenBar are read inside the callback, so they show the
    // panel's state during the hand-over rather than after it; Step and StepMax stay -1 if no
    // hand-over happened.
    bool Busy = false;
    QString Label;
    int Step = -1;
    int StepMax = -1;
    bool FullscreenBar = false;

    void Attach(TfrmVeluraControl& panel)
    {
        // The lambda captures the panel by reference, so the HandOver must not be attached to a
        // panel that dies before it.
        panel.OnPictureCaptured = [this, &panel](const TDownloadedPicture& downloaded) {
            ++Calls;
            Picture = downloaded.Picture;
            FileName = downloaded.FileName;
            Stream = downloaded.CameraBytes;
            KeptOnCard = downloaded.KeptOnCard;
            Busy = panel.Busy();
            Label = panel.frmProgress->Label1->text();
            // isVisibleTo checks the frame against the panel itself, so the result holds even when
            // the panel window is not shown.
            FullscreenBar = Find<QFrame>(panel, "pnlFullscreenProgress")->isVisibleTo(&panel);
            QProgressBar* bar = FullscreenBar ? Find<QProgressBar>(panel, "pbFullscreen") : panel.frmProgress->pbScan;
            Step = bar->value();
            StepMax = bar->maximum();
            // Returning true tells the panel the picture was taken; the erase test below shows
            // that only then is a picture not kept on the card erased.
            return true; // the receiver takes it
        };
    }
};

TEST(VeluraCapture, KeepingNothingOnTheCardOnTypeZero)
{
    PanelRig rig;
    rig.Connect();
    HandOver got;
    got.Attach(*rig.panel);
    Find<QAction>(*rig.panel, "acCapture")->trigger();
    rig.WaitForCamera();

    // The expected list runs: free-space and count checks, live picture off (mode 1), every shown
    // setting, the shot, the download of the picture selected by the count, the erase after the
    // hand-over, then live picture back on (mode 2) and metering again.
    const QStringList calls = rig.camera->CallTexts();
    // The transfer call carries the picture's byte count, so the expected GetPicture text is built
    // from the stream's size.
    const int size = static_cast<int>(got.Stream.size());
    ASSERT_GT(size, 0);
    EXPECT_EQ(calls,
              (QStringList{"GetRemainCount(0)", "GetPropPicCount(0)", "SetLcdMode(0, 1)",
                           // every shown setting
                           "SetPropResolution(0, 14)", "SetPropIsoSpeed(0, 0)", "SetPropWhiteBalance(0, 0)",
                           "SetPropFlash(0, 2)", "SetPropFocusMode(0, 3)", "SetPropFocusMode(0, 2)",
                           "SetPropExpoBias(0, 0)", "GetExposureProp(0)", "SetExposureProp(0, 2, 56, 10, 8000, 0)",
                           "SetPropMetering(0, 5)",
                           // the picture stays in the camera's memory, as its picture 1
                           "GetCaptureProp(0)", "SetCaptureProp(0, 2, 0, 0, 0, 0, 0, 0, 0)", "Capture(0, 0)",
                           "SetPropCurrentPicture(0, 1)", "GetPropPicSize(0)",
                           // the download selects the picture numbered by the count
                           "GetPropPicCount(0)", "SetPropCurrentPicture(0, 1)", "GetPropPicSize(0)",
                           QStringLiteral("GetPicture(0, %1)").arg(size), "GetPropFileName(0)",
                           // the editor has the picture: the camera's memory lets it go
                           "ErasePicture(0)",
                           // closing: live picture back on, metering again
                           "SetLcdMode(0, 2)", "GetExposureProp(0)", "SetPropMetering(0, 5)"}));
    // The erase after the hand-over leaves the card empty, matching KeptOnCard false below.
    EXPECT_TRUE(rig.camera->Card().empty());

    ASSERT_EQ(got.Calls, 1);
    // The camera's upper-case extension is replaced with ".jpg", as TheExtensionRule checks.
    EXPECT_EQ(got.FileName, "P1010001.jpg");
    EXPECT_EQ(got.Picture.format(), QImage::Format_BGR888);
    EXPECT_EQ(got.Picture.size(), QSize(1600, 1200));
    EXPECT_FALSE(got.KeptOnCard);
    // The handed-over image equals a decode of the camera bytes, so the picture comes from those
    // bytes.
    EXPECT_EQ(formats::DecodePictureBytes(got.Stream), got.Picture);
    // During the hand-over the panel is still busy and the bar stands at its last step, 6 of 6.
    EXPECT_TRUE(got.Busy);
    EXPECT_EQ(got.Label, "Otevírání");
    EXPECT_EQ(got.Step, 6);
    EXPECT_EQ(got.StepMax, 6);
    EXPECT_FALSE(got.FullscreenBar);

    // Once the capture ends the panel is free again, the progress window is hidden and the live
    // picture is back in mode 2.
    EXPECT_FALSE(rig.panel->Busy());
    EXPECT_FALSE(rig.progress.isVisible());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acCapture")->isEnabled());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acLCD")->isChecked());
    EXPECT_EQ(rig.camera->LcdMode(), 2);
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acMicroscope")->isChecked()) << "the applied profile stays pressed";
    EXPECT_TRUE(rig.ProfileMarked());
    EXPECT_TRUE(rig.messages.Messages.empty());
}

// A picture the card is not to keep stays in the camera until the editor has it: a receiver that did not take it
// (or no receiver) erases nothing.
TEST(VeluraCapture, APictureNotKeptOnTheCardIsErasedOnlyOnceTheEditorHasIt)
{
    // Both answers of the receiver are tried; only a receiver that took the picture leads to an
    // erase.
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken);
        PanelRig rig;
        rig.Connect();
        // Set after Connect, so the setting applies to this capture.
        config::Options->PicOnCard = false;
        QStringList callsAtHandOver;
        rig.panel->OnPictureCaptured = [&](const TDownloadedPicture&) {
            callsAtHandOver = rig.camera->CallTexts();
            return taken;
        };
        Find<QAction>(*rig.panel, "acCapture")->trigger();
        rig.WaitForCamera();
        ASSERT_FALSE(callsAtHandOver.isEmpty());
        // The record taken inside the callback holds no erase, so erasing never comes before the
        // hand-over.
        EXPECT_FALSE(callsAtHandOver.contains("ErasePicture(0)")) << "not before the hand-over";
        EXPECT_EQ(rig.camera->CallTexts().count("ErasePicture(0)"), taken ? 1 : 0);
        // Asked straight from the camera: 0 pictures when taken and erased, 1 when the picture
        // stays.
        EXPECT_EQ(rig.camera->GetPropPicCount(0), taken ? 0 : 1) << "what the camera's memory holds";
        EXPECT_TRUE(rig.messages.Messages.empty());
    }
}

TEST(VeluraCapture, TheCardKeepsPicturesAgainAfterACaptureThatDidNotKeepOne)
{
    PanelRig rig;
    rig.Connect();
    HandOver got;
    got.Attach(*rig.panel);
    config::Options->PicOnCard = true;
    Find<QAction>(*rig.panel, "acCapture")->trigger();
    rig.WaitForCamera();
    // With PicOnCard true the first picture stays; the second capture, not kept, is erased, so the
    // count stays 1.
    EXPECT_EQ(rig.camera->Card().size(), 1u);
    config::Options->PicOnCard = false;
    Find<QAction>(*rig.panel, "acCapture")->trigger();
    rig.WaitForCamera();
    EXPECT_EQ(rig.camera->Card().size(), 1u);

    // The erase asks first; the recorded answer Yes lets it go ahead.
    rig.messages.Answers = {anYes};
    Find<QAction>(*rig.panel, "acDeleteCard")->trigger();
    EXPECT_TRUE(rig.camera->Card().empty()) << "Smazat erases the card";

    config::Options->PicOnCard = true;
    Find<QAction>(*rig.panel, "acCapture")->trigger();
    rig.WaitForCamera();
    // After the card was erased, a capture with PicOnCard true keeps its picture again.
    EXPECT_EQ(rig.camera->Card().size(), 1u) << "the card keeps the next picture";
    // The handed-over bytes are the bytes now on the card, and KeptOnCard says so.
    EXPECT_EQ(got.Stream, rig.camera->Card().back().Bytes);
    EXPECT_TRUE(got.KeptOnCard);
    EXPECT_TRUE(rig.messages.Messages.empty());
}

TEST(VeluraCapture, WhichPictureIsTaken)
{
    struct Case {
        int type;
        bool picOnCard;
        bool eraseFirst;
        // The slice of calls compared, starting at the last Capture call.
        QStringList take;  // from the last Capture to the size
        int cardAfter;
        // One-based position on the card of the picture the download must return.
        int downloaded;    // number of the downloaded picture among those shown
    };
    const Case cases[] = {
        {2, false, false, {"Capture(0, 0)", "GetPropPicCount(0)", "SetPropCurrentPicture(0, 1)", "GetPropPicSize(0)"}, 1, 1},
        {0, true, false, {"Capture(0, 0)", "GetPropPicCount(0)", "SetPropCurrentPicture(0, 1)", "GetPropPicSize(0)"}, 1, 1},
        // K-200W with an empty card: the extra picture first, the real one second.
        {6, true, true, {"Capture(0, 0)", "GetPropPicCount(0)", "SetPropCurrentPicture(0, 2)", "GetPropPicSize(0)"}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The second argument picks the camera type the virtual camera reports.
        PanelRig rig(QString(), c.type);
        config::Options->PicOnCard = c.picOnCard;
        rig.Connect();
        // Type 6 keeps the profile's test shot on an empty card, so erasing it leaves an empty
        // card for the capture.
        if (c.eraseFirst) {
            // The profile's test shot stayed on the K-200W's empty card.
            ASSERT_EQ(rig.camera->Card().size(), 1u);
            rig.messages.Answers = {anYes};
            Find<QAction>(*rig.panel, "acDeleteCard")->trigger();
            ASSERT_TRUE(rig.camera->Card().empty());
            // The record is cleared so indexes below count only the capture's calls.
            rig.camera->ClearCalls();
        }
        HandOver got;
        got.Attach(*rig.panel);
        rig.Capture();
        const QStringList calls = rig.camera->CallTexts();
        const qsizetype first = calls.indexOf("Capture(0, 0)");
        ASSERT_GE(first, 0);
        // On the emptied type 6 card two shots are taken: an extra one, then the real one.
        EXPECT_EQ(calls.count("Capture(0, 0)"), c.eraseFirst ? 2 : 1);
        if (c.eraseFirst) {
            // The extra shot is preceded by resolution 1 and flash 2, and the shown settings
            // follow from resolution 16.
            EXPECT_EQ(calls.mid(first - 2, 2), (QStringList{"SetPropResolution(0, 1)", "SetPropFlash(0, 2)"}));
            EXPECT_EQ(calls[first + 1], "SetPropResolution(0, 16)") << "then the shown settings";
        }
        EXPECT_EQ(calls.mid(calls.lastIndexOf("Capture(0, 0)"), c.take.size()), c.take);
        // No case here reads the capture record, unlike type 0 with PicOnCard false in the first
        // test.
        EXPECT_FALSE(calls.contains("GetCaptureProp(0)"));
        ASSERT_EQ(rig.camera->Card().size(), static_cast<size_t>(c.cardAfter));
        EXPECT_EQ(got.Stream, rig.camera->Card()[static_cast<size_t>(c.downloaded - 1)].Bytes);
        // The name comes from the newest picture on the card with its extension replaced by
        // ".jpg".
        EXPECT_EQ(got.FileName, ReplaceExtension(QString::fromLatin1(rig.camera->Card().back().Name), ".jpg"));
        EXPECT_TRUE(rig.messages.Messages.empty());
    }
}

TEST(VeluraCapture, TheLivePictureEndsAsItWas)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        PanelRig rig;
        rig.Connect();
        // Triggering acLCD turns the live picture off before the capture.
        if (!on)
            Find<QAction>(*rig.panel, "acLCD")->trigger();
        rig.camera->ClearCalls();
        rig.Capture();
        QStringList lcd;
        for (const QString& call : rig.camera->CallTexts())
            if (call.startsWith("SetLcdMode"))
                lcd << call;
        // The capture always turns the live picture off first (mode 1) and ends in mode 2 only if
        // it was on; otherwise it sends mode 1 again.
        EXPECT_EQ(lcd, (QStringList{"SetLcdMode(0, 1)", on ? "SetLcdMode(0, 2)" : "SetLcdMode(0, 1)"}));
        EXPECT_EQ(Find<QAction>(*rig.panel, "acLCD")->isChecked(), on);
        // The refresh action is usable only while the live picture is on.
        EXPECT_EQ(Find<QAction>(*rig.panel, "acRefreshLCD")->isEnabled(), on);
        EXPECT_EQ(rig.camera->LcdMode(), on ? 2 : 1);
    }
}

TEST(VeluraCapture, ATiffPictureKeepsItsBytesAndGetsTheTifName)
{
    PanelRig rig;
    config::Options->PicOnCard = true; // the card keeps the camera's bytes to compare with
    rig.Connect();
    Find<QComboBox>(*rig.panel, "cbResolution")->setCurrentIndex(qTIFF);
    // ChooseAgain makes the combo box deliver its choice again, so the panel sends the TIFF
    // quality.
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbResolution"));
    HandOver got;
    got.Attach(*rig.panel);
    rig.Capture();
    ASSERT_EQ(got.Calls, 1);
    EXPECT_EQ(got.FileName, "P1010001.tif");
    // "II" is the little-endian byte-order mark that opens a TIFF file, so the stream is the
    // camera's TIFF bytes.
    EXPECT_TRUE(got.Stream.startsWith("II"));
    ASSERT_EQ(rig.camera->Card().size(), 1u);
    EXPECT_EQ(got.Stream, rig.camera->Card().back().Bytes);
    EXPECT_EQ(got.Picture.size(), QSize(1600, 1200));
    // Changing the quality after the profile means no profile is marked any more.
    EXPECT_FALSE(Find<QAction>(*rig.panel, "acMicroscope")->isChecked()) << "the quality was changed after the profile";
    EXPECT_FALSE(rig.ProfileMarked());
}

// A capture has the camera to itself until it ends: Ctrl+Enter, the button or a handover that asks again are
// refused without a camera call, and the next capture after it runs.
TEST(VeluraCapture, NoSecondCaptureWhileOneRuns)
{
    // The configuration string slows the virtual camera's shot so that the test can act while the
    // capture runs.
    PanelRig rig(QStringLiteral("capture_ms=200"));
    rig.Connect();
    int handedOver = 0;
    rig.panel->OnPictureCaptured = [&](const TDownloadedPicture&) {
        ++handedOver;
        // A request made inside the hand-over comes while the capture is still running and must be
        // refused.
        Find<QAction>(*rig.panel, "acCapture2")->trigger(); // Ctrl+Enter at the moment of the hand-over
        return true;
    };
    rig.panel->CapturePicture();
    ASSERT_TRUE(rig.panel->Busy());
    // The record size before the refused requests; both the action and a direct CapturePicture
    // must leave it unchanged.
    const int callsBefore = static_cast<int>(rig.camera->CallTexts().size());
    Find<QAction>(*rig.panel, "acCapture2")->trigger();
    rig.panel->CapturePicture();
    EXPECT_EQ(rig.camera->CallTexts().size(), callsBefore) << "no camera call from a refused request";
    rig.WaitForCamera();
    EXPECT_EQ(handedOver, 1);
    // Only one shot was taken for the three requests.
    EXPECT_EQ(rig.camera->CallTexts().count("Capture(0, 0)"), 1);

    // With the capture over, the same action is accepted and hands over a second picture.
    Find<QAction>(*rig.panel, "acCapture2")->trigger();
    rig.WaitForCamera();
    EXPECT_EQ(handedOver, 2) << "the next capture runs";
}

// The shot and the transfer run on the camera's thread: the window thread's timers keep running through a slow
// capture, and no gap between their ticks spans the camera's one-second shot.
TEST(VeluraCapture, TheWindowThreadKeepsTickingThroughASlowCapture)
{
    // A one-second shot plus a slow transfer, so a blocked window thread would show a gap of a
    // second or more.
    PanelRig rig(QStringLiteral("capture_ms=1000 transfer_mbps=1"));
    rig.Connect();
    HandOver got;
    got.Attach(*rig.panel);
    std::vector<qint64> ticks;
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setInterval(5);
    // Every 5 ms tick records the elapsed time; the tick handler runs only while the window
    // thread's event loop runs.
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks.push_back(clock.elapsed()); });
    timer.start();
    rig.Capture();
    timer.stop();
    EXPECT_EQ(got.Calls, 1);
    ASSERT_GE(ticks.size(), 2u);
    qint64 longest = 0;
    // The longest gap between two ticks in a row.
    for (size_t i = 1; i < ticks.size(); ++i)
        longest = std::max(longest, ticks[i] - ticks[i - 1]);
    EXPECT_LT(longest, 1000) << "the window thread stood still for the whole shot";
    // The whole capture took over a second, so the gap check above covered a real wait.
    EXPECT_GT(clock.elapsed(), 1000) << "the shot took its time";
}

TEST(VeluraCapture, TheProgressWindow)
{
    TfrmProgress progress;
    EXPECT_TRUE(progress.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(progress.size(), QSize(376, 39));
    // A new window has maximum 5; showing it resets the value, so 3 becomes 0.
    EXPECT_EQ(progress.Label1->text(), "Capturing image");
    EXPECT_EQ(progress.pbScan->maximum(), 5);
    progress.pbScan->setValue(3);
    progress.show();
    EXPECT_EQ(progress.pbScan->value(), 0) << "showing starts the bar again";
    // Seven steps from 0 would reach 7, but the value stops at the maximum 5.
    for (int i = 0; i < 7; ++i)
        progress.StepIt();
    EXPECT_EQ(progress.pbScan->value(), 5) << "the bar stops at its maximum";
    progress.close();
}

TEST(VeluraCapture, TheExtensionRule)
{
    const struct {
        const char* name;
        const char* ext;
        const char* expected;
    } cases[] = {{"P1010001.JPG", ".jpg", "P1010001.jpg"}, {"P1010001.JPG", ".tif", "P1010001.tif"},
                 {"PICTURE", ".jpg", "PICTURE.jpg"},       {"A.B.TIF", ".tif", "A.B.tif"},
                 {".JPG", ".jpg", ".jpg"},                 {"", ".jpg", ".jpg"}};
    // The extension after the last dot is replaced; a name with no dot gets one added, ".JPG"
    // becomes ".jpg" and an empty name gives just the extension.
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceExtension(c.name, c.ext), c.expected) << c.name;
}

TEST(VeluraCapture, DownloadPercentRoundsHalvesToEven)
{
    PanelRig rig;
    const struct {
        int size, received;
        const char* text;
    } cases[] = {{1000000, 420000, "Stahování obrázku 42%"}, {1000000, 425000, "Stahování obrázku 42%"},
                 {1000000, 435000, "Stahování obrázku 44%"}, {3, 3, "Stahování obrázku 100%"},
                 {200, 1, "Stahování obrázku 0%"}};
    CameraController& camera = rig.panel->Controller();
    const QString before = rig.progress.Label1->text();
    // A total of 0 leaves the label as it was.
    emit camera.TransferProgress(5, 0); // no base yet: the label stays
    EXPECT_EQ(rig.progress.Label1->text(), before);
    for (const auto& c : cases) {
        emit camera.TransferProgress(c.received, c.size);
        EXPECT_EQ(rig.progress.Label1->text(), QString::fromUtf8(c.text)) << c.received;
    }
}

TEST(VeluraCapture, TheBarMovesWithTheDownloadFigureAndCountsStepsAgainAfterwards)
{
    PanelRig rig;
    rig.progress.show(); // as a capture shows it
    // The bar's maximum is set to 6, as a capture uses, and three steps bring it to 3.
    QProgressBar* bar = rig.progress.pbScan;
    bar->setMaximum(6);
    CameraController& camera = rig.panel->Controller();
    for (int i = 0; i < 3; ++i)
        emit camera.CaptureStep();
    ASSERT_EQ(bar->value(), 3);
    ASSERT_EQ(bar->maximum(), 6);
    for (int received : {250, 750}) {
        emit camera.TransferProgress(received, 1000);
        EXPECT_EQ(rig.progress.Label1->text(), QStringLiteral("Stahování obrázku %1%").arg(received / 10));
        // Fractions are compared, since during the transfer the bar's range need not be 0 to 6:
        // 250 of 1000 must fill a quarter of it, 750 three quarters.
        EXPECT_EQ(double(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum()), received / 1000.0);
    }
    emit camera.CaptureStep();
    // After the transfer the next step restores the maximum 6 and counts on from the three earlier
    // steps, giving 4.
    EXPECT_EQ(bar->maximum(), 6);
    EXPECT_EQ(bar->value(), 4);
    rig.progress.close();
}

TEST(VeluraCapture, AFullCardWarnsTakesNothingAndRestoresTheLivePicture)
{
    PanelRig rig;
    rig.Connect();
    rig.camera->SetCardFull(true);
    HandOver got;
    got.Attach(*rig.panel);
    rig.Capture();
    ASSERT_EQ(rig.messages.Messages.size(), 1u);
    // The warning text is fixed; the \n\r pairs are part of it.
    EXPECT_EQ(rig.messages.Messages[0].Text, "Paměťová karta je plná\n\rUvolněte místo pro další snímání.\n\rTlačítko „Smazat“ na tomto panelu smaže obsah karty.");
    EXPECT_EQ(rig.messages.Messages[0].Kind, mkWarning);
    EXPECT_EQ(got.Calls, 0);
    // With a full card the calls stop after the count check; only the live picture, the exposure
    // read and metering follow, and no setting or shot is sent.
    EXPECT_EQ(rig.camera->CallTexts(), (QStringList{"GetRemainCount(0)", "GetPropPicCount(0)", "SetLcdMode(0, 2)",
                                                    "GetExposureProp(0)", "SetPropMetering(0, 5)"}));
    EXPECT_TRUE(rig.panel->Controller().Connected());
    EXPECT_FALSE(rig.panel->Busy());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acCapture")->isEnabled());
}

// A camera whose transfers deliver bytes that are neither TIFF nor JPEG.
class GarbledCamera : public VirtualCamera {
public:
    using VirtualCamera::VirtualCamera;
    // The base call runs first, so the call record and progress reports stay as usual; the buffer
    // is then filled with 'Z' so the bytes match no picture format.
    std::int32_t GetPicture(std::int32_t cam, std::int32_t size, std::uint8_t* buffer, TTransferCallback callback,
                            void* userData) override
    {
        const std::int32_t result = VirtualCamera::GetPicture(cam, size, buffer, callback, userData);
        // Overwrites exactly size bytes, the size passed to the transfer.
        std::memset(buffer, 'Z', static_cast<size_t>(size));
        return result;
    }
};

// Every fault below must end the same way: one lost-camera message, nothing handed over, and the
// panel back in its disconnected state.
TEST(VeluraCapture, EveryFailureIsALostCameraWithOneMessage)
{
    // Where the capture of a fresh panel calls GetPicture, to unplug the camera inside the transfer.
    int transfer = 0;
    {
        PanelRig rig;
        rig.Connect();
        rig.Capture();
        // The index of GetPicture in a fresh rig's record, used to place the unplug at the same
        // point of the case's own capture.
        transfer = static_cast<int>(rig.camera->CallTexts().indexOf(QRegularExpression("GetPicture.*")));
        ASSERT_GT(transfer, 0);
    }
    struct Case {
        const char* name;
        std::function<void(PanelRig&)> fault;
        PanelRig::TMakeCamera make;
    };
    const std::vector<Case> cases = {
        {"unplugged mid-download", [transfer](PanelRig& rig) { rig.camera->UnplugAfter(transfer + 1); }, {}},
        {"bytes neither TIFF nor JPEG", [](PanelRig&) {},
         [](TVirtualCameraConfig config, std::function<int()> model) {
             return std::make_unique<GarbledCamera>(config, std::move(model));
         }},
        {"the capture refused", [](PanelRig& rig) { rig.camera->FailCall("Capture"); }, {}},
        {"the card cannot be read", [](PanelRig& rig) { rig.camera->FailCall("GetRemainCount"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the garbled case passes a camera factory; the others use the default camera.
        PanelRig rig(QString(), 0, {}, c.make);
        rig.Connect();
        c.fault(rig);
        HandOver got;
        got.Attach(*rig.panel);
        rig.Capture();
        // Exactly one message, the lost-camera text, whatever the fault.
        EXPECT_EQ(rig.MessageTexts(), QStringList{kLost});
        EXPECT_EQ(got.Calls, 0) << "nothing is handed over";
        EXPECT_FALSE(rig.panel->Controller().Connected());
        EXPECT_EQ(rig.panel->Controller().State(), TCameraState::Lost);
        EXPECT_FALSE(rig.panel->Busy());
        EXPECT_FALSE(rig.progress.isVisible());
        // Capture is disabled and Connect enabled, and Timer1 is stopped.
        EXPECT_FALSE(Find<QAction>(*rig.panel, "acCapture")->isEnabled());
        EXPECT_TRUE(Find<QAction>(*rig.panel, "acConnect")->isEnabled());
        EXPECT_FALSE(Find<QTimer>(*rig.panel, "Timer1")->isActive());
    }
}

TEST(VeluraCapture, FullScreenModeUsesTheBarOverTheLivePicture)
{
    PanelRig rig;
    rig.Connect();
    // A progress window of the test's own, so its label and bar can be read after the capture.
    TfrmProgress startUp; // the window start-up hands over
    rig.panel->frmProgress = &startUp;
    Find<QAction>(*rig.panel, "acFullscreen")->setChecked(true);
    HandOver got;
    got.Attach(*rig.panel);
    rig.Capture();
    ASSERT_EQ(got.Calls, 1);
    // With full screen on, the bar over the live picture is used; it stood at 6 of 6 during the
    // hand-over.
    EXPECT_TRUE(got.FullscreenBar);
    EXPECT_EQ(got.Step, 6);
    EXPECT_EQ(got.StepMax, 6);
    // From x 69, or after the full-screen tool bar when its texts need more room.
    const QRect bar = Find<QFrame>(*rig.panel, "pnlFullscreenProgress")->geometry();
    // The bar starts at the top, at x 69 or later, right of the full-screen capture frame, and
    // ends at the right edge of pnlVideo.
    EXPECT_EQ(bar.top(), 0);
    EXPECT_GE(bar.left(), 69);
    EXPECT_GT(bar.left(), Find<QFrame>(*rig.panel, "pnlFullscreenCapture")->geometry().right());
    EXPECT_EQ(bar.right(), Find<QFrame>(*rig.panel, "pnlVideo")->width() - 1);
    EXPECT_EQ(Find<QFrame>(*rig.panel, "pnlFullscreenProgress")->height(), 17);
    // The full-screen bar is hidden again once the capture ends.
    EXPECT_FALSE(Find<QFrame>(*rig.panel, "pnlFullscreenProgress")->isVisibleTo(rig.panel.get()));
    // The progress window's label was still updated, though the window was never shown.
    EXPECT_EQ(startUp.Label1->text(), "Otevírání") << "the label follows the capture unseen";
    EXPECT_FALSE(startUp.isVisible());

    Find<QAction>(*rig.panel, "acFullscreen")->setChecked(false);
    rig.Capture();
    EXPECT_EQ(got.Calls, 2);
    EXPECT_FALSE(got.FullscreenBar);
    // With full screen off the progress window's own bar is used and ends at step 6.
    EXPECT_EQ(startUp.pbScan->value(), 6);
    // The panel keeps a plain pointer to startUp, which lives on the stack, so it is cleared
    // before startUp is destroyed.
    rig.panel->frmProgress = nullptr;
}

TEST(VeluraCapture, ErasingTheCardAsksFirst)
{
    struct Case {
        int type;
        TAnswer answer;
        QStringList calls;
    };
    // No and Cancel send nothing; Yes sends one EraseAll, and two on types 6 and 7.
    const Case cases[] = {{0, anNo, {}},
                          {0, anCancel, {}},
                          {0, anYes, {"EraseAll(0)"}},
                          {6, anYes, {"EraseAll(0)", "EraseAll(0)"}},
                          {7, anYes, {"EraseAll(0)", "EraseAll(0)"}}};
    for (const Case& c : cases) {
        // One trace number per case: type times ten plus the answer.
        SCOPED_TRACE(c.type * 10 + c.answer);
        PanelRig rig(QString(), c.type);
        rig.Connect();
        rig.messages.Answers = {c.answer};
        Find<QAction>(*rig.panel, "acDeleteCard")->trigger();
        ASSERT_EQ(rig.messages.Questions.size(), 1u);
        const TQuestion& q = rig.messages.Questions[0];
        EXPECT_EQ(q.Text, "Smazat obsah paměťové karty?");
        EXPECT_EQ(q.Caption, "Lumivo");
        EXPECT_EQ(q.Buttons, qbYesNoCancel);
        // The default button is No, so accepting the question without a choice erases nothing.
        EXPECT_EQ(q.DefaultButton, anNo);
        EXPECT_EQ(q.Icon, qiQuestion);
        EXPECT_EQ(rig.camera->CallTexts(), c.calls);
        EXPECT_FALSE(rig.panel->Busy());
    }
    PanelRig rig;
    rig.Connect();
    // The camera is gone before the erase is confirmed, so the erase fails and ends in the lost
    // state with one message.
    rig.camera->Unplug();
    rig.messages.Answers = {anYes};
    Find<QAction>(*rig.panel, "acDeleteCard")->trigger();
    EXPECT_EQ(rig.MessageTexts(), QStringList{kLost});
    EXPECT_FALSE(rig.panel->Controller().Connected());
}

// --- Profiles ---

QStringList Only(const QStringList& calls, const QString& prefix)
{
    // Keeps only the calls that start with prefix, in their order.
    QStringList result;
    for (const QString& call : calls)
        if (call.startsWith(prefix))
            result << call;
    return result;
}

TEST(VeluraProfiles, MikroskopOnTypeZero)
{
    // The last argument is the stored profile number; 0 makes Standard active at the connection.
    PanelRig rig(QString(), 0, {}, {}, 0); // Standard at the connection
    rig.Connect();
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acStandard")->isChecked());
    Find<QAction>(*rig.panel, "acMicroscope")->trigger();
    const QStringList calls = rig.camera->CallTexts();
    EXPECT_EQ(config::Options->Profile, 1);
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbFlash")->currentText(), "Vypnutý");
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbCameraMode")->currentText(), "Auto");
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbExposureMetering")->currentText(), "Digitální ESP");
    EXPECT_EQ(Find<QSlider>(*rig.panel, "tbZoom")->value(), 210);
    EXPECT_EQ(Find<QSlider>(*rig.panel, "tbFocus")->value(), 240);
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbAperture")->currentText(), "5.6");
    EXPECT_EQ(Find<QLabel>(*rig.panel, "Label33")->text(), "1/125");
    // Mikroskop takes one test shot, at resolution 1 with flash 2, and erases it straight after
    // with EraseLast.
    EXPECT_EQ(calls.count("Capture(0, 0)"), 1);
    EXPECT_EQ(calls.count("EraseLast(0)"), 1);
    EXPECT_EQ(calls.mid(calls.indexOf("Capture(0, 0)") - 2, 4),
              (QStringList{"SetPropResolution(0, 1)", "SetPropFlash(0, 2)", "Capture(0, 0)", "EraseLast(0)"}));
    // Focus mode 3 then 2, the zoom sent twice at 210 and metering twice; the last call of the
    // profile is metering.
    EXPECT_EQ(Only(calls, "SetPropFocusMode"), (QStringList{"SetPropFocusMode(0, 3)", "SetPropFocusMode(0, 2)"}));
    EXPECT_EQ(Only(calls, "SetPropOpticalZoom"), (QStringList{"SetPropOpticalZoom(0, 210)", "SetPropOpticalZoom(0, 210)"}));
    EXPECT_EQ(Only(calls, "SetPropFocusPosition"), QStringList{"SetPropFocusPosition(0, 240)"});
    EXPECT_EQ(Only(calls, "SetPropMetering"), (QStringList{"SetPropMetering(0, 5)", "SetPropMetering(0, 5)"}));
    EXPECT_EQ(calls.last(), "SetPropMetering(0, 5)");
    EXPECT_TRUE(rig.camera->Card().empty());

    EXPECT_TRUE(Find<QAction>(*rig.panel, "acMicroscope")->isChecked());
    EXPECT_TRUE(Find<QToolButton>(*rig.panel, "btnMicroscope")->isChecked());
    for (QAction* other : {Find<QAction>(*rig.panel, "acStandard"), Find<QAction>(*rig.panel, "acMakro"), Find<QAction>(*rig.panel, "acUser")})
        EXPECT_FALSE(other->isChecked());
    EXPECT_TRUE(rig.ProfileMarked());
    EXPECT_FALSE(rig.progress.isVisible());
    // The profile's progress runs eight steps and ends on the last one, with the window hidden
    // again.
    EXPECT_EQ(rig.progress.pbScan->maximum(), 8);
    EXPECT_EQ(rig.progress.pbScan->value(), 8);
    EXPECT_TRUE(Find<QComboBox>(*rig.panel, "cbExposureAdjustment")->isEnabled());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acRefreshLCD")->isEnabled()) << "the live picture is on";
    EXPECT_TRUE(rig.messages.Messages.empty());

    // A single change afterwards leaves no profile pressed, and a capture keeps them all raised.
    Find<QComboBox>(*rig.panel, "cbSensitivity")->setCurrentIndex(2);
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbSensitivity"));
    rig.Capture();
    for (QAction* a : {Find<QAction>(*rig.panel, "acStandard"), Find<QAction>(*rig.panel, "acMicroscope"), Find<QAction>(*rig.panel, "acMakro"), Find<QAction>(*rig.panel, "acUser")})
        EXPECT_FALSE(a->isChecked());
    EXPECT_FALSE(rig.ProfileMarked());
}

TEST(VeluraProfiles, MakroAndTheK200W)
{
    {
        PanelRig rig;
        rig.Connect();
        Find<QAction>(*rig.panel, "acMakro")->trigger();
        // Makro sets mode index 0 and spot metering, and sends focus mode 1 once.
        EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbCameraMode")->currentIndex(), 0);
        EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbExposureMetering")->currentText(), "Bodové");
        EXPECT_EQ(Only(rig.camera->CallTexts(), "SetPropFocusMode"), QStringList{"SetPropFocusMode(0, 1)"});
        EXPECT_TRUE(Find<QAction>(*rig.panel, "acMakro")->isChecked());
        EXPECT_FALSE(Find<QAction>(*rig.panel, "acMicroscope")->isChecked());
    }
    // K-200W: ZoomK200, an aperture of 28 is "2.8", the first of ten; the test shot stays only on an empty card.
    for (const bool emptyCard : {true, false}) {
        SCOPED_TRACE(emptyCard);
        PanelRig rig(QString(), 6);
        rig.Connect();
        // On type 6 the connection's test shot stays on the empty card.
        ASSERT_EQ(rig.camera->Card().size(), 1u) << "the connection's test shot stayed";
        if (emptyCard) {
            rig.messages.Answers = {anYes};
            // Erasing the card makes the card empty before Makro runs, so Makro's test shot will
            // stay.
            Find<QAction>(*rig.panel, "acDeleteCard")->trigger();
            rig.camera->ClearCalls();
        }
        // Slot 2 is Makro here; its aperture 28 must show as the first of the ten entries.
        rig.panel->Profiles[2]->ApertureSize = 28;
        Find<QAction>(*rig.panel, "acMakro")->trigger();
        EXPECT_EQ(Find<QSlider>(*rig.panel, "tbZoom")->value(), rig.panel->Profiles[2]->ZoomK200);
        EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbAperture")->count(), 10);
        EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbAperture")->currentIndex(), 0);
        EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbAperture")->currentText(), "2.8");
        // The test shot is erased only when the card already held a picture; either way one
        // picture remains.
        EXPECT_EQ(rig.camera->CallTexts().count("EraseLast(0)"), emptyCard ? 0 : 1);
        EXPECT_EQ(rig.camera->Card().size(), 1u);
    }
}

TEST(VeluraProfiles, AFullCardSkipsTheTestShotOnly)
{
    PanelRig rig;
    rig.Connect();
    rig.camera->SetCardFull(true);
    bool progressUp = true;
    int stepAtWarning = -1;
    // Runs when the warning appears, recording whether the progress window was up and which step
    // the bar had reached.
    rig.messages.OnShow = [&](const TRecordingPresenter::Shown&) {
        progressUp = rig.progress.isVisible();
        stepAtWarning = rig.progress.pbScan->value();
    };
    Find<QAction>(*rig.panel, "acStandard")->trigger();
    EXPECT_EQ(rig.MessageTexts(), QStringList{"Paměťová karta je plná\n\rUvolněte místo pro další snímání.\n\rTlačítko „Smazat“ na tomto panelu smaže obsah karty."});
    // The progress window is hidden while the warning shows, yet the bar had already moved past 0.
    EXPECT_FALSE(progressUp) << "the warning is not covered by the progress window";
    EXPECT_GT(stepAtWarning, 0);
    EXPECT_FALSE(rig.camera->CallTexts().contains("Capture(0, 0)"));
    // Only the test shot is skipped; the profile's other settings are still sent and it stays
    // checked.
    EXPECT_TRUE(rig.camera->CallTexts().contains("SetPropResolution(0, 14)")) << "the remaining steps run";
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acStandard")->isChecked());
}

TEST(VeluraProfiles, UnpluggedDuringAProfileStopsAtTheNextCheck)
{
    // Calls of Makro after Mikroskop: 6 fails the zoom, 10 the card count, 13 the test shot, 16 the flash read-back.
    for (const int after : {0, 1, 6, 10, 13, 16}) {
        SCOPED_TRACE(after);
        PanelRig rig;
        rig.Connect();
        rig.camera->UnplugAfter(after);
        Find<QAction>(*rig.panel, "acMakro")->trigger();
        EXPECT_EQ(rig.MessageTexts(), QStringList{kLost});
        EXPECT_FALSE(rig.panel->Controller().Connected());
        EXPECT_FALSE(rig.progress.isVisible());
        EXPECT_FALSE(Find<QTimer>(*rig.panel, "Timer1")->isActive());
        // Nothing is sent after the failure but the attempt to restore the zoom.
        const QStringList calls = rig.camera->CallTexts();
        // The record holds the calls that succeeded, the one that failed, and a last attempt to
        // set the zoom back to 71.
        EXPECT_EQ(calls.size(), after + 2) << calls.join(' ').toStdString();
        EXPECT_EQ(calls.last(), "SetPropOpticalZoom(0, 71)");
        // The widgets tagged 10 are all disabled once the camera is lost.
        for (QWidget* w : rig.Tagged(10))
            EXPECT_FALSE(w->isEnabled());
    }
}

TEST(VeluraProfiles, AProfileNumberOutsideTheSlotsBecomesMikroskop)
{
    // -1, 4 and 77 lie outside the profile slots and must become 1, Mikroskop.
    for (const int stored : {-1, 4, 77}) {
        SCOPED_TRACE(stored);
        PanelRig rig(QString(), 0, {}, {}, stored);
        EXPECT_EQ(config::Options->Profile, 1) << "brought into range when the panel loads its profiles";
        // Written out of range again after loading, so that Connect has to correct it as well.
        config::Options->Profile = stored;
        rig.Connect();
        EXPECT_EQ(config::Options->Profile, 1);
        EXPECT_TRUE(Find<QAction>(*rig.panel, "acMicroscope")->isChecked());
        EXPECT_EQ(Find<QSlider>(*rig.panel, "tbZoom")->value(), 210);
    }
}

// The command line applies profiles through TDirectSettings: it must send exactly what the panel sends.
TEST(VeluraProfiles, DirectSettingsSendWhatThePanelSends)
{
    for (const int type : {0, 5, 6, 7}) {
        // Every camera type with every profile slot; the trace number is type times ten plus slot.
        for (int slot = 0; slot < config::kProfileCount; ++slot) {
            SCOPED_TRACE(type * 10 + slot);
            QStringList panelCalls;
            {
                PanelRig rig(QString(), type, {}, {}, slot);
                if (slot == 3) {
                    // A profile of the user's with values off the lists and the slider ranges.
                    rig.panel->Profiles[3]->WB = 12;
                    rig.panel->Profiles[3]->Zoom = rig.panel->Profiles[3]->ZoomK200 = rig.panel->Profiles[3]->ZoomK210 = 400;
                    rig.panel->Profiles[3]->Focus = 300;
                    rig.panel->Profiles[3]->Exposure = 2;
                    rig.panel->Profiles[3]->ShutterSpeed = 250;
                    rig.panel->Profiles[3]->ApertureSize = 71;
                    rig.panel->Profiles[3]->Mode = 1;
                    rig.panel->Profiles[3]->Resolution = 4;
                }
                rig.panel->show();
                const QStringList calls = rig.camera->CallTexts();
                // From just after the count check up to the last resolution call is the part the
                // profile sends.
                const qsizetype from = calls.indexOf("GetPropPicCount(0)") + 1;
                const qsizetype to = calls.lastIndexOf(QRegularExpression("SetPropResolution.*")) + 1;
                panelCalls = calls.mid(from, to - from);
                // And the settings a capture sends first.
                panelCalls << "--" << rig.SettingsSentByCapture();
            }
            test::TTempHome home;
            config::TProfile profile(config::kSlotKinds[static_cast<size_t>(slot)]);
            if (slot == 3) {
                profile.WB = 12;
                profile.Zoom = profile.ZoomK200 = profile.ZoomK210 = 400;
                profile.Focus = 300;
                profile.Exposure = 2;
                profile.ShutterSpeed = 250;
                profile.ApertureSize = 71;
                profile.Mode = 1;
                profile.Resolution = 4;
            }
            // The function passed in makes the virtual camera report the given type.
            auto owned = std::make_unique<VirtualCamera>(TVirtualCameraConfig{}, [type] { return type; });
            VirtualCamera* camera = owned.get();
            TZephDLL lib(std::move(owned));
            lib.Connect();
            // The record is cleared after Connect, so only the profile's calls and then the
            // capture settings are compared.
            camera->ClearCalls();
            TDirectSettings direct(lib, type);
            // Must succeed; the direct path's calls come first, then "--", then what
            // SendAllSettings sends, mirroring the panel's list.
            ASSERT_TRUE(ApplyProfileSettings(lib, profile, type, direct));
            QStringList directCalls = camera->CallTexts();
            camera->ClearCalls();
            direct.SendAllSettings();
            directCalls << "--" << camera->CallTexts();
            // The live-picture refreshes are only the panel's, so they are dropped from its list
            // before the comparison.
            panelCalls.removeAll("SetLcdMode(0, 2)"); // the panel's live-picture refreshes
            EXPECT_EQ(directCalls.join(' ').toStdString(), panelCalls.join(' ').toStdString());
        }
    }
}

} // namespace
} // namespace lumivo::camera
