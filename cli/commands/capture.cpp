// lumivo-cli capture OUT: takes pictures with the camera as the panel does and writes the camera's own bytes.
#include "camera/core/CameraBackend.h"
#include "camera/core/CameraSettings.h"
#include "camera/core/CaptureJob.h"
#include "cli/CliCommand.h"
#include "config/core/uOptions.h"
#include "config/core/uProfile.h"
#include "platform/core/Error.h"

#include <exception>
#include <memory>

namespace lumivo::cli {
namespace {

const char* const kUsage =
    "Použití: lumivo-cli capture VÝSTUP [--camera gphoto2|virtual] [--camera-port PORT] [--camera-model MODEL]\n"
    "        [--camera-type 0..7] [--profile 0..3]\n"
    "        [--quality SHQ|HQ|SQ1|SQ2|TIFF] [--count N --interval SEKUNDY] [--overwrite]\n"
    "Existující soubor se nepřepíše: snímek dostane další volné jméno (\"snimek_1.jpg\"), s --overwrite\n"
    "se soubor nahradí. VÝSTUP nesmí být složka ani \"-\".\n";

// Parsed command line: Job collects the output path and the capture options, an empty Camera means
// the default backend, and CameraType and Profile stay empty unless given, so that RunCapture can
// take them from the settings instead.
struct TArguments {
    camera::TCaptureJob Job;
    QString Camera;
    camera::TGPhotoTarget Target = camera::DefaultCameraTarget();
    std::optional<int> CameraType;
    std::optional<int> Profile;
};

// Parses the arguments; false for anything it does not understand.
bool Parse(const QStringList& args, TArguments& parsed)
{
    // "--overwrite" is the only option without a value; any argument not starting with "--" is the
    // output path, and a second such argument rejects the whole line.
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--overwrite")) {
            parsed.Job.Overwrite = true;
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!parsed.Job.Output.isEmpty())
                return false;
            parsed.Job.Output = arg;
            continue;
        }
        // An option in last place has no value to read.
        if (i + 1 >= args.size())
            return false;
        // The pre-increment consumes the value, so the loop's ++i moves on to the next option.
        const QString value = args[++i];
        bool ok = false;
        if (arg == QLatin1String("--camera")) {
            parsed.Camera = value;
        } else if (arg == QLatin1String("--camera-port")) {
            parsed.Target.Port = value;
        } else if (arg == QLatin1String("--camera-model")) {
            parsed.Target.Model = value;
        } else if (arg == QLatin1String("--camera-type")) {
            // Only 0..7 is accepted; text that is not an integer fails through ok.
            const int type = value.toInt(&ok);
            if (!ok || type < 0 || type > 7)
                return false;
            parsed.CameraType = type;
        } else if (arg == QLatin1String("--profile")) {
            const int profile = value.toInt(&ok);
            if (!ok || profile < 0 || profile >= config::kProfileCount)
                return false;
            parsed.Profile = profile;
        } else if (arg == QLatin1String("--quality")) {
            // The quality is the name's index in this list, matched without regard to case: "hq"
            // becomes "HQ", so Quality is 1.
            const QStringList names{"SHQ", "HQ", "SQ1", "SQ2", "TIFF"};
            const qsizetype entry = names.indexOf(value.toUpper());
            if (entry < 0)
                return false;
            parsed.Job.Quality = static_cast<int>(entry);
        } else if (arg == QLatin1String("--count")) {
            // Count must be at least 1.
            parsed.Job.Count = value.toInt(&ok);
            if (!ok || parsed.Job.Count < 1)
                return false;
        } else if (arg == QLatin1String("--interval")) {
            parsed.Job.IntervalSeconds = value.toDouble(&ok);
            // Written as !(x >= 0) so that a NaN fails as well as a negative value; the upper
            // bound is one year in seconds (86400 × 365 = 31,536,000).
            if (!ok || !(parsed.Job.IntervalSeconds >= 0) || parsed.Job.IntervalSeconds > 86400.0 * 365)
                return false;
        } else {
            return false;
        }
    }
    // Every option may be left out, but the output path is required.
    return !parsed.Job.Output.isEmpty();
}

int RunCapture(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TArguments parsed;
    if (!Parse(args, parsed)) {
        err << kUsage;
        return 2;
    }
    try {
        // The command line reads the settings and never writes them, not even their permissions.
        config::KeepSettingsFilesUntouched();
        // The settings of the program: camera type, profile and whether pictures stay on the card.
        const config::TOptions options;
        camera::TCaptureJob job = parsed.Job;
        // An explicit --camera-type wins; otherwise the stored camera type is passed through
        // CameraTypeInRange first.
        job.CameraType = parsed.CameraType.value_or(config::CameraTypeInRange(options.CameraType));
        job.PicOnCard = options.PicOnCard;
        // A stored profile slot outside 0..kProfileCount-1 falls back to the microscope slot; a
        // --profile value has already been range-checked by Parse.
        int slot = parsed.Profile.value_or(options.Profile);
        if (slot < 0 || slot >= config::kProfileCount)
            slot = config::kSlotMicroscope;
        // The command line reads the settings and never writes them: a fresh install keeps its set-up program,
        // and a running program keeps its file.
        const config::TProfile profile(config::kSlotKinds[static_cast<size_t>(slot)], config::TProfile::TReadOnly{});

        const int type = job.CameraType;
        const QString backend = parsed.Camera.isEmpty() ? camera::DefaultCameraName() : parsed.Camera;
        // The library receives the camera type through a lambda that captures a copy of it.
        std::unique_ptr<camera::ZephLibrary> library = camera::CreateCameraLibrary(backend, [type] { return type; }, parsed.Target);
        std::unique_ptr<camera::TZephDLL> lib;
        // Any std::exception from building the library wrapper or from InitControl is replaced by
        // one fixed message, which the outer handler prints with exit code 1.
        try {
            lib = std::make_unique<camera::TZephDLL>(std::move(library));
            lib->InitControl();
        } catch (const std::exception&) {
            throw lumivo::Error(QStringLiteral("Není zaregistrována komponenta pro snímání z fotoaparátu"));
        }
        // Each saved picture is printed as one tab-separated line (camera file name, size, path)
        // and flushed at once, so a series of --count shots shows up as it is taken; warnings go
        // to stderr without stopping the job.
        camera::RunCaptureJob(
            *lib, profile, job,
            [&out](const camera::TSavedPicture& saved) {
                out << QString::fromLatin1(saved.CameraFileName) << '\t' << saved.Size << '\t' << saved.Path << '\n';
                out.flush();
            },
            [&err](const QString& warning) { err << warning << '\n'; });
        return 0;
    } catch (const lumivo::Error& e) {
        err << e.text() << '\n';
        return 1;
    } catch (const std::exception& e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}

// NeedsGui is not given here, so this command keeps the default of starting with GUI support.
const TRegisterCommand registered({QStringLiteral("capture"),
                                   QStringLiteral("capture VÝSTUP [--camera gphoto2|virtual] [--camera-port PORT] [--camera-model MODEL] [--camera-type T] [--profile 0..3] "
                                                  "[--quality SHQ|HQ|SQ1|SQ2|TIFF] [--count N --interval S] [--overwrite]"),
                                   QStringLiteral("Nasnímá obrázek fotoaparátem s profilem a zapíše jeho soubor beze "
                                                  "změny (.jpg nebo .tif); vypíše jméno souboru ve fotoaparátu, velikost "
                                                  "a zapsaný soubor. Existující soubor nepřepíše (vezme další volné "
                                                  "jméno), s --overwrite ano."),
                                   RunCapture});

} // namespace
} // namespace lumivo::cli
