#pragma once

#include "camera/core/CameraBackend.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace lumivo::app {

// The program's command line, read once at start-up; each part goes to whoever needs it.
//
// Options of our own may stand anywhere, each as "--option VALUE" or "--option=VALUE": --camera, --camera-port,
// --camera-model, --video, --lang and --post-message take a value and may be given once; --auto-save takes none.
// "--" ends the options. Everything else is an argument, kept in order: "-NOCAMERA" (any letter case) first
// keeps the camera panel closed, "DEBUG" (any letter case) first of at least two writes the camera log, and the
// last argument names a picture to open, unless it is "-NOCAMERA".
struct TCommandLine {
    QString Camera;      // the camera backend ("gphoto2", "virtual"); empty when not given
    QString CameraPort;  // one libgphoto2 camera's port and model; empty when not given
    QString CameraModel;
    QString Video;       // the video device choice ("none", "virtual[:PROFILE]", a device node); empty when not given
    QString Language;    // "cs" or "en"; empty: the locale decides
    bool AutoSave = false;                // save every capture automatically in this run
    std::optional<int> PostMessage;       // post this message to the running copy and end
    QStringList Arguments;                // the arguments that are not options, in order
    bool NoCamera = false;
    bool DebugMode = false;
    QString PictureFile;                  // empty when none is named

    // The camera this run drives: what the options name, the rest from the environment.
    camera::TCameraChoice CameraChoice() const { return camera::ChooseCamera(Camera, CameraPort, CameraModel); }
};

// Reads the command line without the program name. Raises lumivo::Error, with the text for the user, for an
// unknown option, an option without its value or with a value it does not take, a value that is not valid and
// an option given twice.
TCommandLine ParseCommandLine(const QStringList& arguments);

// The one line that says how the program is started, for the message about a command line it refused.
QString CommandLineUsage();

} // namespace lumivo::app
