#pragma once

#include "camera/core/GPhotoCamera.h"
#include "camera/core/ZephLibrary.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace lumivo::camera {

// The program's own command-line options, taken out before the main window and the camera panel
// read the rest: "--camera NAME", "--camera-port PORT", "--camera-model NAME" (each also as "--option=VALUE"),
// "--video NAME", "--post-message N" and "--auto-save" (save every capture automatically in this run).
struct TOwnOptions {
    QString Camera;            // empty when not given
    QString CameraPort;
    QString CameraModel;
    QString Video;             // the video device choice ("none", "virtual[:PROFILE]", a node); empty when not given
    bool HasPostMessage = false;
    int PostMessage = 0;
    bool AutoSave = false;
};

// Removes the program's own options from args and returns them. A "--camera", "--camera-port" or
// "--camera-model" given here also becomes what DefaultCameraName() and DefaultCameraTarget() report.
// Raises lumivo::Error for an option without its value or a message number that is not a number.
TOwnOptions TakeOwnOptions(QStringList& args);

// The backend chosen for this run: the last "--camera" taken, else LUMIVO_CAMERA, else "gphoto2" (real
// cameras through libgphoto2).
QString DefaultCameraName();

// The camera libgphoto2 is to open: "--camera-port" / "--camera-model" taken, else LUMIVO_CAMERA_PORT /
// LUMIVO_CAMERA_MODEL; empty parts are detected.
TGPhotoTarget DefaultCameraTarget();

// The camera library of a backend: "virtual" is the built-in virtual camera, configured from
// LUMIVO_VIRTUAL_CAMERA; "gphoto2" (or empty) drives real cameras through libgphoto2, the camera given by
// target. model gives the camera type (the virtual camera behaves like it; libgphoto2 takes its quality codes
// and white-balance list). Raises EZephError for a backend that does not exist.
std::unique_ptr<ZephLibrary> CreateCameraLibrary(const QString& name, std::function<int()> model = {},
                                                 const TGPhotoTarget& target = DefaultCameraTarget());

} // namespace lumivo::camera
