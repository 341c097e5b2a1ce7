#pragma once

// The windows' classes are declared with the links start-up hands the main window.
#include "workspace/ui/WindowLinks.h"

#include <QStringList>
#include <functional>

namespace lumivo::workspace {
class TfrmTwain;
}

namespace lumivo::app {

class TfrmAbout;

// Every window of a run, made once by start-up in this order: the main window first, the camera panel last.
// Start-up owns each of them but the camera panel, which the main window owns as its tool window.
struct TProgramWindows {
    workspace::TfrmTwain* frmTwain = nullptr;
    imaging::TfrmAdjust* frmAdjust = nullptr;
    imaging::TfrmResize* frmResize = nullptr;
    config::TfrmSetup* frmSetup = nullptr;
    camera::TfrmProgress* frmProgress = nullptr;
    TfrmAbout* frmAbout = nullptr;
    printing::TfrmPrintSetup* frmPrintSetup = nullptr;
    workspace::TfrmInfo* frmInfo = nullptr;
    formats::TfrmCompress* frmCompress = nullptr;
    video::TfrmGraphConfig* frmGraphConfig = nullptr;
    camera::TfrmVeluraControl* frmVeluraControl = nullptr;
};

struct TStartupHooks {
    // Runs as each window has been made, in the order of making (tests follow the windows' lives here).
    std::function<void(QWidget&)> OnWindowMade;
    // Runs once every window exists, just before the message loop (tests look at the windows here).
    std::function<void(const TProgramWindows&)> OnRunning;
    // False: the windows are created and shown, then the run shuts down without waiting for the user.
    bool RunMessageLoop = true;
};

// How a start ended.
enum class TStartOutcome { Refused, HandedToWizard, Ran, BadArguments };

// The program's entry, for an application object that already exists. arguments: the command line without the
// program name. outcome (optional) tells how the start ended. Returns the process exit code: 2 for a command
// line it refuses (after saying why in a message box).
int LumivoMain(const QStringList& arguments, const TStartupHooks& hooks = {}, TStartOutcome* outcome = nullptr);

} // namespace lumivo::app
