/*
 * Resolves which camera backend a run uses and builds its library. Backend names are compared
 * after trimming and lowercasing. Parts left empty on the command line fall back to environment
 * variables, and the backend finally to "gphoto2". CreateCameraLibrary turns the resolved name
 * into either a VirtualCamera or a GPhotoCamera.
 */
#include "camera/core/CameraBackend.h"

#include "camera/core/VirtualCamera.h"

namespace lumivo::camera {
namespace {

QString Normalized(const QString& name) { return name.trimmed().toLower(); }

} // namespace

bool IsCameraBackend(const QString& name)
{
    const QString backend = Normalized(name);
    // Empty passes as a known backend; CreateCameraLibrary then falls through to the libgphoto2
    // camera for it.
    return backend.isEmpty() || backend == QLatin1String("gphoto2") || backend == QLatin1String("virtual");
}

TCameraChoice ChooseCamera(const QString& backend, const QString& port, const QString& model)
{
    // Each part is filled on its own, so a port named on the command line is kept even when the
    // backend comes from LUMIVO_CAMERA.
    TCameraChoice choice{backend, {port, model}};
    if (choice.Backend.isEmpty())
        choice.Backend = qEnvironmentVariable("LUMIVO_CAMERA");
    if (choice.Backend.isEmpty())
        choice.Backend = QStringLiteral("gphoto2");
    if (choice.Target.Port.isEmpty())
        choice.Target.Port = qEnvironmentVariable("LUMIVO_CAMERA_PORT");
    if (choice.Target.Model.isEmpty())
        choice.Target.Model = qEnvironmentVariable("LUMIVO_CAMERA_MODEL");
    return choice;
}

QString DefaultCameraName() { return ChooseCamera().Backend; }

TGPhotoTarget DefaultCameraTarget() { return ChooseCamera().Target; }

std::unique_ptr<ZephLibrary> CreateCameraLibrary(const QString& name, std::function<int()> model, const TGPhotoTarget& target)
{
    const QString backend = Normalized(name);
    if (!IsCameraBackend(backend))
        throw EZephError(QStringLiteral("Unknown camera backend: %1").arg(name));
    if (backend == QLatin1String("virtual"))
        return std::make_unique<VirtualCamera>(TVirtualCameraConfig::FromEnvironment(), std::move(model));
    return std::make_unique<GPhotoCamera>(SystemGPhotoCalls(), target, std::move(model));
}

} // namespace lumivo::camera
