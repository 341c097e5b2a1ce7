#include "camera/core/CameraBackend.h"

#include "camera/core/VirtualCamera.h"

namespace lumivo::camera {
namespace {

QString& ChosenCamera()
{
    static QString name;
    return name;
}

TGPhotoTarget& ChosenTarget()
{
    static TGPhotoTarget target;
    return target;
}

} // namespace

TOwnOptions TakeOwnOptions(QStringList& args)
{
    TOwnOptions options;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&](const QString& option) -> QString {
            if (i + 1 >= args.size())
                throw lumivo::Error(QStringLiteral("Volba %1 vyžaduje hodnotu.").arg(option));
            return args[++i];
        };
        if (arg == QLatin1String("--camera")) {
            options.Camera = value(arg);
        } else if (arg.startsWith(QLatin1String("--camera="))) {
            options.Camera = arg.mid(9);
        } else if (arg == QLatin1String("--video")) {
            options.Video = value(arg);
        } else if (arg.startsWith(QLatin1String("--video="))) {
            options.Video = arg.mid(8);
        } else if (arg == QLatin1String("--camera-port")) {
            options.CameraPort = value(arg);
        } else if (arg.startsWith(QLatin1String("--camera-port="))) {
            options.CameraPort = arg.mid(14);
        } else if (arg == QLatin1String("--camera-model")) {
            options.CameraModel = value(arg);
        } else if (arg.startsWith(QLatin1String("--camera-model="))) {
            options.CameraModel = arg.mid(15);
        } else if (arg == QLatin1String("--post-message") || arg.startsWith(QLatin1String("--post-message="))) {
            const QString text = arg.contains(QLatin1Char('=')) ? arg.section(QLatin1Char('='), 1) : value(arg);
            bool ok = false;
            options.PostMessage = text.toInt(&ok);
            if (!ok)
                throw lumivo::Error(QStringLiteral("Neplatné číslo zprávy: %1").arg(text));
            options.HasPostMessage = true;
        } else if (arg == QLatin1String("--auto-save")) {
            options.AutoSave = true;
        } else {
            rest << arg;
        }
    }
    args = rest;
    if (!options.Camera.isEmpty())
        ChosenCamera() = options.Camera;
    if (!options.CameraPort.isEmpty())
        ChosenTarget().Port = options.CameraPort;
    if (!options.CameraModel.isEmpty())
        ChosenTarget().Model = options.CameraModel;
    return options;
}

QString DefaultCameraName()
{
    if (!ChosenCamera().isEmpty())
        return ChosenCamera();
    const QString fromEnvironment = qEnvironmentVariable("LUMIVO_CAMERA");
    return fromEnvironment.isEmpty() ? QStringLiteral("gphoto2") : fromEnvironment;
}

TGPhotoTarget DefaultCameraTarget()
{
    TGPhotoTarget target = ChosenTarget();
    if (target.Port.isEmpty())
        target.Port = qEnvironmentVariable("LUMIVO_CAMERA_PORT");
    if (target.Model.isEmpty())
        target.Model = qEnvironmentVariable("LUMIVO_CAMERA_MODEL");
    return target;
}

std::unique_ptr<ZephLibrary> CreateCameraLibrary(const QString& name, std::function<int()> model, const TGPhotoTarget& target)
{
    const QString backend = name.trimmed().toLower();
    if (backend == QLatin1String("virtual"))
        return std::make_unique<VirtualCamera>(TVirtualCameraConfig::FromEnvironment(), std::move(model));
    if (backend.isEmpty() || backend == QLatin1String("gphoto2"))
        return std::make_unique<GPhotoCamera>(SystemGPhotoCalls(), target, std::move(model));
    throw EZephError(QStringLiteral("Unknown camera backend: %1").arg(name));
}

} // namespace lumivo::camera
