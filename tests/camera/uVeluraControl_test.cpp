/*
 * Tests of the camera control panel. Each test builds the panel through a PanelRig, which pairs it
 * with a VirtualCamera, records every camera call as text and collects the messages shown to the
 * user. A test finds widgets, actions and the watchdog timer by object name and acts on them as a
 * user would. It then compares the exact call list, the panel's command log, the messages and the
 * enabled or visible state with what it expects. Faults come from the rig's fault string or from
 * calls on the camera such as FailCall, Unplug and UnplugAfter. Most checks clear the recorded
 * calls right before the action, so the list holds only that action's calls; log and configuration
 * files are read back from the rig's temporary home.
 */
#include "camera/core/VirtualCamera.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"
#include "platform/core/ProgramMessage.h"
#include "tests/camera/PanelRig.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>


namespace lumivo::camera {
namespace {

// A key pressed or released on the panel, as the keyboard delivers it.
void PressKey(QWidget& panel, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
{
    // sendEvent delivers the event synchronously, so the panel has handled the key before PressKey
    // returns and the caller can check the result at once.
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(&panel, &event);
}

// The quality code the camera is sent for each entry of the resolution list, picked one by one.
QStringList ResolutionCodesSent(PanelRig& rig)
{
    QStringList codes;
    QComboBox* box = Find<QComboBox>(*rig.panel, "cbResolution");
    for (int entry = 0; entry < box->count(); ++entry) {
        // Clearing before each choice keeps the calls of earlier entries out of the scan, so each
        // entry adds at most one code.
        rig.camera->ClearCalls();
        Choose(box, entry);
        // The prefix "SetPropResolution(0, " is 21 characters, so mid(21) strips it and chopped(1)
        // drops the closing parenthesis: "SetPropResolution(0, 14)" gives "14". An entry whose
        // choice sends no resolution call adds nothing, so the result can be shorter than the
        // list.
        for (const QString& call : rig.camera->CallTexts())
            if (call.startsWith(QLatin1String("SetPropResolution(0, ")))
                codes << call.mid(21).chopped(1);
    }
    return codes;
}

TEST(VeluraControl, AnUnpluggedCameraIsAMissingCamera)
{
    // With either fault string the camera drops during the connection made on show, and the panel
    // ends with a single message, the not-found text rather than the lost-camera one.
    for (const char* faults : {"unplug_after=0", "unplug_after=1"}) {
        SCOPED_TRACE(faults);
        PanelRig rig(QString::fromLatin1(faults));
        rig.panel->show();
        ASSERT_EQ(rig.messages.Messages.size(), 1u);
        EXPECT_EQ(rig.messages.Messages[0].Text, kNotFound);
        EXPECT_FALSE(rig.panel->Controller().Connected());
    }
}

TEST(VeluraControl, WithoutACameraShowingWarnsOnceAndLeavesOnlyConnectEnabled)
{
    // With no camera reported, showing the panel still starts the connection once; the test
    // expects one warning and no Connect call.
    PanelRig rig(QStringLiteral("cameras=0"));
    rig.panel->show();
    ASSERT_EQ(rig.messages.Messages.size(), 1u);
    EXPECT_EQ(rig.messages.Messages[0].Text, kNotFound);
    EXPECT_EQ(rig.messages.Messages[0].Kind, mkWarning);
    // Every widget carrying tag 10 or tag 5 must stay disabled; requiring at least 14 with tag 10
    // makes the check fail if the tagging disappears, not only if the enabling is wrong.
    const QList<QWidget*> tag10 = rig.Tagged(10);
    EXPECT_GE(tag10.size(), 14);
    for (QWidget* w : tag10)
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    for (QWidget* w : rig.Tagged(5))
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acConnect")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>(*rig.panel, "btnConnect")->isEnabled());
    EXPECT_FALSE(Find<QAction>(*rig.panel, "acCapture")->isEnabled());
    for (QToolButton* profile : {Find<QToolButton>(*rig.panel, "btnStandard"), Find<QToolButton>(*rig.panel, "btnMicroscope"), Find<QToolButton>(*rig.panel, "btnMakro"), Find<QToolButton>(*rig.panel, "btnUser")})
        EXPECT_FALSE(profile->isEnabled()) << profile->text().toStdString();
    // The not-connected label is shown with its text, and the watchdog is never started, so no
    // card polling happens without a camera.
    EXPECT_TRUE(Find<QLabel>(*rig.panel, "lblNotConnected")->isVisible());
    EXPECT_EQ(Find<QLabel>(*rig.panel, "lblNotConnected")->text(), "Fotoaparát není připojen");
    EXPECT_FALSE(Find<QTimer>(*rig.panel, "Timer1")->isActive());
    EXPECT_FALSE(rig.panel->Controller().Connected());
    // InitControl appears twice before the count query; since the count is zero, Connect is never
    // called.
    EXPECT_EQ(rig.camera->CallTexts(), (QStringList{"InitControl()", "InitControl()", "GetPropCameraCount()"}));
}

TEST(VeluraControl, TheDefaultBackendIsTheVirtualCameraWithItsFaultsFromTheEnvironment)
{
    test::TTempHome home;
    TRecordingPresenter messages;
    TScopedPresenter scope(&messages);
    // The panel reads the global Options, so the test creates it here and deletes it only after
    // the inner block has destroyed the panel, keeping Options alive for the panel's whole life.
    config::Options = new config::TOptions();
    // The panel below gets an empty backend factory, so it creates a VirtualCamera, which takes
    // its fault string from this variable while the panel is built.
    qputenv("LUMIVO_VIRTUAL_CAMERA", "cameras=0");
    {
        TfrmVeluraControl panel({});
        // Unsetting right after construction shows the value is read only then, and keeps it from
        // reaching later tests.
        qunsetenv("LUMIVO_VIRTUAL_CAMERA");
        ASSERT_NE(dynamic_cast<VirtualCamera*>(panel.Controller().Library()), nullptr);
        panel.show();
        ASSERT_EQ(messages.Messages.size(), 1u);
        EXPECT_EQ(messages.Messages[0].Text, kNotFound);
        // Counting that fails is the same as finding no camera.
        auto& camera = dynamic_cast<VirtualCamera&>(*panel.Controller().Library());
        camera.SetCameraCount(1);
        // The camera exists but its count query fails; connect then adds one message and stays
        // disconnected, and it succeeds once ClearFailures removes the fault.
        camera.FailCall("GetPropCameraCount");
        Find<QAction>(panel, "acConnect")->trigger();
        EXPECT_EQ(messages.Messages.size(), 2u);
        EXPECT_FALSE(panel.Controller().Connected());
        camera.ClearFailures();
        Find<QAction>(panel, "acConnect")->trigger();
        EXPECT_TRUE(panel.Controller().Connected());
    }
    delete config::Options;
    config::Options = nullptr;
}

TEST(VeluraControl, ALibraryThatCannotInitialiseLeavesThePanelWithoutCamera)
{
    PanelRig rig(QStringLiteral("init_fails"));
    // The error is reported while the rig builds the panel, before show, and has error kind rather
    // than the warning kind used for a missing camera.
    ASSERT_EQ(rig.MessageTexts(), QStringList{"Není zaregistrována komponenta pro snímání z fotoaparátu"});
    EXPECT_EQ(rig.messages.Messages[0].Kind, mkError);
    rig.panel->show();
    EXPECT_EQ(rig.messages.Messages.size(), 1u) << "no not-found warning on top";
    // Unlike the no-camera case, connect is disabled too, so the user cannot retry with this
    // library.
    EXPECT_FALSE(Find<QAction>(*rig.panel, "acConnect")->isEnabled());
    EXPECT_FALSE(Find<QComboBox>(*rig.panel, "cbWB")->isEnabled());
}

TEST(VeluraControl, ConnectingRunsTheConnectionSequenceAndStartsTheWatchdog)
{
    PanelRig rig;
    rig.panel->show();
    EXPECT_TRUE(rig.messages.Messages.empty());
    EXPECT_TRUE(rig.panel->Controller().Connected());
    // The profile of Options (Mikroskop by default) is applied between the card state and the live picture.
    EXPECT_EQ(rig.camera->CallTexts(),
              (QStringList{"InitControl()", "InitControl()", "GetPropCameraCount()", "Connect(0)",
                           "GetPropOpticalZoom(0)", "SetPropIsoSpeed(0, 0)", "GetRemainCount(0)",
                           "GetPropPicCount(0)", "GetExposureProp(0)", "SetPropMetering(0, 5)",
                           "SetPropIsoSpeed(0, 0)", "SetPropFocusMode(0, 3)", "SetPropFocusMode(0, 2)",
                           "SetPropWhiteBalance(0, 0)", "SetPropExpoBias(0, 0)", "SetPropOpticalZoom(0, 210)",
                           "SetPropOpticalZoom(0, 210)", "SetPropFocusPosition(0, 240)",
                           "SetExposureProp(0, 1, 56, 10, 8000, 0)", "GetRemainCount(0)", "GetPropPicCount(0)",
                           "SetPropResolution(0, 1)", "SetPropFlash(0, 2)", "Capture(0, 0)", "EraseLast(0)",
                           "SetPropFlash(0, 2)", "GetPropFlash(0)", "SetPropResolution(0, 14)",
                           "GetExposureProp(0)", "SetExposureProp(0, 2, 56, 10, 8000, 0)", "SetPropMetering(0, 5)",
                           "SetLcdMode(0, 2)"}));
    // The zoom read at connection, 71, is logged once; the tests below show the panel sending this
    // same value back when the camera is lost and when the panel closes.
    EXPECT_TRUE(rig.panel->CommandLog().filter(QStringLiteral(": InitialZoom = 71")).size() == 1);
    EXPECT_TRUE(Find<QTimer>(*rig.panel, "Timer1")->isActive());
    // While connected, the watchdog ticks every 2500 ms.
    EXPECT_EQ(Find<QTimer>(*rig.panel, "Timer1")->interval(), 2500);
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acLCD")->isChecked());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acRefreshLCD")->isEnabled());
    EXPECT_FALSE(Find<QAction>(*rig.panel, "acConnect")->isEnabled());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acCapture")->isEnabled());
    EXPECT_TRUE(Find<QComboBox>(*rig.panel, "cbWB")->isEnabled());
    EXPECT_FALSE(Find<QSlider>(*rig.panel, "tbShutter")->isEnabled()) << "shutter and aperture only show the profile";
    EXPECT_FALSE(Find<QComboBox>(*rig.panel, "cbAperture")->isEnabled());
    EXPECT_FALSE(Find<QSlider>(*rig.panel, "tbFocus")->isEnabled()) << "focus mode is not manual";
    EXPECT_EQ(rig.panel->windowTitle(), QStringLiteral("Ovládací panel digitálního fotoaparátu VELURA K-120"));
    EXPECT_EQ(Find<QLabel>(*rig.panel, "CoolBar2Band1")->text(), "Profily");
    // The button of the profile in Options (Mikroskop by default) is checked.
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acMicroscope")->isChecked());
    EXPECT_FALSE(Find<QAction>(*rig.panel, "acStandard")->isChecked());
    // section(": ", 1) keeps the text after the first ": ", which comes right after the seconds
    // because the time has no spaces: "12:34:56: Init" becomes "Init".
    QStringList logged;
    for (const QString& line : rig.panel->CommandLog())
        logged << line.section(QStringLiteral(": "), 1);
    // The log is not one line per camera call: the capture, the erase and several reads in the
    // sequence leave no line, while "Profile = 1" has no call of its own.
    EXPECT_EQ(logged, (QStringList{"Init", "Connect Camera", "CameraCount = 1", "Connect", "InitialZoom = 71",
                                   "isospeed = 0", "Profile = 1", "IsoSpeed = 0", "Focusmode = 2", "WB = 0",
                                   "ExpoBias = 0", "Zoom = 210", "Zoom = 210", "Focus = 240", "Flash = 2",
                                   "Resolution = 14", "LCD"}));
    // Each line begins with a two-digit hour, minute and second, followed by ": ".
    EXPECT_TRUE(rig.panel->CommandLog()[0].contains(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d: Init$")));
}

TEST(VeluraControl, WatchdogPollsTheCardUnlessACaptureRuns)
{
    // The fault string slows the capture, so Busy() is still true when the timer is fired below.
    PanelRig rig(QStringLiteral("capture_ms=300"));
    rig.Connect();
    Fire(Find<QTimer>(*rig.panel, "Timer1"));
    // One tick while idle sends exactly one call, the card poll.
    EXPECT_EQ(rig.camera->CallTexts(), QStringList{"GetRemainCount(0)"});
    rig.panel->CapturePicture();
    ASSERT_TRUE(rig.panel->Busy());
    // GetRemainCount is counted before the tick and again after WaitForCamera has let the capture
    // finish; equal counts mean the tick during the capture sent no poll.
    const int before = rig.camera->CallNames().count(QStringLiteral("GetRemainCount"));
    Fire(Find<QTimer>(*rig.panel, "Timer1"));
    rig.WaitForCamera();
    EXPECT_EQ(rig.camera->CallNames().count(QStringLiteral("GetRemainCount")), before) << "the watchdog kept out of the capture";
    rig.camera->ClearCalls();
    // Once the capture is over, a tick polls again with exactly one call.
    Fire(Find<QTimer>(*rig.panel, "Timer1"));
    EXPECT_EQ(rig.camera->CallTexts().size(), 1);
    // The timer drives the same handler (shortened here so the test does not wait 2.5 s).
    Find<QTimer>(*rig.panel, "Timer1")->setInterval(1);
    QElapsedTimer clock;
    clock.start();
    // Events are processed in slices of at most 20 ms until the real timer has fired twice. The
    // loop gives up after 2 s, so a timer that never fires fails the assertion instead of hanging.
    while (rig.camera->CallTexts().size() < 2 && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Find<QTimer>(*rig.panel, "Timer1")->stop();
    ASSERT_GE(rig.camera->CallTexts().size(), 2);
    // removeDuplicates returns how many entries it dropped. That equals size minus one only when
    // every call has the same text: three "GetRemainCount(0)" calls drop 2.
    EXPECT_EQ(rig.camera->CallTexts().removeDuplicates(), rig.camera->CallTexts().size() - 1)
        << "only card polls";
}

TEST(VeluraControl, ACameraLostShowsOneMessageAndLeavesThePanelDisconnected)
{
    PanelRig rig;
    rig.Connect();
    // Unplug makes the next poll fail, so a single tick is enough to put the panel into the lost
    // state.
    rig.camera->Unplug();
    Fire(Find<QTimer>(*rig.panel, "Timer1"));
    EXPECT_EQ(rig.MessageTexts(), QStringList{kLost});
    EXPECT_EQ(rig.messages.Messages[0].Kind, mkError);
    // Restoring the zoom fails at once, so the disconnection is not tried.
    EXPECT_EQ(rig.camera->CallTexts(), (QStringList{"GetRemainCount(0)", "SetPropOpticalZoom(0, 71)"}));
    EXPECT_FALSE(rig.panel->Controller().Connected());
    // After the loss the watchdog is stopped and connect is offered again, while capture, the
    // tagged controls and the profiles are disabled.
    EXPECT_FALSE(Find<QTimer>(*rig.panel, "Timer1")->isActive());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acConnect")->isEnabled());
    EXPECT_FALSE(Find<QAction>(*rig.panel, "acCapture")->isEnabled());
    for (QWidget* w : rig.Tagged(10))
        EXPECT_FALSE(w->isEnabled());
    EXPECT_FALSE(Find<QAction>(*rig.panel, "acMakro")->isEnabled()) << "profiles wait for a camera too";
    // isVisibleTo checks the label's visibility relative to the panel, so the result does not
    // depend on whether the panel window is on screen.
    EXPECT_TRUE(Find<QLabel>(*rig.panel, "lblNotConnected")->isVisibleTo(rig.panel.get()));
    rig.camera->Replug();
    Find<QAction>(*rig.panel, "acConnect")->trigger();
    ASSERT_TRUE(rig.panel->Controller().Connected());
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acMakro")->isEnabled());
    EXPECT_FALSE(Find<QLabel>(*rig.panel, "lblNotConnected")->isVisibleTo(rig.panel.get()));
    // After reconnecting, a tick and a setting go through without a further message, so the single
    // message from the loss remains the only one.
    Fire(Find<QTimer>(*rig.panel, "Timer1"));
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbFlash"));
    EXPECT_EQ(rig.messages.Messages.size(), 1u);
}

TEST(VeluraControl, UnpluggedInsideASettingHandlerStillGivesOneMessage)
{
    PanelRig rig;
    rig.Connect();
    rig.camera->UnplugAfter(1); // the white balance goes through, the live-picture refresh fails
    // Throughout these tests a setting is made in two steps, selecting the entry and then
    // ChooseAgain on the same box; the expected calls show the handler acting on the selected
    // entry.
    Find<QComboBox>(*rig.panel, "cbWB")->setCurrentIndex(1);
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbWB"));
    // The failure comes in the middle of a handler, yet the panel shows one lost-camera message,
    // just as for a failing poll.
    EXPECT_EQ(rig.MessageTexts(), QStringList{kLost});
    EXPECT_FALSE(rig.panel->Controller().Connected());
    EXPECT_FALSE(rig.panel->Busy()) << "the watchdog must poll again after the next connection";
    EXPECT_EQ(rig.camera->CallTexts().first(), "SetPropWhiteBalance(0, 1)");

    // Connecting again works once the camera is back.
    rig.camera->Replug();
    Find<QAction>(*rig.panel, "acConnect")->trigger();
    EXPECT_TRUE(rig.panel->Controller().Connected());
    EXPECT_TRUE(Find<QTimer>(*rig.panel, "Timer1")->isActive());
}

TEST(VeluraControl, AFailingSetterCountsAsALostCamera)
{
    PanelRig rig;
    rig.Connect();
    // FailCall makes only SetPropFlash fail while the camera stays plugged in; that failure gives
    // the same lost message and disconnection as an unplugged camera.
    rig.camera->FailCall("SetPropFlash");
    Find<QComboBox>(*rig.panel, "cbFlash")->setCurrentIndex(2);
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbFlash"));
    EXPECT_EQ(rig.MessageTexts(), QStringList{kLost}) << "the wrapper's error text does not reach the user";
    EXPECT_FALSE(rig.panel->Controller().Connected());
}

TEST(VeluraControl, FocusModeHandler)
{
    // Each case gives the list entry, the calls it must send and whether the focus slider and its
    // three labels end up enabled.
    struct Case {
        int entry;
        QStringList calls;
        bool focusEnabled;
    };
    // Only entry 2 enables the focus controls. Entry 1 sends two mode calls, the same pair seen in
    // the connection sequence, while entries 2 and 0 send one call each.
    const Case cases[] = {
        {1, {"SetPropFocusMode(0, 3)", "SetPropFocusMode(0, 2)"}, false},
        {2, {"SetPropFocusMode(0, 3)"}, true},
        {0, {"SetPropFocusMode(0, 1)"}, false},
    };
    PanelRig rig;
    rig.Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        rig.camera->ClearCalls();
        // Checking the Mikroskop profile first lets each case show that a manual change unchecks
        // it and clears the profile mark.
        Find<QAction>(*rig.panel, "acMicroscope")->setChecked(true);
        Find<QComboBox>(*rig.panel, "cbCameraMode")->setCurrentIndex(c.entry);
        ChooseAgain(Find<QComboBox>(*rig.panel, "cbCameraMode"));
        EXPECT_EQ(rig.camera->CallTexts(), c.calls);
        for (QWidget* w : {static_cast<QWidget*>(Find<QSlider>(*rig.panel, "tbFocus")), static_cast<QWidget*>(Find<QLabel>(*rig.panel, "lblFocus")),
                           static_cast<QWidget*>(Find<QLabel>(*rig.panel, "lblFocusMin")), static_cast<QWidget*>(Find<QLabel>(*rig.panel, "lblFocusMax"))})
            EXPECT_EQ(w->isEnabled(), c.focusEnabled);
        // The logged number is the entry plus one: entry 0 logs "Focusmode = 1" and entry 2 logs
        // "Focusmode = 3".
        EXPECT_TRUE(rig.panel->CommandLog().last().endsWith(QStringLiteral("Focusmode = %1").arg(c.entry + 1)));
        EXPECT_FALSE(rig.ProfileMarked());
        EXPECT_FALSE(Find<QAction>(*rig.panel, "acMicroscope")->isChecked());
    }
}

TEST(VeluraControl, SettingHandlersSendLogAndRefresh)
{
    struct Case {
        const char* name;
        std::function<void(TfrmVeluraControl&)> act;
        QStringList calls;
        QString log;
    };
    // The cases run in this order on one connected panel, and later ones rely on earlier ones. The
    // metering and shutter cases log nothing, so the last line is still "Focus = 60". Once the
    // live picture is off, the ISO change no longer sends SetLcdMode(0, 2).
    const std::vector<Case> cases = {
        {"quality TIFF", [](TfrmVeluraControl& p) { Find<QComboBox>(p, "cbResolution")->setCurrentIndex(4); ChooseAgain(Find<QComboBox>(p, "cbResolution")); },
         {"SetPropResolution(0, 38)"}, "Resolution = 38"},
        {"ISO 400", [](TfrmVeluraControl& p) { Find<QComboBox>(p, "cbSensitivity")->setCurrentIndex(3); ChooseAgain(Find<QComboBox>(p, "cbSensitivity")); },
         {"SetPropIsoSpeed(0, 3)", "SetLcdMode(0, 2)"}, "IsoSpeed = 3"},
        {"overcast", [](TfrmVeluraControl& p) { Find<QComboBox>(p, "cbWB")->setCurrentIndex(4); ChooseAgain(Find<QComboBox>(p, "cbWB")); },
         {"SetPropWhiteBalance(0, 255)", "SetLcdMode(0, 2)"}, "WB = 255"},
        {"flash off", [](TfrmVeluraControl& p) { Find<QComboBox>(p, "cbFlash")->setCurrentIndex(2); ChooseAgain(Find<QComboBox>(p, "cbFlash")); },
         {"SetPropFlash(0, 2)", "GetPropFlash(0)"}, "Flash = 2"},
        {"correction -2", [](TfrmVeluraControl& p) { Find<QComboBox>(p, "cbExposureAdjustment")->setCurrentIndex(0); ChooseAgain(Find<QComboBox>(p, "cbExposureAdjustment")); },
         {"SetPropExpoBias(0, -20)", "SetLcdMode(0, 2)"}, "ExpoBias = -20"},
        {"zoom", [](TfrmVeluraControl& p) { Find<QSlider>(p, "tbZoom")->setValue(101); },
         {"SetPropOpticalZoom(0, 101)"}, "Zoom = 101"},
        {"focus", [](TfrmVeluraControl& p) { Find<QSlider>(p, "tbFocus")->setValue(60); },
         {"SetPropFocusPosition(0, 60)"}, "Focus = 60"},
        {"spot metering", [](TfrmVeluraControl& p) { Find<QComboBox>(p, "cbExposureMetering")->setCurrentIndex(1); ChooseAgain(Find<QComboBox>(p, "cbExposureMetering")); },
         {"GetExposureProp(0)", "SetPropMetering(0, 3)"}, "Focus = 60"},
        {"shutter", [](TfrmVeluraControl& p) { Find<QSlider>(p, "tbShutter")->setValue(30); },
         {"SetExposureProp(0, 1, 56, 10, 16667, 0)"}, "Focus = 60"},
        {"metering after manual exposure", [](TfrmVeluraControl& p) { Find<QComboBox>(p, "cbExposureMetering")->setCurrentIndex(0); ChooseAgain(Find<QComboBox>(p, "cbExposureMetering")); },
         {"GetExposureProp(0)", "SetExposureProp(0, 2, 56, 10, 16667, 0)", "SetPropMetering(0, 5)"}, "Focus = 60"},
        {"live picture off", [](TfrmVeluraControl& p) { Find<QAction>(p, "acLCD")->trigger(); }, {"SetLcdMode(0, 1)"}, "LCD"},
        {"no refresh while off", [](TfrmVeluraControl& p) { Find<QComboBox>(p, "cbSensitivity")->setCurrentIndex(1); ChooseAgain(Find<QComboBox>(p, "cbSensitivity")); },
         {"SetPropIsoSpeed(0, 1)"}, "IsoSpeed = 1"},
    };
    PanelRig rig;
    rig.Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.camera->ClearCalls();
        c.act(*rig.panel);
        // List entries go out as codes rather than indexes: resolution entry 4 sends 38, white
        // balance entry 4 sends 255 and correction entry 0 sends -20. ISO, white balance and
        // correction also refresh the live picture, while resolution, flash, zoom and focus do
        // not.
        EXPECT_EQ(rig.camera->CallTexts(), c.calls);
        EXPECT_TRUE(rig.panel->CommandLog().last().endsWith(": " + c.log)) << rig.panel->CommandLog().last().toStdString();
        // No handler may leave the panel busy, because a busy panel keeps the watchdog from
        // polling, as the watchdog test shows.
        EXPECT_FALSE(rig.panel->Busy());
    }
    // The slider's tooltip shows the last focus value, and the shutter position 30 from the
    // shutter case shows as "1/60".
    EXPECT_EQ(Find<QSlider>(*rig.panel, "tbFocus")->toolTip(), "60");
    EXPECT_EQ(Find<QLabel>(*rig.panel, "Label33")->text(), "1/60");
    // The refresh action follows the live picture and is disabled once the picture is off.
    EXPECT_FALSE(Find<QAction>(*rig.panel, "acRefreshLCD")->isEnabled());
    EXPECT_TRUE(rig.messages.Messages.empty());
}

TEST(VeluraControl, AListWithoutSelectionSendsNothing)
{
    PanelRig rig;
    rig.Connect();
    // setCurrentIndex(-1) leaves each list with no selected entry; no handler sends anything for
    // such a list, and neither does a capture.
    for (QComboBox* box : {Find<QComboBox>(*rig.panel, "cbResolution"), Find<QComboBox>(*rig.panel, "cbSensitivity"), Find<QComboBox>(*rig.panel, "cbWB"), Find<QComboBox>(*rig.panel, "cbFlash"),
                           Find<QComboBox>(*rig.panel, "cbCameraMode"), Find<QComboBox>(*rig.panel, "cbExposureAdjustment"), Find<QComboBox>(*rig.panel, "cbExposureMetering"),
                           Find<QComboBox>(*rig.panel, "cbAperture")})
        box->setCurrentIndex(-1);
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbResolution"));
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbSensitivity"));
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbWB"));
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbFlash"));
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbCameraMode"));
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbExposureAdjustment"));
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbExposureMetering"));
    ChooseAgain(Find<QComboBox>(*rig.panel, "cbAperture"));
    EXPECT_TRUE(rig.camera->CallTexts().isEmpty()) << rig.camera->CallTexts().join(' ').toStdString();
    EXPECT_EQ(rig.SettingsSentByCapture(), QStringList()) << "nor does a capture";
    EXPECT_TRUE(rig.panel->Controller().Connected());
    EXPECT_TRUE(rig.messages.Messages.empty());
}

TEST(VeluraControl, CameraTypeSevenAndBackToZero)
{
    // PanelRig's second argument is the camera type; the test checks type 7's ranges, lists and
    // title, then switches the running panel to type 0.
    PanelRig rig(QString(), 7);
    rig.Connect();
    EXPECT_EQ(Find<QSlider>(*rig.panel, "tbShutter")->maximum(), 48);
    EXPECT_EQ(Find<QSlider>(*rig.panel, "tbZoom")->minimum(), 71);
    EXPECT_EQ(Find<QSlider>(*rig.panel, "tbZoom")->maximum(), 356);
    ASSERT_EQ(Find<QComboBox>(*rig.panel, "cbAperture")->count(), 7);
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbAperture")->itemText(0), "3.2");
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbAperture")->itemText(6), "7.1");
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbWB")->count(), 10);
    // The same five resolution entries send different codes per type: the first sends 20 here and
    // 14 under type 0.
    EXPECT_EQ(ResolutionCodesSent(rig), (QStringList{"20", "19", "2", "7", "48"}));
    EXPECT_TRUE(rig.panel->windowTitle().endsWith("VELURA K-210W"));
    Find<QSlider>(*rig.panel, "tbShutter")->setValue(48);
    EXPECT_EQ(Find<QLabel>(*rig.panel, "Label33")->text(), "1/4000");
    // 300 lies inside type 7's zoom range of 71 to 356 but above type 0's maximum of 213.
    Find<QSlider>(*rig.panel, "tbZoom")->setValue(300);

    rig.camera->ClearCalls();
    // ApplyCameraType also stores the type in the global Options. The zoom slider is held to type
    // 0's maximum, so 300 becomes 213 and that value is sent. The shutter moves from 48 to 42,
    // which shows as "1/1000".
    rig.panel->ApplyCameraType(0);
    EXPECT_EQ(config::Options->CameraType, 0);
    EXPECT_EQ(Find<QSlider>(*rig.panel, "tbZoom")->value(), 213);
    EXPECT_EQ(Find<QSlider>(*rig.panel, "tbShutter")->value(), 42);
    EXPECT_EQ(Find<QLabel>(*rig.panel, "Label33")->text(), "1/1000");
    // The shutter moves before the aperture list is refilled, so the old list's entry goes with it.
    EXPECT_EQ(rig.camera->CallTexts(),
              (QStringList{"SetPropOpticalZoom(0, 213)", "SetExposureProp(0, 1, 56, 10, 1000, 0)"}));
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbAperture")->count(), 13);
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbWB")->count(), 5);
    EXPECT_EQ(ResolutionCodesSent(rig), (QStringList{"14", "13", "9", "5", "38"}));
}

TEST(VeluraControl, ModelRowsShapeTheControls)
{
    struct Case {
        int type, apertures;
        const char* first;
        bool shape;
        int zoomMin, zoomMax;
    };
    // Type 6 is the only type shown with Shape1, and it has the wider zoom range of 57 to 229.
    // Type 5 has 14 apertures starting at 1.8; the other types start at 2.8.
    const Case cases[] = {{0, 13, "2.8", false, 71, 213}, {4, 13, "2.8", false, 71, 213},
                          {5, 14, "1.8", false, 71, 213}, {6, 10, "2.8", true, 57, 229}};
    PanelRig rig;
    rig.Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        rig.panel->ApplyCameraType(c.type);
        EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbAperture")->count(), c.apertures);
        // After the aperture list is refilled, its first entry is the current one.
        EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbAperture")->currentText(), c.first);
        EXPECT_EQ(Find<QFrame>(*rig.panel, "Shape1")->isVisibleTo(rig.panel.get()), c.shape);
        EXPECT_EQ(Find<QSlider>(*rig.panel, "tbZoom")->minimum(), c.zoomMin);
        EXPECT_EQ(Find<QSlider>(*rig.panel, "tbZoom")->maximum(), c.zoomMax);
    }
    // Same list kind (K-200W to K-190): entries and selection stay.
    rig.panel->ApplyCameraType(6);
    Find<QComboBox>(*rig.panel, "cbWB")->setCurrentIndex(7);
    rig.panel->ApplyCameraType(5);
    // Going from type 6 to 5 keeps the ten-entry white balance list and index 7, whereas the
    // change of list kind from 7 to 0 in the previous test leaves 5 entries.
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbWB")->count(), 10);
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbWB")->currentIndex(), 7);
}

TEST(VeluraControl, SendAllSettingsPutsEveryShownSettingOnTheCamera)
{
    PanelRig rig;
    rig.Connect();
    // The entries are set without ChooseAgain; SettingsSentByCapture then shows what a capture
    // puts on the camera for them.
    Find<QComboBox>(*rig.panel, "cbResolution")->setCurrentIndex(1);
    Find<QComboBox>(*rig.panel, "cbSensitivity")->setCurrentIndex(2);
    Find<QComboBox>(*rig.panel, "cbWB")->setCurrentIndex(4);
    Find<QComboBox>(*rig.panel, "cbFlash")->setCurrentIndex(3);
    Find<QComboBox>(*rig.panel, "cbCameraMode")->setCurrentIndex(1);
    Find<QComboBox>(*rig.panel, "cbExposureAdjustment")->setCurrentIndex(8);
    Find<QComboBox>(*rig.panel, "cbExposureMetering")->setCurrentIndex(1);
    const QStringList logBefore = rig.panel->CommandLog();
    // Settings go out in a fixed order: resolution, ISO, white balance, flash, focus mode,
    // correction, exposure and metering. Correction entry 8 goes out as 7, and focus mode entry 1
    // sends the same two calls as its handler.
    EXPECT_EQ(rig.SettingsSentByCapture(),
              (QStringList{"SetPropResolution(0, 13)", "SetPropIsoSpeed(0, 2)", "SetPropWhiteBalance(0, 255)",
                           "SetPropFlash(0, 3)", "SetPropFocusMode(0, 3)", "SetPropFocusMode(0, 2)",
                           "SetPropExpoBias(0, 7)", "GetExposureProp(0)", "SetExposureProp(0, 2, 56, 10, 8000, 0)",
                           "SetPropMetering(0, 3)"}));
    const QStringList logged = rig.panel->CommandLog().mid(logBefore.size());
    // The filter matches any new log line that names one of these settings, so the capture must
    // add none of them.
    EXPECT_TRUE(logged.filter(QRegularExpression("Resolution|Iso|WhiteBalance|Flash|Focus|Bias|Metering")).isEmpty())
        << "the settings are sent without a log line: " << logged.join('|').toStdString();
    EXPECT_FALSE(rig.panel->Busy());
}

TEST(VeluraControl, ClosingDisconnectsAndShowingAgainReconnects)
{
    PanelRig rig;
    rig.Connect();
    Find<QSlider>(*rig.panel, "tbZoom")->setValue(150);
    rig.camera->ClearCalls();
    rig.panel->close();
    // Closing turns the live picture off, sends back the zoom of 71 read at connection although
    // the slider is at 150, reads the zoom and disconnects, in that order.
    EXPECT_EQ(rig.camera->CallTexts(), (QStringList{"SetLcdMode(0, 1)", "SetPropOpticalZoom(0, 71)",
                                                    "GetPropOpticalZoom(0)", "DisConnect(0)"}));
    EXPECT_FALSE(rig.panel->Controller().Connected());
    EXPECT_FALSE(Find<QTimer>(*rig.panel, "Timer1")->isActive());
    EXPECT_TRUE(rig.panel->CommandLog().last().endsWith(": Disconnect"));
    rig.panel->show();
    // Showing the closed panel again connects without any message.
    EXPECT_TRUE(rig.panel->Controller().Connected());
    EXPECT_TRUE(rig.messages.Messages.empty());
}

TEST(VeluraControl, DestructionDisconnectsAndStoresTheProfiles)
{
    // The third argument holds the program's arguments; with "DEBUG" first of two, the command log
    // is also written to ZVTest.log in the temporary home.
    PanelRig rig(QString(), 0, {"DEBUG", "pic.jpg"});
    rig.Connect();
    // Changing the fourth profile's zoom shows that destruction writes the current profile values,
    // not only the element names.
    rig.panel->Profiles[3]->Zoom = 99;
    rig.panel.reset();
    const QByteArray xml = rig.home.read("config.xml");
    for (const char* element : {"<Default ", "<Microscope ", "<Makro ", "<User "})
        EXPECT_TRUE(xml.contains(element)) << element;
    EXPECT_TRUE(xml.contains("Zoom='99'"));
    // The file is trimmed before splitting, so a final newline does not create an empty last
    // entry. The last four lines are the live picture off, the zoom back to 71, the disconnect and
    // the "Free" line.
    const QList<QByteArray> log = rig.home.read("ZVTest.log").trimmed().split('\n');
    ASSERT_GE(log.size(), 4);
    EXPECT_TRUE(log[log.size() - 4].endsWith(": LCD = 1"));
    EXPECT_TRUE(log[log.size() - 3].endsWith(": Zoom = 71"));
    EXPECT_TRUE(log[log.size() - 2].endsWith(": Disconnect"));
    EXPECT_TRUE(log.last().endsWith(": Free"));
}

TEST(VeluraControl, DebugAsFirstOfTwoArgumentsWritesTheLogFileAtEveryLine)
{
    {
        // Lower-case "debug" works as well as upper case. After show the file ends with the "LCD"
        // line and holds exactly one line per command log entry.
        PanelRig rig(QString(), 0, {"debug", "pic.jpg"});
        rig.panel->show();
        const QByteArray log = rig.home.read("ZVTest.log");
        EXPECT_TRUE(log.contains(": Init\n"));
        EXPECT_TRUE(log.endsWith(": LCD\n"));
        EXPECT_EQ(log.count('\n'), rig.panel->CommandLog().size());
    }
    {
        // With "DEBUG" as the only argument, nothing is written until the log view is released.
        PanelRig rig(QString(), 0, {"DEBUG"});
        rig.panel->show();
        EXPECT_FALSE(QFile::exists(rig.home.file("ZVTest.log")));
        // Ctrl+Alt+F2 shows the log in place of the live picture; releasing writes the file.
        PressKey(*rig.panel, QEvent::KeyPress, Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_NE(Find<QListWidget>(*rig.panel, "LogView"), nullptr);
        // While it replaces the live picture frame, the log view lists every command log entry.
        EXPECT_EQ(Find<QListWidget>(*rig.panel, "LogView")->count(), rig.panel->CommandLog().size());
        EXPECT_FALSE(Find<QFrame>(*rig.panel, "pnlVideo")->isVisibleTo(rig.panel.get()));
        PressKey(*rig.panel, QEvent::KeyRelease, Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier);
        // On release the view is deleted, not just hidden, and the live picture frame comes back.
        EXPECT_EQ(rig.panel->findChild<QListWidget*>("LogView"), nullptr);
        EXPECT_TRUE(Find<QFrame>(*rig.panel, "pnlVideo")->isVisibleTo(rig.panel.get()));
        EXPECT_TRUE(rig.home.read("ZVTest.log").contains(": Connect Camera\n"));
    }
}

TEST(VeluraControl, WhatTheMainWindowUses)
{
    PanelRig rig;
    // The fullscreen action is checkable but hidden in the panel itself.
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acFullscreen")->isCheckable());
    EXPECT_FALSE(Find<QAction>(*rig.panel, "acFullscreen")->isVisible());
    // The capture caption is padded with five spaces on each side, and the second capture action
    // is bound to Ctrl+Return.
    EXPECT_EQ(Find<QAction>(*rig.panel, "acCapture")->text(), "     Nasnímat     ");
    EXPECT_EQ(Find<QAction>(*rig.panel, "acCapture2")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    struct Profile {
        QAction* action;
        const char* caption;
        const char* hint;
        int tag;
    };
    // Each profile action carries a caption, a tooltip and a tag read by TagOf, and the tags 0 to
    // 3 match each action's index in Profiles.
    const Profile profiles[] = {{Find<QAction>(*rig.panel, "acStandard"), "Standard", "Vybrat profil Standard", 0},
                                {Find<QAction>(*rig.panel, "acMicroscope"), "Mikroskop", "Vybrat profil Mikroskop", 1},
                                {Find<QAction>(*rig.panel, "acMakro"), "Makro", "Vybrat profil Makro", 2},
                                {Find<QAction>(*rig.panel, "acUser"), "Vlastní", "Vybrat profil Vlastní", 3}};
    for (const Profile& p : profiles) {
        EXPECT_EQ(p.action->text(), QString::fromUtf8(p.caption));
        EXPECT_EQ(p.action->toolTip(), QString::fromUtf8(p.hint));
        EXPECT_EQ(TfrmVeluraControl::TagOf(p.action), p.tag);
        EXPECT_TRUE(p.action->isCheckable());
    }
    // Standard stays checked until a connection applies the profile from Options; after that
    // Mikroskop is checked, as the connection test shows.
    EXPECT_TRUE(Find<QAction>(*rig.panel, "acStandard")->isChecked()) << "before the first connection";
    EXPECT_EQ(rig.panel->Profiles[0]->Name, "Standard");
    EXPECT_EQ(rig.panel->Profiles[1]->Name, "Mikroskop");
    EXPECT_EQ(rig.panel->Profiles[2]->Name, "Makro");
    EXPECT_EQ(rig.panel->Profiles[3]->Name, "Vlastní");
    // Before any connection the focus slider sits at 121, its upper label shows the infinity sign,
    // and metering offers two entries.
    EXPECT_EQ(Find<QSlider>(*rig.panel, "tbFocus")->value(), 121);
    EXPECT_EQ(Find<QLabel>(*rig.panel, "lblFocusMax")->text(), QStringLiteral("\u221E"));
    EXPECT_EQ(Find<QComboBox>(*rig.panel, "cbExposureMetering")->count(), 2);
}

} // namespace
} // namespace lumivo::camera

namespace lumivo::camera {
namespace {

TEST(VeluraControl, LiveImageSettingsAreRecordedOnlyWithAVideoDevice)
{
    PanelRig rig;
    // The values are set after the panel is built; the first destruction writes nothing because
    // that panel has no video device.
    config::Options->LiveImage = config::TLiveImageProp{720, 576, 0, 10, 20, 30, 40, 3, 15};
    // The panel records them as it goes.
    rig.panel.reset();
    EXPECT_FALSE(rig.home.read("config.xml").contains("LiveImage")) << "no device: nothing recorded";
    // A second panel with its own VirtualCamera factory; clearing NoVideoDevice before destruction
    // makes it write the LiveImage element.
    rig.panel = std::make_unique<TfrmVeluraControl>(QStringList(), [] { return std::make_unique<VirtualCamera>(); });
    rig.panel->NoVideoDevice = false;
    rig.panel.reset();
    const QByteArray xml = rig.home.read("config.xml");
    // The attribute order differs from the initializer order: the eighth value, 3, is written as
    // CompositeInput ahead of Brightness, and the ninth, 15, as BorderZoom.
    EXPECT_TRUE(xml.contains("<LiveImage Width='720' Height='576' TVFormat='0' CompositeInput='3' Brightness='10' "
                             "Contrast='20' Saturation='30' Hue='40' BorderZoom='15'"))
        << xml.toStdString();
}

} // namespace
} // namespace lumivo::camera

namespace lumivo::camera {
namespace {

TEST(VeluraControl, ThePanelSeesTheLogKeysBeforeItsControlsAndOnlyOnce)
{
    // Ctrl+Alt+L, and Ctrl+Alt+F2 where the desktop lets it through.
    for (const Qt::Key key : {Qt::Key_F2, Qt::Key_L}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        PanelRig rig;
        rig.panel->show();
        // Focus is put on the white balance list, and the keys go to the focused widget, so the
        // panel has to catch them before that child control handles them.
        Find<QComboBox>(*rig.panel, "cbWB")->setFocus();
        // When no widget of the application has focus, focusWidget returns null and the event goes
        // to the panel itself.
        QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : rig.panel.get();
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier | Qt::AltModifier);
        QApplication::sendEvent(first, &press);
        ASSERT_NE(Find<QListWidget>(*rig.panel, "LogView"), nullptr);
        QListWidget* shown = Find<QListWidget>(*rig.panel, "LogView");
        // Exactly one log view exists, so the key is not acted on a second time while it passes
        // from the child to the panel.
        EXPECT_EQ(rig.panel->findChildren<QListWidget*>().size(), 1);
        EXPECT_EQ(shown->count(), rig.panel->CommandLog().size());
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier | Qt::AltModifier);
        QApplication::sendEvent(first, &release);
        EXPECT_EQ(rig.panel->findChild<QListWidget*>("LogView"), nullptr);
        // Releasing writes the log file in this case as well.
        EXPECT_TRUE(rig.home.read("ZVTest.log").contains(": Connect Camera\n"));
    }
    // L without Ctrl+Alt is only a letter.
    PanelRig rig;
    PressKey(*rig.panel, QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(rig.panel->findChild<QListWidget*>("LogView"), nullptr);
}

} // namespace
} // namespace lumivo::camera

