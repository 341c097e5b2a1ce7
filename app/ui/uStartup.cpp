#include "app/ui/uStartup.h"

#include "app/core/CommandLine.h"
#include "app/ui/uAbout.h"
#include "camera/core/CameraBackend.h"
#include "camera/core/CameraCommands.h"
#include "camera/core/CameraController.h"
#include "config/core/uOptions.h"
#include "config/ui/uSetup.h"
#include "platform/core/AppFolder.h"
#include "platform/core/Error.h"
#include "platform/core/InstanceGuard.h"
#include "platform/core/Language.h"
#include "platform/core/Messages.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/ProgramSettings.h"
#include "platform/core/Registry.h"
#include "platform/core/SettingsFile.h"
#include "platform/core/WindowSocket.h"
#include "platform/ui/uAuxUtils.h"
#include "video/core/VideoCapture.h"
#include "video/ui/uGraphConfig.h"
#include "workspace/ui/uInfo.h"
#include "workspace/ui/uMain.h"
#include "camera/ui/uProgress.h"
#include "camera/ui/uVeluraControl.h"
#include "formats/ui/uCompress.h"
#include "imaging/ui/uAdjust.h"
#include "imaging/ui/uResize.h"
#include "printing/ui/uPrintSetup.h"

#include <QApplication>
#include <QTextStream>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace lumivo::app {
namespace {

void Report(TStartOutcome* outcome, TStartOutcome value)
{
    if (outcome)
        *outcome = value;
}

// The parts of the command line that hold for the whole run, before the first window: the video device, the
// language (the option, else the locale) and saving every capture.
void ApplyRunOptions(const TCommandLine& line)
{
    if (!line.Video.isEmpty())
        video::SetVideoOption(line.Video);
    platform::SetLanguageOption(line.Language);
    platform::InstallLanguage(platform::ChooseLanguage(line.Language, platform::TLocaleEnvironment::Current()));
}

// When another copy runs, or there is no configuration and the set-up program takes over, the start ends here
// with its exit code. Otherwise the options exist and will be saved.
std::optional<int> StartEndsBeforeTheWindows(const TCommandLine& line, const platform::TInstanceMutex& mutex,
                                             TStartOutcome* outcome)
{
    // Module initialisation: the instance lock first, then the options (not when another copy runs).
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
        if (!line.Camera.isEmpty())
            forwarded << QStringLiteral("--camera") << line.Camera;
        if (!line.Video.isEmpty())
            forwarded << QStringLiteral("--video") << line.Video;
        const bool started = platform::StartSetupWizard(forwarded);
        RunGuarded([] { config::FreeOptions(); });
        Report(outcome, TStartOutcome::HandedToWizard);
        if (!started) {
            // Ending silently would leave the user with nothing on the screen and no idea why.
            ShowProgramMessage(QStringLiteral("Program nemá nastavení a průvodce nastavením nelze spustit.\n"
                                              "Hledán byl zde: %1")
                                   .arg(platform::SetupWizardPath()),
                               mkError);
            return 1;
        }
        return 0;
    }
    config::Options->NoSave = false;
    return std::nullopt;
}

