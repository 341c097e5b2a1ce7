#pragma once

#include <QStringList>
#include <functional>

namespace lumivo::workspace {
class TfrmTwain;
}

namespace lumivo::app {

struct TStartupHooks {
    // Runs once every window exists, just before the message loop (tests look at the windows here).
    std::function<void(workspace::TfrmTwain&)> OnRunning;
    // False: the windows are created and shown, then the run shuts down without waiting for the user.
    bool RunMessageLoop = true;
};

// How a start ended.
enum class TStartOutcome { Refused, HandedToWizard, Ran, BadArguments };

// The program's entry, for an application object that already exists. arguments: the command line without the
// program name. outcome (optional) tells how the start ended. Returns the process exit code.
int LumivoMain(QStringList arguments, const TStartupHooks& hooks = {}, TStartOutcome* outcome = nullptr);

} // namespace lumivo::app
