#include "app/ui/uStartup.h"

#include "app/ui/uAbout.h"
#include "camera/core/CameraBackend.h"
#include "camera/core/CameraCommands.h"
#include "camera/core/CameraController.h"
#include "config/core/uOptions.h"
#include "config/ui/uSetup.h"
#include "platform/core/AppFolder.h"
#include "platform/core/Error.h"
#include "platform/core/InstanceGuard.h"
#include "platform/core/Messages.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/ProgramSettings.h"
#include "platform/core/Registry.h"
#include "platform/core/SettingsFile.h"
#include "platform/core/WindowSocket.h"
#include "platform/ui/uAuxUtils.h"
#include "video/core/VideoCapture.h"
#include "video/ui/uGraphConfig.h"
#include "workspace/ui/AppWindows.h"
#include "workspace/ui/uInfo.h"
#include "workspace/ui/uMain.h"
#include "camera/ui/uProgress.h"
#include "camera/ui/uVeluraControl.h"
#include "formats/ui/uCompress.h"
#include "imaging/ui/uAdjust.h"
#include "imaging/ui/uResize.h"
#include "printing/ui/uPrintSetup.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>
#include <memory>

namespace lumivo::app {
namespace {

// The settings window meets the panel in whether its controller is connected, the record of the settings it
// shows and its profiles; it never reads the panel's controls and knows none of the camera's classes.
void LinkSetupToPanel(config::TfrmSetup& setup, camera::TfrmVeluraControl& panel)
{
    setup.Camera.Connected = [&panel] { return panel.Controller().Connected(); };
    setup.Camera.StoreShownSettings = [&panel](config::TProfile& profile) {
        camera::StoreShownSettings(panel.ShownSettings(), profile);
    };
    for (int slot = 0; slot < config::kProfileCount; ++slot)
        setup.Profiles[static_cast<size_t>(slot)] = panel.Profiles[static_cast<size_t>(slot)].get();
    setup.ProfileStored = [&panel](int slot) { panel.CheckProfileByTag(slot); };
    setup.HasVideoDevice = [&panel] { return !panel.NoVideoDevice; };
    setup.CameraTypeChanged = [&panel] {
        panel.ApplyCameraType(-1);
        panel.raise();
        panel.activateWindow();
    };
}

void Report(TStartOutcome* outcome, TStartOutcome value)
{
    if (outcome)
        *outcome = value;
}

} // namespace

int LumivoMain(QStringList arguments, const TStartupHooks& hooks, TStartOutcome* outcome)
{
    // Our own options leave the list before the windows read the command line.
    camera::TOwnOptions own;
    try {
        own = camera::TakeOwnOptions(arguments);
    } catch (const Error& e) {
        QTextStream(stderr) << e.text() << '\n';
        Report(outcome, TStartOutcome::BadArguments);
        return 2;
    }
    if (!own.Video.isEmpty()) {
        try {
            video::TVideoChoice::Parse(own.Video);
        } catch (const Error& e) {
            QTextStream(stderr) << e.text() << '\n';
            Report(outcome, TStartOutcome::BadArguments);
            return 2;
        }
        video::SetVideoOption(own.Video);
    }
    // The language before the first window or message: "--lang cs|en", else the locale, else Czech.
    if (!platform::InstallLanguageFromArguments(arguments)) {
        Report(outcome, TStartOutcome::BadArguments);
        return 2;
    }
    if (own.HasPostMessage) {
        // "lumivo --post-message 40002": tell the running copy, as the set-up program does.
        Report(outcome, TStartOutcome::Ran);
        return platform::PostWindowMessage(QStringLiteral("TfrmTwain"), own.PostMessage) ? 0 : 1;
    }

    if (own.AutoSave)
        platform::SetAutoSaveForRun(true);

    // Module initialisation: the instance lock first, then the options (not when another copy runs).
    platform::TInstanceMutex mutex;
    const bool anotherInstanceRunning = mutex.AnotherInstanceRunning();
    if (!RunGuarded([&] { config::CreateOptions(anotherInstanceRunning); }) && !config::Options)
        return 1;

    if (platform::FindOtherInstance() || platform::FindOtherEdition() || anotherInstanceRunning) {
        ShowProgramMessage(QStringLiteral("Program Lumivo je již spuštěn"), mkInformation);
        // A start that is refused makes no configuration of its own.
        if (config::Options && !platform::SettingsFileExists(platform::AppFile(QStringLiteral("config.xml"))))
            config::Options->NoSave = true;
        RunGuarded([] { config::FreeOptions(); });
        Report(outcome, TStartOutcome::Refused);
        return 0;
    }

    platform::RegisterSupportedCameras();

    // A settings file that is there but cannot be read (a link that leads nowhere included) has been reported;
    // the run goes on without it rather than hand a user who has settings to the first-run set-up.
    if (!platform::SettingsFileExists(platform::AppFile(QStringLiteral("config.xml"))) &&
        !platform::SettingsFileExists(platform::AppFile(QStringLiteral("config.ini")))) {
        config::Options->NoSave = true;
        // The set-up program starts Lumivo again when it is done; our own options go along for that start.
        QStringList forwarded;
        if (!own.Camera.isEmpty())
            forwarded << QStringLiteral("--camera") << own.Camera;
        if (!own.Video.isEmpty())
            forwarded << QStringLiteral("--video") << own.Video;
        const bool started = platform::StartSetupWizard(forwarded);
        RunGuarded([] { config::FreeOptions(); });
        if (!started) {
            // Ending silently would leave the user with nothing on the screen and no idea why.
            ShowProgramMessage(QStringLiteral("Program nemá nastavení a průvodce nastavením nelze spustit.\n"
                                              "Hledán byl zde: %1")
                                   .arg(platform::SetupWizardPath()),
                               mkError);
            Report(outcome, TStartOutcome::HandedToWizard);
            return 1;
        }
        Report(outcome, TStartOutcome::HandedToWizard);
        return 0;
    }
    config::Options->NoSave = false;
    QCoreApplication::setApplicationName(QStringLiteral("Lumivo"));

    // Every window once, for the whole run, in this order; the main window first, the camera panel last.
    workspace::TAppWindows& windows = workspace::AppWindows();
    std::vector<std::unique_ptr<QWidget>> owned;
    auto create = [&owned](QPointer<QWidget>& slot, QWidget* window) {
        slot = window;
        owned.emplace_back(window);
        return window;
    };
    auto* frmTwain = static_cast<workspace::TfrmTwain*>(create(windows.frmTwain, new workspace::TfrmTwain(arguments)));
    create(windows.frmAdjust, new imaging::TfrmAdjust());
    create(windows.frmResize, new imaging::TfrmResize());
    auto* frmSetup = static_cast<config::TfrmSetup*>(create(windows.frmSetup, new config::TfrmSetup()));
    auto* frmProgress = static_cast<camera::TfrmProgress*>(create(windows.frmProgress, new camera::TfrmProgress()));
    create(windows.frmAbout, new TfrmAbout());
    create(windows.frmPrintSetup, new printing::TfrmPrintSetup());
    create(windows.frmInfo, new workspace::TfrmInfo());
    create(windows.frmCompress, new formats::TfrmCompress());
    auto* frmGraphConfig =
        static_cast<video::TfrmGraphConfig*>(create(windows.frmGraphConfig, new video::TfrmGraphConfig()));
    frmGraphConfig->OnHelp = [] { platform::ShowHelpContents(); };
    // The settings window hands over the panel's capture component and shows the dialog without waiting.
    frmSetup->ShowGraphConfig = [frmGraphConfig](video::TVideoCapture& capture) -> QWidget* {
        frmGraphConfig->VideoCapture = &capture;
        frmGraphConfig->show();
        frmGraphConfig->raise();
        frmGraphConfig->activateWindow();
        return frmGraphConfig;
    };
    auto* panel = static_cast<camera::TfrmVeluraControl*>(
        create(windows.frmVeluraControl, new camera::TfrmVeluraControl(arguments)));
    panel->frmProgress = frmProgress;
    LinkSetupToPanel(*frmSetup, *panel);
    // The settings window's live-image page works on the panel's video capture component.
    frmSetup->VideoCapture = panel->Cap;
    frmSetup->ReadPictureControls = [panel](bool useDefaults) { panel->ReadPictureControls(useDefaults); };
    frmSetup->StoreLiveImageState = [panel] {
        panel->StoreLiveImageState();
        panel->pnlVideoResize();
    };
    frmSetup->ApplyVideoInput = [panel] { panel->ApplyVideoInput(); };
    // Closing the advanced device window puts its TV standard on again and records it.
    frmGraphConfig->OnClose = [panel] { RunGuarded([panel] { panel->GraphConfigClosed(); }); };
    panel->OnShowSetup = [frmSetup] {
        frmSetup->show();
        frmSetup->raise();
        frmSetup->activateWindow();
    };
    // The settings window and the video device window stay in front of the panel while they are open.
    panel->OnActivated = [] {
        const workspace::TAppWindows& w = workspace::AppWindows();
        for (QWidget* dialog : {w.frmSetup.data(), w.frmGraphConfig.data()})
            if (dialog && dialog->isVisible())
                dialog->raise();
    };
    // The panel is a tool window of the main window: a window manager keeps it above the main window instead of
    // letting it fall behind at the first click in the picture. The start-up still deletes it first.
    panel->setParent(frmTwain, Qt::Tool);

    // Other copies and the set-up program find the main window by its class and title, and post to it.
    auto server = std::make_unique<platform::TWindowClassServer>(
        QStringLiteral("TfrmTwain"), [frmTwain] { return frmTwain->windowTitle(); },
        [frmTwain](int message, qint64 wParam, qint64 lParam) {
            // Only the configuration message is taken from outside the program.
            if (message != WM_CONFIG_CHANGED)
                return;
            TWindowMessageEvent event(message, wParam, lParam);
            QCoreApplication::sendEvent(frmTwain, &event);
        });
    server->Listen();

    QApplication::setQuitOnLastWindowClosed(false);
    // Placed before the first showing, so a window manager takes the places as they are.
    frmTwain->PlaceWindows();
    frmTwain->show();
    frmTwain->activateWindow();
    // Without a window manager no activation ever arrives; the first activation's work must still run.
    QTimer::singleShot(0, frmTwain, [frmTwain] {
        if (frmTwain->FirstActivation)
            frmTwain->Run([frmTwain] { frmTwain->FormActivate(); });
    });
    if (hooks.OnRunning)
        hooks.OnRunning(*frmTwain);
    if (hooks.RunMessageLoop) {
        // The run ends when the main window has agreed to close.
        frmTwain->OnClosed = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
        QApplication::exec();
        frmTwain->OnClosed = nullptr;
    }

    // Shutdown: the windows (the camera panel still reads the options), then the help, then the options.
    // The panel goes first: it disconnects the camera and writes its profiles while everything else stands.
    server.reset();
    while (!owned.empty())
        owned.pop_back();
    platform::CloseAllHelpWindows();
    RunGuarded([] { config::FreeOptions(); });
    Report(outcome, TStartOutcome::Ran);
    return 0;
}

} // namespace lumivo::app