namespace lumivo::camera {
namespace {

// On a screen smaller than the panel (a small display, or a large scale), the window may be smaller than its
// controls: they keep the room their texts need and scroll; at its own size hint the panel needs no scrolling.
TEST(VeluraControl, AWindowSmallerThanTheControlsScrollsThemInsteadOfSqueezing)
{
    PanelRig rig;
    TfrmVeluraControl& panel = *rig.panel;
    panel.show();
    QWidget* content = Find<QScrollArea>(panel, "ScrollBox")->widget();
    // Several passes let posted layout and resize events, which can post further events, be
    // handled before anything is measured.
    auto settle = [] {
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::processEvents();
    };
    settle();
    // At 320 by 240 the window is smaller than its controls need, so the scroll area has to make
    // up the difference.
    panel.resize(320, 240);
    settle();
    EXPECT_EQ(panel.size(), QSize(320, 240)) << "the window's minimum does not hold it larger than the screen";
    // The content keeps at least its minimum size hint in both directions, so it is scrolled
    // rather than squeezed.
    EXPECT_GE(content->width(), content->minimumSizeHint().width());
    EXPECT_GE(content->height(), content->minimumSizeHint().height());
    // Label7 keeps at least the width its text needs, so its caption is not cut.
    EXPECT_GE(Find<QLabel>(panel, "Label7")->width(), Find<QLabel>(panel, "Label7")->sizeHint().width()) << "Vyvážení bílé barvy";
    EXPECT_TRUE(Find<QScrollArea>(panel, "ScrollBox")->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(Find<QScrollArea>(panel, "ScrollBox")->verticalScrollBar()->isVisible());
    // At the panel's own size hint, neither bar of the outer scroll area is shown.
    panel.resize(panel.sizeHint());
    settle();
    EXPECT_FALSE(Find<QScrollArea>(panel, "ScrollBox")->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(Find<QScrollArea>(panel, "ScrollBox")->verticalScrollBar()->isVisible());
    // Half of the 800-pixel offscreen screen: only the controls scroll sideways, the live picture keeps the width.
    panel.resize(400, panel.sizeHint().height());
    settle();
    EXPECT_FALSE(Find<QScrollArea>(panel, "ScrollBox")->horizontalScrollBar()->isVisible());
    EXPECT_LE(Find<QFrame>(panel, "pnlVideo")->width(), Find<QScrollArea>(panel, "ScrollBox")->viewport()->width());
    // The controls sit in their own inner scroll area. At 400 pixels wide it is the inner area
    // that shows a horizontal bar, while the outer one shows none.
    auto* controls = panel.findChild<QScrollArea*>(QStringLiteral("ControlsScroll"));
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->horizontalScrollBar()->isVisible());
    // The inner horizontal bar does not push the tab widget below its minimum height.
    EXPECT_GE(Find<QTabWidget>(panel, "pcControl")->height(), Find<QTabWidget>(panel, "pcControl")->minimumSizeHint().height()) << "the bar takes no room of theirs";
}

} // namespace
} // namespace lumivo::camera
