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
#include "workspace/ui/AppWindows.h"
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
#include <QWindow>
#include <gtest/gtest.h>

namespace lumivo::app {
namespace {

const char* const kTypeS =
    "K-110,K-120,K-125,K-130,K-140/K-141,K-150,K-160,K-170,K-130,K-185/K-180,K-190Z,K-200Z,K-210Z";

TEST(Startup, SecondCopyIsRefusedWithoutAWindow)
{
    test::TTempHome home;
    home.write(QStringLiteral("config.xml"), QByteArray());
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    platform::TInstanceMutex running; // the first copy holds the lock
    ASSERT_FALSE(running.AnotherInstanceRunning());

    TStartOutcome outcome{};
    EXPECT_EQ(LumivoMain({}, {}, &outcome), 0);
    EXPECT_EQ(outcome, TStartOutcome::Refused);
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_EQ(rec.Messages[0].Text, QStringLiteral("Program Lumivo je již spuštěn"));
    EXPECT_EQ(rec.Messages[0].Kind, mkInformation);
    EXPECT_TRUE(workspace::AppWindows().frmTwain.isNull());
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
    platform::WriteRegistryString(QStringLiteral("SupportedCamera"), QStringLiteral("Type_S"), QStringLiteral("stale"));

    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    TStartOutcome outcome{};
    EXPECT_EQ(LumivoMain({}, {}, &outcome), 0);
    EXPECT_EQ(outcome, TStartOutcome::HandedToWizard);
    for (int i = 0; i < 1000 && !QFileInfo::exists(record); ++i)
        QThread::msleep(10);
    EXPECT_EQ(home.read(QStringLiteral("wizard-args")), QByteArray("0:\n")) << "started with no arguments";
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("config.xml"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("config.ini"))));
    EXPECT_TRUE(workspace::AppWindows().frmTwain.isNull());
    EXPECT_TRUE(rec.Messages.empty());
    EXPECT_EQ(platform::ReadRegistryString(QStringLiteral("SupportedCamera"), QStringLiteral("Type_S")),
              QString::fromLatin1(kTypeS))
        << "the supported cameras are written also when the set-up program takes over";
    EXPECT_EQ(platform::RecordedProgramPath(), QCoreApplication::applicationFilePath())
        << "a set-up program kept in LUMIVO_HOME finds the program through the record";
}

TEST(Startup, AMissingSetupProgramIsReportedWithWhereItWasLookedFor)
{
    test::TTempHome home;
    if (QFileInfo::exists(platform::SetupWizardPath()))
        GTEST_SKIP() << "a set-up program lies beside the test";
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    EXPECT_EQ(LumivoMain({}, {}, nullptr), 1);
    ASSERT_EQ(rec.Messages.size(), 1u);
    EXPECT_EQ(rec.Messages[0].Kind, mkError);
    EXPECT_TRUE(rec.Messages[0].Text.contains(platform::SetupWizardPath())) << rec.Messages[0].Text.toStdString();
    EXPECT_TRUE(workspace::AppWindows().frmTwain.isNull());
}

TEST(Startup, OwnOptionsGoToTheSetupProgramForTheStartAfterIt)
{
    test::TTempHome home;
    const QString record = home.file(QStringLiteral("wizard-args"));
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
    EXPECT_EQ(home.read(QStringLiteral("wizard-args")), QByteArray("--camera virtual\n"));
}

