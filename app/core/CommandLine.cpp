/*
 * Turns the argument list, without the program name, into a TCommandLine. ParseCommandLine walks
 * the list once. For each word starting with "--" it looks the name up in kOptions through
 * FindOption, gathers the value, and hands it to Take, which checks and stores it. Every other
 * word goes to Arguments, and NoCamera, DebugMode and PictureFile are worked out from those
 * afterwards. Every refusal is thrown as Error carrying Czech text for the user, and
 * CommandLineUsage supplies the matching usage line.
 */
#include "app/core/CommandLine.h"

#include "platform/core/Error.h"
#include "platform/core/Language.h"
#include "video/core/VideoCapture.h"

#include <set>

namespace lumivo::app {
namespace {

// One entry per recognised option. The values also key the set of options already seen in
// ParseCommandLine.
enum class TOption { Camera, CameraPort, CameraModel, Video, Language, PostMessage, AutoSave };

struct TOptionName {
    const char* Name;
    TOption Option;
    bool TakesValue;
};

// TakesValue decides whether ParseCommandLine looks for a value after "=" or in the next word, and
// whether "=" is refused.
constexpr TOptionName kOptions[] = {
    {"--camera", TOption::Camera, true},           {"--camera-port", TOption::CameraPort, true},
    {"--camera-model", TOption::CameraModel, true}, {"--video", TOption::Video, true},
    {"--lang", TOption::Language, true},           {"--post-message", TOption::PostMessage, true},
    {"--auto-save", TOption::AutoSave, false},
};

// Exact, case-sensitive match of the whole name. Returns a pointer into the static table, or null
// for an unknown name such as "--Camera".
const TOptionName* FindOption(const QString& name)
{
    for (const TOptionName& option : kOptions)
        if (name == QLatin1String(option.Name))
            return &option;
    return nullptr;
}

// For options that take a value, ParseCommandLine has already refused an empty one. AutoSave gets
// an empty value and ignores it.
void Take(TCommandLine& line, TOption option, const QString& value)
{
    switch (option) {
    case TOption::Camera:
        // The backend is checked before it is stored, so line.Camera holds only a name
        // IsCameraBackend accepts.
        if (!camera::IsCameraBackend(value))
            throw Error(QStringLiteral("Neznámý ovladač fotoaparátu: %1 (možnosti: gphoto2, virtual)").arg(value));
        line.Camera = value;
        break;
    case TOption::CameraPort:
        line.CameraPort = value;
        break;
    case TOption::CameraModel:
        line.CameraModel = value;
        break;
    case TOption::Video:
        video::TVideoChoice::Parse(value); // raises the video layer's own message for an unknown profile
        line.Video = value;
        break;
    case TOption::Language:
        line.Language = platform::CheckedLanguageCode(value);
        break;
    case TOption::PostMessage: {
        bool ok = false;
        // Base-10 parse: "40002" gives 40002, while "12abc" or a number outside int's range leaves
        // ok false.
        const int number = value.toInt(&ok);
        if (!ok)
            throw Error(QStringLiteral("Neplatné číslo zprávy: %1").arg(value));
        line.PostMessage = number;
        break;
    }
    case TOption::AutoSave:
        line.AutoSave = true;
        break;
    }
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    TCommandLine line;
    std::set<TOption> given;
    // Once "--" has been seen, every later word is an argument, even one such as "--camera".
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Single-dash words such as "-NOCAMERA" and bare words such as a file name land here,
        // keeping their order.
        if (optionsEnded || !arg.startsWith(QLatin1String("--"))) {
            line.Arguments << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Splits at the first '=' only: "--video=virtual:a=b" gives the name "--video" and the
        // value "virtual:a=b".
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? arg : arg.left(equals);
        const TOptionName* option = FindOption(name);
        if (!option)
            throw Error(QStringLiteral("Neznámá volba: %1").arg(name));
        // insert reports false on a repeat. Only options that take a value refuse a repeat, so
        // "--auto-save --auto-save" passes.
        if (!given.insert(option->Option).second && option->TakesValue)
            throw Error(QStringLiteral("Volba %1 je uvedena vícekrát.").arg(name));
        QString value;
        if (!option->TakesValue) {
            if (equals >= 0)
                throw Error(QStringLiteral("Volba %1 nemá hodnotu.").arg(name));
        } else if (equals >= 0) {
            value = arg.mid(equals + 1);
        } else if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--"))) {
            value = arguments[++i];
        }
        if (option->TakesValue && value.isEmpty())
            throw Error(QStringLiteral("Volba %1 vyžaduje hodnotu.").arg(name));
        Take(line, option->Option, value);
    }

    const QStringList& args = line.Arguments;
    // Compares the first argument case-insensitively, so "debug" and "-nocamera" match.
    auto firstIs = [&args](const char* word) { return !args.isEmpty() && args.first().toUpper() == QLatin1String(word); };
    line.NoCamera = firstIs("-NOCAMERA");
    // DEBUG needs a second argument. A lone "DEBUG" sets no debug mode and becomes PictureFile
    // instead.
    line.DebugMode = args.size() >= 2 && firstIs("DEBUG");
    // A lone "-NOCAMERA" names no picture.
    if (!args.isEmpty() && args.last().toUpper() != QLatin1String("-NOCAMERA"))
        line.PictureFile = args.last();
    return line;
}

QString CommandLineUsage()
{
    return QStringLiteral("Použití: lumivo [--camera gphoto2|virtual] [--camera-port PORT] [--camera-model MODEL] "
                          "[--video ZAŘÍZENÍ] [--lang cs|en] [--auto-save] [--post-message ČÍSLO] "
                          "[-NOCAMERA | DEBUG] [obrázek]");
}

} // namespace lumivo::app