void ShowAndRaise(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// The windows of a run. Start-up owns each but the camera panel, which the main window owns as its tool window.
class TRunWindows {
public:
    TRunWindows(const TCommandLine& line, const TStartupHooks& hooks)
    {
        // Every window once, for the whole run, in this order; the main window first, the camera panel last.
        m_main = std::make_unique<workspace::TfrmTwain>(workspace::TStartRequest{line.NoCamera, line.PictureFile});
        Made(hooks, m_main.get());
        w.frmTwain = m_main.get();
        w.frmAdjust = Own(hooks, new imaging::TfrmAdjust());
        w.frmResize = Own(hooks, new imaging::TfrmResize());
        w.frmSetup = Own(hooks, new config::TfrmSetup());
        w.frmProgress = Own(hooks, new camera::TfrmProgress());
        w.frmAbout = Own(hooks, new TfrmAbout());
        w.frmPrintSetup = Own(hooks, new printing::TfrmPrintSetup());
        w.frmInfo = Own(hooks, new workspace::TfrmInfo());
        w.frmCompress = Own(hooks, new formats::TfrmCompress());
        w.frmGraphConfig = Own(hooks, new video::TfrmGraphConfig());
        const camera::TCameraChoice camera = line.CameraChoice();
        auto panel = std::make_unique<camera::TfrmVeluraControl>(line.Arguments, [camera] {
            return camera::CreateCameraLibrary(camera.Backend, [] { return config::Options ? config::Options->CameraType : 0; },
                                               camera.Target);
        });
        w.frmVeluraControl = panel.get();
        Made(hooks, panel.get());
        m_main->LinkWindows({w.frmAdjust, w.frmResize, w.frmSetup, w.frmProgress, w.frmAbout, w.frmPrintSetup, w.frmInfo,
                             w.frmCompress, w.frmGraphConfig, nullptr});
        m_main->TakeCameraPanel(std::move(panel));
    }

    // The main window goes first and takes its camera panel first: the panel disconnects the camera and writes
    // its profiles while everything else stands. Then the others, the last made first.
    ~TRunWindows()
    {
        m_main.reset();
        while (!m_others.empty())
            m_others.pop_back();
    }

    TRunWindows(const TRunWindows&) = delete;
    TRunWindows& operator=(const TRunWindows&) = delete;

    TProgramWindows w;

private:
    static void Made(const TStartupHooks& hooks, QWidget* window)
    {
        if (hooks.OnWindowMade)
            hooks.OnWindowMade(*window);
    }

    template <class TWindow>
    TWindow* Own(const TStartupHooks& hooks, TWindow* window)
    {
        m_others.emplace_back(window);
        Made(hooks, window);
        return window;
    }

    std::unique_ptr<workspace::TfrmTwain> m_main;
    std::vector<std::unique_ptr<QWidget>> m_others;
};

// The settings window meets the panel in whether its controller is connected, the record of the settings it
// shows and its profiles; it never reads the panel's controls and knows none of the camera's classes.
void LinkSetupToPanel(config::TfrmSetup& setup, camera::TfrmVeluraControl& panel)
{
    setup.Camera.Connected = [&panel] { return panel.Controller().Connected(); };
    setup.Camera.StoreShownSettings = [&panel](config::TProfile& profile) {
        camera::StoreShownSettings(panel.ShownSettings(), profile);
    };
    setup.Camera.StoreShownObjective = [&panel](int slot) { panel.StoreProfileObjective(slot); };
    for (int slot = 0; slot < config::kProfileCount; ++slot)
        setup.Profiles[static_cast<size_t>(slot)] = panel.Profiles[static_cast<size_t>(slot)].get();
    setup.ProfileStored = [&panel](int slot) { panel.CheckProfileByTag(slot); };
    setup.HasVideoDevice = [&panel] { return !panel.NoVideoDevice; };
    setup.CameraTypeChanged = [&panel] {
        panel.ApplyCameraType(-1);
        panel.raise();
        panel.activateWindow();
    };
    // The settings window's live-image page works on the panel's video capture component.
    setup.VideoCapture = panel.Cap;
    setup.ReadPictureControls = [&panel](bool useDefaults) { panel.ReadPictureControls(useDefaults); };
    setup.StoreLiveImageState = [&panel] {
        panel.StoreLiveImageState();
        panel.pnlVideoResize();
    };
    setup.ApplyVideoInput = [&panel] { panel.ApplyVideoInput(); };
}

// What the windows other than the main window need of each other; the main window took its links when made.
void LinkWindows(const TProgramWindows& w)
{
    camera::TfrmVeluraControl& panel = *w.frmVeluraControl;
    config::TfrmSetup* setup = w.frmSetup;
    video::TfrmGraphConfig* graphConfig = w.frmGraphConfig;
    graphConfig->OnHelp = [] { platform::ShowHelpContents(); };
    // The settings window hands over the panel's capture component and shows the dialog without waiting.
    setup->ShowGraphConfig = [graphConfig](video::TVideoCapture& capture) -> QWidget* {
        graphConfig->VideoCapture = &capture;
        ShowAndRaise(graphConfig);
        return graphConfig;
    };
    panel.frmProgress = w.frmProgress;
    LinkSetupToPanel(*setup, panel);
    // Closing the advanced device window puts its TV standard on again and records it.
    graphConfig->OnClose = [&panel] { RunGuarded([&panel] { panel.GraphConfigClosed(); }); };
    panel.OnShowSetup = [setup] { ShowAndRaise(setup); };
    // The settings window and the video device window stay in front of the panel while they are open.
    panel.OnActivated = [setup, graphConfig] {
        for (QWidget* dialog : {static_cast<QWidget*>(setup), static_cast<QWidget*>(graphConfig)})
            if (dialog->isVisible())
                dialog->raise();
    };
}

// Other copies and the set-up program find the main window by its class and title, and post to it.
std::unique_ptr<platform::TWindowClassServer> ServeOtherPrograms(workspace::TfrmTwain& frmTwain)
{
    auto server = std::make_unique<platform::TWindowClassServer>(
        QStringLiteral("TfrmTwain"), [&frmTwain] { return frmTwain.windowTitle(); },
        [&frmTwain](int message, qint64 wParam, qint64 lParam) {
            // Only the configuration message is taken from outside the program.
            if (message != WM_CONFIG_CHANGED)
                return;
            TWindowMessageEvent event(message, wParam, lParam);
            QCoreApplication::sendEvent(&frmTwain, &event);
        });
    server->Listen();
    return server;
}

// Shows the main window and runs the message loop until it has agreed to close.
void Run(const TProgramWindows& w, const TStartupHooks& hooks)
{
    workspace::TfrmTwain* frmTwain = w.frmTwain;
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
        hooks.OnRunning(w);
    if (hooks.RunMessageLoop) {
        frmTwain->OnClosed = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
        QApplication::exec();
        frmTwain->OnClosed = nullptr;
    }
}

} // namespace

