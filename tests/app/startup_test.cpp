/*
 * Drives LumivoMain end to end inside a temporary home folder and checks each kind of start: a
 * refused second copy, hand-over to the set-up program without a configuration, and a run that
 * retires config.ini into config.xml. It also checks the windows made and how they are linked, and
 * command lines refused first. Messages go to a TRecordingPresenter installed by TScopedPresenter.
 * TStartupHooks count windows, skip the message loop and inspect the live windows in OnRunning.
 * The last tests check the about box's build text and the installed icon and launcher name.
 */
#include "app/core/CommandLine.h"
#include "app/ui/uAbout.h"
#include "app/ui/uStartup.h"
#include "camera/core/CameraController.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"
#include "config/ui/uSetup.h"
#include "platform/core/AppFolder.h"
#include "platform/core/Messages.h"
#include "video/core/VideoUtils.h"
#include "video/ui/uGraphConfig.h"
#include "platform/core/InstanceGuard.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/ProgramSettings.h"
#include "platform/core/Registry.h"
#include "platform/ui/uAuxUtils.h"
#include "camera/ui/uProgress.h"
#include "formats/ui/uCompress.h"
#include "imaging/ui/uAdjust.h"
#include "imaging/ui/uResize.h"
#include "printing/ui/uPrintSetup.h"
#include "workspace/ui/uInfo.h"
#include "workspace/ui/uMain.h"

#include "tests/support/FindPart.h"
#include "tests/support/TempHome.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QThread>
#include <QPointer>
#include <QWindow>
#include <gtest/gtest.h>

