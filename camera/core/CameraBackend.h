#pragma once

#include "camera/core/ZephLibrary.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace lumivo::camera {

// The program's own command-line options, taken out before the main window and the camera panel
// read the rest: "--camera NAME" (also "--camera=NAME"), "--video NAME", "--post-message N" and "--auto-save"
// (save every capture automatically in this run).
struct TOwnOptions {
    QString Camera;            // empty when not given
    QString Video;             // the video device choice ("none", "virtual[:PROFILE]", a node); empty when not given
    bool HasPostMessage = false;
    int PostMessage = 0;
    bool AutoSave = false;
};

// Removes the program's own options from args and returns them. A "--camera" given here also becomes
// the backend DefaultCameraName() reports. Raises lumivo::Error for an option without its value or a
// message number that is not a number.
TOwnOptions TakeOwnOptions(QStringList& args);

// The backend chosen for this run: the last "--camera" taken, else LUMIVO_CAMERA, else "virtual".
QString DefaultCameraName();

// The camera library of a backend: "virtual" (or empty) is the built-in virtual camera, configured
// from LUMIVO_VIRTUAL_CAMERA. model gives the camera type the virtual camera behaves like.
// Raises EZephError for a backend that does not exist.
std::unique_ptr<ZephLibrary> CreateCameraLibrary(const QString& name, std::function<int()> model = {});

} // namespace lumivo::camera
