#include "camera/core/CameraBackend.h"

#include "camera/core/VirtualCamera.h"

namespace lumivo::camera {
namespace {

QString& ChosenCamera()
{
    static QString name;
    return name;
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
    return options;
}

QString DefaultCameraName()
{
    if (!ChosenCamera().isEmpty())
        return ChosenCamera();
    const QString fromEnvironment = qEnvironmentVariable("LUMIVO_CAMERA");
    return fromEnvironment.isEmpty() ? QStringLiteral("virtual") : fromEnvironment;
}

std::unique_ptr<ZephLibrary> CreateCameraLibrary(const QString& name, std::function<int()> model)
{
    const QString backend = name.trimmed().toLower();
    if (backend.isEmpty() || backend == QLatin1String("virtual"))
        return std::make_unique<VirtualCamera>(TVirtualCameraConfig::FromEnvironment(), std::move(model));
    throw EZephError(QStringLiteral("Unknown camera backend: %1").arg(name));
}

} // namespace lumivo::camera