TEST(Startup, RunsWithAnOldIniAndRetiresItAtTheEnd)
{
    test::TTempHome home;
    home.write(QStringLiteral("config.ini"), "[Lumivo]\r\nPicOnCard=1\r\nCameraType=2\r\n");
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);

    TStartupHooks hooks;
    hooks.RunMessageLoop = false;
    bool ran = false;
    hooks.OnRunning = [&](workspace::TfrmTwain& window) {
        ran = true;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumivo - Úprava a ukládání obrázku"));
        QStringList menus;
        for (QAction* a : window.menuBar()->actions())
            menus << a->text();
        EXPECT_EQ(menus, QStringList({"&Soubor", "&Upravit", "&Zobrazit", "&Nápověda"}));
        const workspace::TAppWindows& w = workspace::AppWindows();
        for (QWidget* created : {w.frmAdjust.data(), w.frmResize.data(), w.frmSetup.data(), w.frmProgress.data(), w.frmAbout.data(),
                                 w.frmPrintSetup.data(), w.frmInfo.data(), w.frmCompress.data(), w.frmGraphConfig.data(),
                                 w.frmVeluraControl.data()}) {
            ASSERT_NE(created, nullptr);
            EXPECT_FALSE(created->isVisible()) << "other windows wait until they are needed";
        }
        // The camera panel stays above the main window: a window manager is told it belongs to it.
        QWidget* panel = w.frmVeluraControl.data();
        panel->winId();
        EXPECT_EQ(panel->windowHandle()->transientParent(), window.windowHandle());
        EXPECT_EQ(panel->windowType(), Qt::Tool);
        ASSERT_NE(config::Options, nullptr);
        EXPECT_FALSE(config::Options->NoSave);
        EXPECT_TRUE(config::Options->PicOnCard);
        EXPECT_EQ(config::Options->CameraType, 2);
    };
    TStartOutcome outcome{};
    EXPECT_EQ(LumivoMain({QStringLiteral("-NOCAMERA")}, hooks, &outcome), 0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(outcome, TStartOutcome::Ran);
    EXPECT_TRUE(workspace::AppWindows().frmTwain.isNull()) << "every window is gone after the run";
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
    home.write(QStringLiteral("config.xml"), "<XML><Lumivo><General CameraType='0'/></Lumivo></XML>");
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);
    TStartupHooks hooks;
    hooks.RunMessageLoop = false;
    bool ran = false;
    hooks.OnRunning = [&](workspace::TfrmTwain&) {
        ran = true;
        const workspace::TAppWindows& w = workspace::AppWindows();
        for (QWidget* dialog : {w.frmAdjust.data(), w.frmResize.data(), w.frmSetup.data(), w.frmAbout.data(),
                                w.frmPrintSetup.data(), w.frmInfo.data(), w.frmCompress.data(), w.frmGraphConfig.data()}) {
            ASSERT_NE(dialog, nullptr);
            SCOPED_TRACE(dialog->objectName().toStdString());
            dialog->show();
            for (int pass = 0; pass < 4; ++pass)
                QCoreApplication::processEvents();
            EXPECT_EQ(dialog->windowType(), Qt::Dialog);
            EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
            EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
            EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
            dialog->hide();
        }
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
    hooks.OnRunning = [&](workspace::TfrmTwain& window) {
        ran = true;
        const workspace::TAppWindows& w = workspace::AppWindows();
        auto* panel = qobject_cast<camera::TfrmVeluraControl*>(w.frmVeluraControl.data());
        auto* setup = qobject_cast<config::TfrmSetup*>(w.frmSetup.data());
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(setup, nullptr);
        ASSERT_TRUE(setup->Camera.Connected);
        EXPECT_EQ(setup->Camera.Connected(), panel->Controller().Connected());
        EXPECT_TRUE(setup->Camera.StoreShownSettings);
        EXPECT_EQ(setup->Profiles[0], panel->Profiles[0].get());
        lumivo::test::Find<QToolButton>(*panel, "btnSetup")->click();
        ASSERT_TRUE(setup->isVisible());
        EXPECT_EQ(setup->eFolder->text(), QStringLiteral("/first"));

        // Another program rewrote the configuration and tells the running copy.
        home.write(QStringLiteral("config.xml"),
                   "<XML><Lumivo><General PicOnCard='True'/><Folders SaveFolder='/second'/></Lumivo></XML>");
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
    qputenv("LUMIVO_VIDEO", "virtual");
    TRecordingPresenter rec;
    TScopedPresenter scope(&rec);

    TStartupHooks hooks;
    hooks.RunMessageLoop = false;
    bool ran = false;
    hooks.OnRunning = [&](workspace::TfrmTwain&) {
        ran = true;
        const workspace::TAppWindows& w = workspace::AppWindows();
        auto* panel = qobject_cast<camera::TfrmVeluraControl*>(w.frmVeluraControl.data());
        auto* setup = qobject_cast<config::TfrmSetup*>(w.frmSetup.data());
        auto* graph = qobject_cast<video::TfrmGraphConfig*>(w.frmGraphConfig.data());
        ASSERT_TRUE(panel && setup && graph);
        panel->show();
        ASSERT_FALSE(panel->NoVideoDevice);
        lumivo::test::Find<QToolButton>(*panel, "btnSetup")->click();
        ASSERT_TRUE(setup->PageControl1->isTabVisible(3));
        EXPECT_EQ(setup->cbDevices->currentText(), panel->Cap->VideoCaptureDeviceName());

        // S-Video on the page, then Cancel: the panel puts the recorded composite input back on the device.
        setup->rbSVideo->click();
        EXPECT_EQ(video::GetVideoInputType(*panel->Cap), 3);
        setup->btnCancel->click();
        EXPECT_EQ(video::GetVideoInputType(*panel->Cap), 2);

        lumivo::test::Find<QToolButton>(*panel, "btnSetup")->click();
        setup->Button1->click();
        EXPECT_TRUE(graph->isVisible());
        EXPECT_EQ(graph->VideoCapture, panel->Cap);
        graph->btnCancel->click();
        setup->btnOk->click();
        EXPECT_FALSE(setup->isVisible());
        panel->close();
        config::Options->NoSave = true;
    };
    EXPECT_EQ(LumivoMain({QStringLiteral("-NOCAMERA"), QStringLiteral("--camera"), QStringLiteral("virtual")}, hooks), 0);
    qunsetenv("LUMIVO_VIDEO");
    EXPECT_TRUE(ran);
}

TEST(Startup, OwnOptionsAreCheckedBeforeAnythingElse)
{
    test::TTempHome home;
    TStartOutcome outcome{};
    EXPECT_EQ(LumivoMain({QStringLiteral("--post-message"), QStringLiteral("x")}, {}, &outcome), 2);
    EXPECT_EQ(outcome, TStartOutcome::BadArguments);
    outcome = {};
    EXPECT_EQ(LumivoMain({QStringLiteral("--video"), QStringLiteral("virtual:nosuch")}, {}, &outcome), 2);
    EXPECT_EQ(outcome, TStartOutcome::BadArguments);
    EXPECT_EQ(LumivoMain({QStringLiteral("--post-message"), QStringLiteral("40002")}, {}, &outcome), 1)
        << "no running copy to tell";
}

TEST(About, ShowsTheBuildOfTheExecutable)
{
    TfrmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("O programu:"));
    EXPECT_EQ(about.Label2->text(), QStringLiteral("Verze: 1.0"));
    EXPECT_EQ(about.Label1->text(), QStringLiteral("Build: 550"));
    EXPECT_EQ(about.Label1->pos(), QPoint(184, 152));

    test::TTempHome home;
    TfrmAbout unversioned(nullptr, home.write(QStringLiteral("plain"), "no note"));
    EXPECT_EQ(unversioned.Label1->text(), QStringLiteral("Build: 0"));
}

} // namespace
} // namespace lumivo::app

namespace lumivo::app {
namespace {

TEST(Startup, ProgramIconAndLauncherNameAreTheInstalledOnes)
{
    platform::InstallProgramIdentity();
    const QIcon icon = QApplication::windowIcon();
    for (int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const QPixmap pixmap = icon.pixmap(size, size);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(size, size));
    }
    EXPECT_EQ(QGuiApplication::desktopFileName(), "cz.lumivo.Lumivo");
}

} // namespace
} // namespace lumivo::app
