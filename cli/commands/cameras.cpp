// lumivo-cli cameras: the cameras libgphoto2 finds, one per line.
#include "camera/core/CameraBackend.h"
#include "camera/core/GPhotoCamera.h"
#include "cli/CliCommand.h"
#include "platform/core/Error.h"

namespace lumivo::cli {
namespace {

// The same usage text goes to stderr for each malformed argument list, and the command then exits
// with 2.
const char* const kUsage = "Použití: lumivo-cli cameras [--camera-port PORT] [--camera-model MODEL]\n";

int RunCameras(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Port and model start from the default target; each option pair replaces only its own field,
    // so an option given twice keeps its last value.
    camera::TGPhotoTarget target = camera::DefaultCameraTarget();
    // Arguments are read as option and value pairs: a lone trailing option such as "--camera-port"
    // (i = 0, args.size() = 1) fails the check below and is treated like an unknown option.
    for (int i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            err << kUsage;
            return 2;
        }
        if (args[i] == QLatin1String("--camera-port")) {
            target.Port = args[i + 1];
        } else if (args[i] == QLatin1String("--camera-model")) {
            target.Model = args[i + 1];
        } else {
            err << kUsage;
            return 2;
        }
    }
    camera::GPhotoCamera library(camera::SystemGPhotoCalls(), target);
    // InitControl runs before Detect.
    library.InitControl();
    const std::vector<camera::TDetectedCamera> found = library.Detect();
    for (const camera::TDetectedCamera& one : found)
        out << one.Model << '\t' << one.Port << '\n';
    // Finding no camera is still exit code 0; only a note on stderr tells it apart from success,
    // while stdout stays empty.
    if (found.empty())
        err << "Žádný fotoaparát nebyl nalezen.\n";
    return 0;
}

const TRegisterCommand registered({QStringLiteral("cameras"), QStringLiteral("cameras [--camera-port PORT] [--camera-model MODEL]"),
                                   QStringLiteral("Vypíše fotoaparáty připojené přes libgphoto2, jeden na řádek: model, "
                                                  "tabulátor, port."),
                                   RunCameras});

} // namespace
} // namespace lumivo::cli
