#pragma once

#include "camera/core/GPhotoCamera.h"
#include "camera/core/ZephLibrary.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace lumivo::camera {

// The camera of a run: its backend ("gphoto2", real cameras through libgphoto2, or "virtual", the built-in
// virtual camera) and, for libgphoto2, the one camera to open (empty parts are detected).
struct TCameraChoice {
    QString Backend;
    TGPhotoTarget Target;
};

// Whether CreateCameraLibrary knows the backend: "gphoto2" or "virtual" in any letter case, spaces around
// ignored; empty stands for the default.
bool IsCameraBackend(const QString& name);

// The choice of a run from what the command line named: each part left empty comes from LUMIVO_CAMERA,
// LUMIVO_CAMERA_PORT and LUMIVO_CAMERA_MODEL, the backend last from "gphoto2".
TCameraChoice ChooseCamera(const QString& backend = {}, const QString& port = {}, const QString& model = {});

// The backend and camera the environment chooses (ChooseCamera with nothing named).
QString DefaultCameraName();
TGPhotoTarget DefaultCameraTarget();

// The camera library of a backend: "virtual" is the built-in virtual camera, configured from
// LUMIVO_VIRTUAL_CAMERA; "gphoto2" (or empty) drives real cameras through libgphoto2, the camera given by
// target. model gives the camera type (the virtual camera behaves like it; libgphoto2 takes its quality codes
// and white-balance list). Raises EZephError for a backend that does not exist.
std::unique_ptr<ZephLibrary> CreateCameraLibrary(const QString& name, std::function<int()> model = {},
                                                 const TGPhotoTarget& target = DefaultCameraTarget());

} // namespace lumivo::camera