namespace lumivo::app {
namespace {

// The supported-camera list that start-up is expected to write to the registry under
// SupportedCamera and Type_S, compared exactly as written.
const char* const kTypeS =
    "K-110,K-120,K-125,K-130,K-140/K-141,K-150,K-160,K-170,K-130,K-185/K-180,K-190Z,K-200Z,K-210Z";

// Hooks that count the windows a start makes.
TStartupHooks CountingWindows(int& made)
{
    TStartupHooks hooks;
    // The lambda captures made by reference, so the caller's int must outlive the LumivoMain call
    // that uses these hooks.
    hooks.OnWindowMade = [&made](QWidget&) { ++made; };
    return hooks;
}

TEST(Startup, SecondCopyIsRefusedWithoutAWindow)
{
    test::TTempHome home;
    home.write(QStringLiteral("config.xml"), QByteArray());
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    // The test's own lock plays the first copy. AnotherInstanceRunning is false for the holder
    // itself, which shows the lock was free before.
    platform::TInstanceMutex running; // the first copy holds the lock
    ASSERT_FALSE(running.AnotherInstanceRunning());

    TStartOutcome outcome{};
    int made = 0;
    // A refused start returns exit code 0, reports Refused and shows one information message.
    EXPECT_EQ(LumivoMain({}, CountingWindows(made), &outcome), 0);
    EXPECT_EQ(outcome, TStartOutcome::Refused);
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_EQ(rec.Messages[0].Text, QStringLiteral("Program Lumivo je již spuštěn"));
    EXPECT_EQ(rec.Messages[0].Kind, mkInformation);
    EXPECT_EQ(made, 0);
    // Options stays null: a refused start builds no options object.
    EXPECT_EQ(config::Options, nullptr);
}

TEST(Startup, NoConfigurationHandsOverToTheSetupProgram)
{
    test::TTempHome home;
    // A set-up program that records how it was started.
    const QString record = home.file(QStringLiteral("wizard-args"));
    const QString wizard = home.write(QStringLiteral("SetupWizard"),
                                      QStringLiteral("#!/bin/sh\necho \"$#:$*\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(record).toUtf8());
    QFile::setPermissions(wizard, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A stale value is planted so the test can see start-up overwrite it even though it hands
    // over.
    platform::WriteRegistryString(QStringLiteral("SupportedCamera"), QStringLiteral("Type_S"), QStringLiteral("stale"));

    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    TStartOutcome outcome{};
    int made = 0;
    // With no configuration the start reports HandedToWizard and returns 0, making no window, no
    // message and neither settings file.
    EXPECT_EQ(LumivoMain({}, CountingWindows(made), &outcome), 0);
    EXPECT_EQ(outcome, TStartOutcome::HandedToWizard);
    // Polls up to about ten seconds for the script's record, which may appear after LumivoMain has
    // returned.
    for (int i = 0; i < 1000 && !QFileInfo::exists(record); ++i)
        QThread::msleep(10);
    EXPECT_EQ(home.read(QStringLiteral("wizard-args")), QByteArray("0:\n")) << "started with no arguments";
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("config.xml"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("config.ini"))));
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(rec.Messages.empty());
    EXPECT_EQ(platform::ReadRegistryString(QStringLiteral("SupportedCamera"), QStringLiteral("Type_S")),
              QString::fromLatin1(kTypeS))
        << "the supported cameras are written also when the set-up program takes over";
    // Compared with the path of the running test binary, the program LumivoMain runs as here.
    EXPECT_EQ(platform::RecordedProgramPath(), QCoreApplication::applicationFilePath())
        << "a set-up program kept in LUMIVO_HOME finds the program through the record";
}

TEST(Startup, AMissingSetupProgramIsReportedWithWhereItWasLookedFor)
{
    test::TTempHome home;
    // Skipped when a set-up program would really be found, since then there is nothing missing to
    // report.
    if (QFileInfo::exists(platform::SetupWizardPath()))
        GTEST_SKIP() << "a set-up program lies beside the test";
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    int made = 0;
    // Exit code 1, with one error message that contains SetupWizardPath, and no window made.
    EXPECT_EQ(LumivoMain({}, CountingWindows(made), nullptr), 1);
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_EQ(rec.Messages[0].Kind, mkError);
    EXPECT_TRUE(rec.Messages[0].Text.contains(platform::SetupWizardPath())) << rec.Messages[0].Text.toStdString();
    EXPECT_EQ(made, 0);
}

TEST(Startup, OwnOptionsGoToTheSetupProgramForTheStartAfterIt)
{
    test::TTempHome home;
    const QString record = home.file(QStringLiteral("wizard-args"));
    // This script records only $*, so the expected text lists just what was passed on.
    const QString wizard = home.write(QStringLiteral("SetupWizard"),
                                      QStringLiteral("#!/bin/sh\necho \"$*\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(record).toUtf8());
    QFile::setPermissions(wizard, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    TStartOutcome outcome{};
    EXPECT_EQ(LumivoMain({QStringLiteral("--camera"), QStringLiteral("virtual"), QStringLiteral("-NOCAMERA")}, {}, &outcome), 0);
    EXPECT_EQ(outcome, TStartOutcome::HandedToWizard);
    EXPECT_TRUE(rec.Messages.empty());
    for (int i = 0; i < 1000 && !QFileInfo::exists(record); ++i)
        QThread::msleep(10);
    // The --camera option and its value are passed on to the set-up program; -NOCAMERA is not.
    EXPECT_EQ(home.read(QStringLiteral("wizard-args")), QByteArray("--camera virtual\n"));
}

TEST(Startup, RunsWithAnOldIniAndRetiresItAtTheEnd)
{
    test::TTempHome home;
    // An old-style ini with PicOnCard and camera type 2, with CRLF line ends, and no config.xml.
    home.write(QStringLiteral("config.ini"), "[Lumivo]\r\nPicOnCard=1\r\nCameraType=2\r\n");
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);

    TStartupHooks hooks;
    hooks.RunMessageLoop = false;
    // Every window as it is made, and which of them still stand when the camera panel goes.
    std::vector<QPointer<QWidget>> made;
    QStringList madeClasses;
    std::vector<bool> standingWhenThePanelWent;
    hooks.OnWindowMade = [&](QWidget& window) {
        made.emplace_back(&window);
        madeClasses << QString::fromLatin1(window.metaObject()->className());
    };
    bool ran = false;
    hooks.OnRunning = [&](const TProgramWindows& w) {
        ran = true;
        workspace::TfrmTwain& window = *w.frmTwain;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumivo - Úprava a ukládání obrázku"));
        QStringList menus;
        for (QAction* a : window.menuBar()->actions())
            menus << a->text();
        EXPECT_EQ(menus, QStringList({"&Soubor", "&Upravit", "&Zobrazit", "&Nápověda"}));
        // The expected order of creation. Index 0 is the main window, the only one allowed to be
        // visible at this point.
        const std::vector<QWidget*> windows{w.frmTwain, w.frmAdjust, w.frmResize, w.frmSetup, w.frmProgress, w.frmAbout,
                                            w.frmPrintSetup, w.frmInfo, w.frmCompress, w.frmGraphConfig, w.frmVeluraControl};
        ASSERT_EQ(made.size(), windows.size()) << "every window once";
        for (size_t i = 0; i < windows.size(); ++i) {
            EXPECT_EQ(made[i].data(), windows[i]) << "made in the order of the run's windows: " << i;
            if (i > 0) {
                EXPECT_FALSE(windows[i]->isVisible()) << "other windows wait until they are needed";
            }
        }
        // The main window works with the windows start-up made, not copies of its own.
        EXPECT_EQ(window.LinkedWindows().frmInfo, w.frmInfo);
        EXPECT_EQ(window.LinkedWindows().frmCompress, w.frmCompress);
        EXPECT_EQ(window.LinkedWindows().frmVeluraControl, w.frmVeluraControl);
        // When the panel is destroyed, records for each other window whether it still exists; the
        // ten trues checked after the run mean the panel went before all of them.
        QObject::connect(w.frmVeluraControl, &QObject::destroyed, [&] {
            for (const QPointer<QWidget>& other : made)
                if (other != w.frmVeluraControl)
                    standingWhenThePanelWent.push_back(!other.isNull());
        });
        // The camera panel stays above the main window: a window manager is told it belongs to it.
        QWidget* panel = w.frmVeluraControl;
        // winId forces a native window, so windowHandle is not null and its transient parent can
        // be read.
        panel->winId();
        EXPECT_EQ(panel->windowHandle()->transientParent(), window.windowHandle());
        EXPECT_EQ(panel->windowType(), Qt::Tool);
        // Values from config.ini reached Options, and NoSave stays false, so the end of the run
        // writes config.xml.
        ASSERT_NE(config::Options, nullptr);
        EXPECT_FALSE(config::Options->NoSave);
        EXPECT_TRUE(config::Options->PicOnCard);
        EXPECT_EQ(config::Options->CameraType, 2);
    };
    TStartOutcome outcome{};
    EXPECT_EQ(LumivoMain({QStringLiteral("-NOCAMERA")}, hooks, &outcome), 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(outcome, TStartOutcome::Ran);
    EXPECT_EQ(madeClasses, QStringList({"lumivo::workspace::TfrmTwain", "lumivo::imaging::TfrmAdjust",
                                        "lumivo::imaging::TfrmResize", "lumivo::config::TfrmSetup",
                                        "lumivo::camera::TfrmProgress", "lumivo::app::TfrmAbout",
                                        "lumivo::printing::TfrmPrintSetup", "lumivo::workspace::TfrmInfo",
                                        "lumivo::formats::TfrmCompress", "lumivo::video::TfrmGraphConfig",
                                        "lumivo::camera::TfrmVeluraControl"}));
    // All eleven windows have been deleted by the time LumivoMain returns.
    for (const QPointer<QWidget>& window : made)
        EXPECT_TRUE(window.isNull()) << "every window is gone after the run";
    // The panel disconnects the camera and writes its profiles while every other window still stands.
    EXPECT_EQ(standingWhenThePanelWent, std::vector<bool>(10, true));
    // After the run Options is reset, the settings sit in config.xml with CameraType='2', and
    // config.ini has been removed.
    EXPECT_EQ(config::Options, nullptr);
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("config.xml"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("config.ini"))));
    EXPECT_TRUE(home.read(QStringLiteral("config.xml")).contains("CameraType='2'"));
}

// Dialogs are dialogs to a window manager: no minimise or maximise buttons asked for, and a size of their own
// (a window manager that draws a maximise button anyway leaves it disabled).
TEST(Startup, DialogsAskForNoMinimiseOrMaximiseAndKeepTheirSize)
{
    test::TTempHome home;
    // A minimal config.xml with camera type 0 is enough for a normal run.
    home.write(QStringLiteral("config.xml"), "<XML><Lumivo><General CameraType='0'/></Lumivo></XML>");
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    TStartupHooks hooks;
    hooks.RunMessageLoop = false;
    bool ran = false;
    hooks.OnRunning = [&](const TProgramWindows& w) {
        ran = true;
        // The dialogs the run made; the main window and the camera panel are left out.
        for (QWidget* dialog : std::initializer_list<QWidget*>{w.frmAdjust, w.frmResize, w.frmSetup, w.frmAbout, w.frmPrintSetup,
                                                               w.frmInfo, w.frmCompress, w.frmGraphConfig}) {
            ASSERT_NE(dialog, nullptr);
            SCOPED_TRACE(dialog->objectName().toStdString());
            dialog->show();
            // A few passes of the event queue let the show settle before the window type, flags
            // and sizes are read.
            for (int pass = 0; pass < 4; ++pass)
                QCoreApplication::processEvents();
            EXPECT_EQ(dialog->windowType(), Qt::Dialog);
            EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
            EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
            // A fixed size shows as an equal minimum and maximum size.
            EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
            dialog->hide();
        }
        // Set before the run ends, as in the other tests here that do not check the written
        // configuration.
        config::Options->NoSave = true;
    };
    EXPECT_EQ(LumivoMain({QStringLiteral("-NOCAMERA")}, hooks), 0);
    EXPECT_TRUE(ran);
}

TEST(Startup, PanelOpensTheSettingsWindowWhichFollowsAReloadedConfiguration)
{
    test::TTempHome home;
    home.write(QStringLiteral("config.xml"), "<XML><Lumivo><Folders SaveFolder='/first'/></Lumivo></XML>");
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);

    TStartupHooks hooks;
    hooks.RunMessageLoop = false;
    bool ran = false;
    hooks.OnRunning = [&](const TProgramWindows& w) {
        ran = true;
        workspace::TfrmTwain& window = *w.frmTwain;
        camera::TfrmVeluraControl* panel = w.frmVeluraControl;
        config::TfrmSetup* setup = w.frmSetup;
        // Camera.Connected must be set before the next line calls it, and it has to report what
        // the panel's controller reports.
        ASSERT_TRUE(setup->Camera.Connected);
        EXPECT_EQ(setup->Camera.Connected(), panel->Controller().Connected());
        EXPECT_TRUE(setup->Camera.StoreShownSettings);
        // The settings window holds the panel's first profile object itself, not a copy.
        EXPECT_EQ(setup->Profiles[0], panel->Profiles[0].get());
        // Find locates the panel's btnSetup tool button by object name. Clicking it shows the
        // settings window filled from config.xml (/first).
        lumivo::test::Find<QToolButton>(*panel, "btnSetup")->click();
        ASSERT_TRUE(setup->isVisible());
        EXPECT_EQ(setup->eFolder->text(), QStringLiteral("/first"));

        // Another program rewrote the configuration and tells the running copy.
        home.write(QStringLiteral("config.xml"),
                   "<XML><Lumivo><General PicOnCard='True'/><Folders SaveFolder='/second'/></Lumivo></XML>");
        // sendEvent delivers the message at once, so the settings window has reloaded the
        // rewritten file by the next line.
        TWindowMessageEvent changed(WM_CONFIG_CHANGED);
        QCoreApplication::sendEvent(&window, &changed);
        EXPECT_EQ(setup->eFolder->text(), QStringLiteral("/second"));
        EXPECT_TRUE(setup->cbPicOnCard->isChecked());
        setup->btnCancel->click();
        config::Options->NoSave = true;
    };
    EXPECT_EQ(LumivoMain({QStringLiteral("-NOCAMERA")}, hooks), 0);
    EXPECT_TRUE(ran);
}

TEST(Startup, SettingsWindowWorksOnThePanelsVideoDevice)
{
    test::TTempHome home;
    home.write(QStringLiteral("config.xml"), "<XML><Lumivo><General CameraType='0'/></Lumivo></XML>");
    // LUMIVO_VIDEO selects the virtual video device so the panel has one; it is unset after
    // LumivoMain returns.
    qputenv("LUMIVO_VIDEO", "virtual");
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);

    TStartupHooks hooks;
    hooks.RunMessageLoop = false;
    bool ran = false;
    hooks.OnRunning = [&](const TProgramWindows& w) {
        ran = true;
        camera::TfrmVeluraControl* panel = w.frmVeluraControl;
        config::TfrmSetup* setup = w.frmSetup;
        video::TfrmGraphConfig* graph = w.frmGraphConfig;
        panel->show();
        ASSERT_FALSE(panel->NoVideoDevice);
        lumivo::test::Find<QToolButton>(*panel, "btnSetup")->click();
        // The settings window shows its page at index 3, and the device list shows the panel's
        // capture device by name.
        ASSERT_TRUE(setup->PageControl1->isTabVisible(3));
        EXPECT_EQ(setup->cbDevices->currentText(), panel->Cap->VideoCaptureDeviceName());

        // S-Video on the page, then Cancel: the panel puts the recorded composite input back on the device.
        setup->rbSVideo->click();
        // Clicking the radio button changes the device's input at once, before OK or Cancel is
        // pressed.
        EXPECT_EQ(video::GetVideoInputType(*panel->Cap), 3);
        setup->btnCancel->click();
        EXPECT_EQ(video::GetVideoInputType(*panel->Cap), 2);

        lumivo::test::Find<QToolButton>(*panel, "btnSetup")->click();
        // Button1 opens the graph configuration window on the same capture object the panel uses.
        setup->Button1->click();
        EXPECT_TRUE(graph->isVisible());
        EXPECT_EQ(graph->VideoCapture, panel->Cap);
        graph->btnCancel->click();
        setup->btnOk->click();
        EXPECT_FALSE(setup->isVisible());
        panel->close();
        config::Options->NoSave = true;
    };
    // --camera virtual on the command line selects the virtual camera backend for this run.
    EXPECT_EQ(LumivoMain({QStringLiteral("-NOCAMERA"), QStringLiteral("--camera"), QStringLiteral("virtual")}, hooks), 0);
    qunsetenv("LUMIVO_VIDEO");
    EXPECT_TRUE(ran);
}

// A command line the program does not understand is refused before anything else, with one error box saying
// why and how the program is started, and exit code 2; an unknown option is not taken for a picture.
TEST(Startup, CommandLineIsCheckedBeforeAnythingElse)
{
    test::TTempHome home;
    home.write(QStringLiteral("config.xml"), QByteArray());
    // Each list fails for a different reason: a bad message number, an unknown video profile, an
    // unknown option after -NOCAMERA, a repeated --camera, and an empty --camera value.
    const QStringList bad[] = {
        {"--post-message", "x"},
        {"--video", "virtual:nosuch"},
        {"-NOCAMERA", "--no-camera"},
        {"--camera", "virtual", "--camera", "gphoto2"},
        {"--camera="},
    };
    for (const QStringList& args : bad) {
        SCOPED_TRACE(args.join(' ').toStdString());
        TRecordingPresenter rec;
        TScopedPresenter scope(&rec);
        int made = 0;
        TStartOutcome outcome{};
        // Every refusal returns 2, reports BadArguments and makes no window.
        EXPECT_EQ(LumivoMain(args, CountingWindows(made), &outcome), 2);
        EXPECT_EQ(outcome, TStartOutcome::BadArguments);
        EXPECT_EQ(made, 0);
        ASSERT_EQ(rec.Messages.size(), 1u);
        EXPECT_EQ(rec.Messages[0].Kind, mkError);
        // Each refusal's single error message ends with the usage text from CommandLineUsage.
        EXPECT_TRUE(rec.Messages[0].Text.endsWith(CommandLineUsage())) << rec.Messages[0].Text.toStdString();
    }
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    TStartOutcome outcome{};
    EXPECT_EQ(LumivoMain({QStringLiteral("--no-camera")}, {}, &outcome), 2);
    ASSERT_EQ(rec.Messages.size(), 1u);
    // The reason comes first and is separated from the usage text by a blank line.
    EXPECT_TRUE(rec.Messages[0].Text.startsWith(QStringLiteral("Neznámá volba: --no-camera\n\n")));
    // A valid --post-message passes the parser, so the result is not 2. It is 1 because no running
    // copy receives it.
    EXPECT_EQ(LumivoMain({QStringLiteral("--post-message"), QStringLiteral("40002")}, {}, &outcome), 1)
        << "no running copy to tell";
}

TEST(About, ShowsTheBuildOfTheExecutable)
{
    TfrmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("O programu:"));
    EXPECT_EQ(about.Label2->text(), QStringLiteral("Verze: 1.0"));
    // The default constructor shows build 550 for the test executable, at the fixed label position
    // checked next.
    EXPECT_EQ(about.Label1->text(), QStringLiteral("Build: 550"));
    EXPECT_EQ(about.Label1->pos(), QPoint(184, 152));

    test::TTempHome home;
    // Given a file that holds no build note, the about box falls back to Build: 0.
    TfrmAbout unversioned(nullptr, home.write(QStringLiteral("plain"), "no note"));
    EXPECT_EQ(unversioned.Label1->text(), QStringLiteral("Build: 0"));
}

} // namespace
} // namespace lumivo::app

namespace lumivo::app {
namespace {

TEST(Startup, ProgramIconAndLauncherNameAreTheInstalledOnes)
{
    // Installs the window icon and desktop file name that the checks below read back.
    platform::InstallProgramIdentity();
    const QIcon icon = QApplication::windowIcon();
    for (int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        // Each requested size must come back at exactly that size: 16, 48 and 256.
        const QPixmap pixmap = icon.pixmap(size, size);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(size, size));
    }
    EXPECT_EQ(QGuiApplication::desktopFileName(), "cz.lumivo.Lumivo");
}

} // namespace
} // namespace lumivo::app