int LumivoMain(const QStringList& arguments, const TStartupHooks& hooks, TStartOutcome* outcome)
{
    TCommandLine line;
    try {
        line = ParseCommandLine(arguments);
    } catch (const Error& e) {
        QTextStream(stderr) << e.text() << '\n';
        ShowProgramMessage(e.text() + QStringLiteral("\n\n") + CommandLineUsage(), mkError);
        Report(outcome, TStartOutcome::BadArguments);
        return 2;
    }
    ApplyRunOptions(line);
    if (line.PostMessage) {
        // "lumivo --post-message 40002": tell the running copy, as the set-up program does.
        Report(outcome, TStartOutcome::Ran);
        return platform::PostWindowMessage(QStringLiteral("TfrmTwain"), *line.PostMessage) ? 0 : 1;
    }
    if (line.AutoSave)
        platform::SetAutoSaveForRun(true);

    platform::TInstanceMutex mutex;
    if (const std::optional<int> code = StartEndsBeforeTheWindows(line, mutex, outcome))
        return *code;
    QCoreApplication::setApplicationName(QStringLiteral("Lumivo"));

    {
        TRunWindows windows(line, hooks);
        LinkWindows(windows.w);
        const std::unique_ptr<platform::TWindowClassServer> server = ServeOtherPrograms(*windows.w.frmTwain);
        Run(windows.w, hooks);
        // Shutdown: the server, then the windows (the camera panel still reads the options), then the help,
        // then the options.
    }
    platform::CloseAllHelpWindows();
    RunGuarded([] { config::FreeOptions(); });
    Report(outcome, TStartOutcome::Ran);
    return 0;
}

} // namespace lumivo::app
