// lumivo-cli video list | grab: the video devices as the live picture sees them, for scripts and for trying
// a device without the windows.
#include "camera/core/CameraBackend.h"
#include "camera/core/VirtualCamera.h"
#include "cli/CliCommand.h"
#include "formats/core/JPEG_IO.h"
#include "platform/core/Error.h"
#include "platform/core/FileWriter.h"
#include "video/core/DeviceRules.h"
#include "video/core/VideoCapture.h"
#include "video/core/VideoUtils.h"
#include "workspace/io/PictureIO.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <memory>

namespace lumivo::cli {
namespace {

using namespace lumivo::video;

// Printed after each argument error and when the subcommand is missing or unknown.
const char* const kUsage =
    "Použití: lumivo-cli video list\n"
    "        lumivo-cli video grab VÝSTUP [--device N|JMÉNO] [--input N|composite|svideo|tuner]\n"
    "        [--standard PAL-B|NTSC-M|...] [--size ŠxV] [--rate N] [--frames N]\n"
    "  VÝSTUP: .ppm, .bmp, .jpg; zařízení volí LUMIVO_VIDEO (none, virtual, virtual:PROFIL, /dev/videoN)\n";

// Base wait for the requested frame; Grab adds 200 ms per frame, so the default five frames allow
// 10000 + 5 × 200 = 11000 ms.
constexpr int kFrameTimeoutMs = 10000;

// Turns a physical input type into the word --input accepts, so list output can be fed back to
// grab; any other type prints as "other".
QString TypeName(int type)
{
    switch (type) {
    case ptComposite: return QStringLiteral("composite");
    case ptSVideo: return QStringLiteral("svideo");
    case ptTuner: return QStringLiteral("tuner");
    default: return QStringLiteral("other");
    }
}

// The camera in use and, when it is the virtual one, its video output switched on as the panel does.
struct TCameraSide {
    // Library owns the camera, and Virtual points into it, so Virtual is valid only while Library
    // lives; it is null unless the camera is the virtual one.
    std::unique_ptr<camera::ZephLibrary> Library;
    camera::VirtualCamera* Virtual = nullptr;
};

// Returns an empty side, with both members null, unless the default camera name is "virtual" in
// any letter case. Errors while connecting are swallowed, so the side keeps its Library and
// Virtual even when no camera connected.
TCameraSide OpenCamera()
{
    TCameraSide side;
    if (camera::DefaultCameraName().compare(QLatin1String("virtual"), Qt::CaseInsensitive) != 0)
        return side;
    side.Library = camera::CreateCameraLibrary(QStringLiteral("virtual"));
    // Null when the created library is not a VirtualCamera.
    side.Virtual = dynamic_cast<camera::VirtualCamera*>(side.Library.get());
    try {
        side.Library->InitControl();
        if (side.Library->GetPropCameraCount() > 0) {
            side.Library->Connect(0);
            side.Library->SetLcdMode(0, 2);
        }
    } catch (const std::exception&) {
        // No camera: the virtual grabber shows no signal.
    }
    return side;
}

void SetUp(TVideoCapture& capture, const TCameraSide& camera)
{
    // The flag and picture source are set before RefreshDevices, so the refresh runs with them in
    // place.
    capture.SetCameraIsVirtual(camera.Virtual != nullptr);
    if (const camera::VirtualCamera* source = camera.Virtual)
        capture.SetPictureSource([source](int width, int height) { return source->VideoOutput(width, height); });
    capture.RefreshDevices();
}

// One line per device with eight tab-separated fields: index, name, driver, bus info, kind,
// inputs, standards and formats. A device that fails to open still gets its line, with the last
// three fields empty.
int List(QTextStream& out)
{
    const TCameraSide camera = OpenCamera();
    TVideoCapture capture;
    SetUp(capture, camera);
    const std::vector<TVideoDevicePtr>& devices = capture.Devices();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        VideoDevice& device = *devices[i];
        const TVideoDeviceInfo info = device.Info();
        QStringList inputs, formats;
        QString standards;
        if (device.Open()) {
            for (const TVideoInput& input : device.Inputs())
                inputs << QStringLiteral("%1 (%2)").arg(input.Name, TypeName(input.PhysicalType));
            // Each TVFormats entry whose Value shares a bit with the device's mask is listed by
            // its trimmed name, comma-joined.
            const int mask = StandardMaskFromV4l2(device.SupportedStandards());
            QStringList names;
            for (const TTVFormat& format : TVFormats)
                if (format.Value & mask)
                    names << QString::fromLatin1(format.Name).trimmed();
            standards = names.join(QLatin1Char(','));
            for (const TVideoMode& mode : device.Modes())
                formats << QStringLiteral("%1 %2x%3").arg(FourccText(mode.Fourcc)).arg(mode.Width).arg(mode.Height);
            // Closed after reading, so the device is not held open for the next one or for another
            // program.
            device.Close();
        }
        out << i << '\t' << info.Name << '\t' << info.Driver << '\t' << info.BusInfo << '\t'
            << DeviceKindName(DeviceKindOfDriver(info.Driver)) << '\t' << inputs.join(QStringLiteral(", ")) << '\t'
            << standards << '\t' << formats.join(QStringLiteral(", ")) << '\n';
    }
    return 0;
}

struct TGrabArguments {
    QString Output;
    QString Device;
    // A nonzero type is passed to RouteVideoInput after the device defaults are applied.
    int InputType = 0;   // a physical type to route to; 0 = leave as the device defaults put it
    int InputIndex = -1; // an input by its number; -1 = none given
    // −1 means no --standard was given; matched entries always have a nonzero Value.
    int Standard = -1;
    // Width stays 0 unless --size was given, and only a positive width leads to SetCaptureFormat.
    int Width = 0;
    int Height = 0;
    int Rate = 0; // frames per second; 0 = the device's
    // The frame with this ordinal number is saved, so the earlier ones are skipped.
    int Frames = 5;
};

// Empty when the arguments are good, else the reason.
QString Parse(const QStringList& args, TGrabArguments& parsed)
{
    // The first argument without "--" is the output and a second one is an error; every option
    // takes exactly one value.
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!parsed.Output.isEmpty())
                return QStringLiteral("Nadbytečný argument: %1").arg(arg);
            parsed.Output = arg;
            continue;
        }
        if (i + 1 >= args.size())
            return QStringLiteral("Za %1 chybí hodnota.").arg(arg);
        // The value is taken as it stands, even when it begins with "--".
        const QString value = args[++i];
        bool ok = false;
        if (arg == QLatin1String("--device")) {
            parsed.Device = value;
        } else if (arg == QLatin1String("--input")) {
            // A number from 0 to 63 is tried first and sets InputIndex; otherwise a
            // case-insensitive name sets InputType, so "SVideo" gives ptSVideo and "64" is
            // refused.
            const QStringList names{"composite", "svideo", "tuner"};
            const int types[] = {ptComposite, ptSVideo, ptTuner};
            const qsizetype entry = names.indexOf(value.toLower());
            const int index = value.toInt(&ok);
            if (ok && index >= 0 && index < 64)
                parsed.InputIndex = index;
            else if (entry >= 0)
                parsed.InputType = types[entry];
            else
                return QStringLiteral("Neznámý vstup: %1").arg(value);
        } else if (arg == QLatin1String("--standard")) {
            // Only entries with a nonzero Value count, and the last matching entry wins; Standard
            // stays −1 when nothing matches.
            for (const TTVFormat& format : TVFormats)
                if (format.Value != 0 && QString::fromLatin1(format.Name).trimmed().compare(value, Qt::CaseInsensitive) == 0)
                    parsed.Standard = format.Value;
            if (parsed.Standard < 0)
                return QStringLiteral("Neznámá TV norma: %1").arg(value);
        } else if (arg == QLatin1String("--size")) {
            // Lower-cased so "640X480" is accepted; each side must be 1 to 16384.
            const QStringList parts = value.toLower().split(QLatin1Char('x'));
            bool okW = false, okH = false;
            parsed.Width = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
            parsed.Height = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
            if (!okW || !okH || parsed.Width <= 0 || parsed.Height <= 0 || parsed.Width > 16384 || parsed.Height > 16384)
                return QStringLiteral("Velikost musí mít tvar ŠxV, ne „%1“.").arg(value);
        } else if (arg == QLatin1String("--rate")) {
            parsed.Rate = value.toInt(&ok);
            if (!ok || parsed.Rate < 1 || parsed.Rate > 1000)
                return QStringLiteral("Snímková frekvence musí být 1 až 1000 za sekundu, ne „%1“.").arg(value);
        } else if (arg == QLatin1String("--frames")) {
            parsed.Frames = value.toInt(&ok);
            if (!ok || parsed.Frames < 1 || parsed.Frames > 10000)
                return QStringLiteral("Počet snímků musí být 1 až 10000, ne „%1“.").arg(value);
        } else {
            return QStringLiteral("Neznámá volba: %1").arg(arg);
        }
    }
    if (parsed.Output.isEmpty())
        return QStringLiteral("Chybí výstupní soubor.");
    // section(-1) is the text after the last dot, or the whole name when there is no dot; the
    // contains test refuses a bare "ppm" that would otherwise pass as its own extension.
    const QString ext = parsed.Output.section(QLatin1Char('.'), -1).toLower();
    if (!parsed.Output.contains(QLatin1Char('.')) ||
        !(ext == QLatin1String("ppm") || ext == QLatin1String("bmp") || ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")))
        return QStringLiteral("Výstup musí mít příponu .ppm, .bmp nebo .jpg: %1").arg(parsed.Output);
    return QString();
}

// Steps run in the order the live picture uses: select the device, apply its defaults, then the
// user's input, standard, size and rate override them before capture starts. Exit code 2 for bad
// arguments, 1 for any device failure.
int Grab(const QStringList& args, QTextStream& out, QTextStream& err)
{
    TGrabArguments parsed;
    if (const QString reason = Parse(args, parsed); !reason.isEmpty()) {
        err << reason << '\n' << kUsage;
        return 2;
    }
    const TCameraSide camera = OpenCamera();
    TVideoCapture capture;
    SetUp(capture, camera);
    const QStringList names = capture.VideoCaptureDevices();
    if (names.isEmpty()) {
        err << "Žádné video zařízení není k dispozici.\n";
        return 1;
    }
    // With no --device the first listed device is used.
    int index = 0;
    if (!parsed.Device.isEmpty()) {
        bool isNumber = false;
        // A whole number is taken as an index; any other text must equal a listed name, and
        // indexOf gives −1 when it does not, which the range check refuses.
        index = parsed.Device.toInt(&isNumber);
        if (!isNumber)
            index = int(names.indexOf(parsed.Device));
        if (index < 0 || index >= names.size()) {
            err << "Video zařízení „" << parsed.Device << "“ neexistuje.\n";
            return 1;
        }
    }
    // As the live picture opens a device: selected, then the recommended format, standard and input.
    TGraphConfig config;
    // The current configuration is read and applied again with preview turned off, before a device
    // is selected.
    capture.ReadConfig(config);
    config.WantPreview = false;
    capture.ApplyConfig(config);
    if (!capture.SetVideoCaptureIndex(index)) {
        err << capture.LastError() << '\n';
        return 1;
    }
    // Defaults come right after selection, so the options below replace what they chose.
    ApplyDeviceDefaults(capture);
    if (parsed.InputType != 0 && !RouteVideoInput(capture, parsed.InputType)) {
        err << "Zařízení nemá vstup " << TypeName(parsed.InputType) << ".\n";
        return 1;
    }
    VideoDevice* device = capture.Device();
    if (parsed.InputIndex >= 0) {
        // Checked against the input count before SetInput, so an out-of-range number gets its own
        // message naming how many inputs exist.
        const std::vector<TVideoInput> inputs = device->Inputs();
        if (parsed.InputIndex >= int(inputs.size())) {
            err << "Zařízení nemá vstup číslo " << parsed.InputIndex << " (má " << inputs.size() << ").\n";
            return 1;
        }
        if (!device->SetInput(parsed.InputIndex)) {
            err << device->LastError() << '\n';
            return 1;
        }
    }
    // Checked only when an input was asked for, by type or by number.
    if (parsed.InputType != 0 || parsed.InputIndex >= 0) {
        // A named input must carry a picture: a grab of its black would pass for one.
        const int current = device->CurrentInput();
        for (const TVideoInput& input : device->Inputs())
            if (input.Index == current && input.NoSignal) {
                err << "Na vstupu " << input.Index << " („" << input.Name << "“) není signál.\n";
                return 1;
            }
    }
    if (parsed.Standard >= 0 && !SetTVStandard(capture, parsed.Standard)) {
        err << "Zařízení odmítlo TV normu.\n";
        return 1;
    }
    if (parsed.Width > 0 && !SetCaptureFormat(capture, csRGB24, parsed.Width, parsed.Height, false)) {
        err << "Zařízení nedává velikost " << parsed.Width << 'x' << parsed.Height << ".\n";
        return 1;
    }
    if (parsed.Rate > 0) {
        // The interval is set as 1/Rate and read back; a TimePerFrame within one twentieth of
        // 10000000 / Rate passes. For 25/s the target is 400000 and 380000 to 420000 is accepted.
        const std::optional<TCaptureFormat> format = device->SetFrameInterval(1, parsed.Rate) ? device->Format() : std::nullopt;
        if (!format || format->TimePerFrame <= 0 || std::llabs(format->TimePerFrame - 10000000 / parsed.Rate) > 10000000 / parsed.Rate / 20) {
            err << "Zařízení nedává snímkovou frekvenci " << parsed.Rate << "/s.\n";
            return 1;
        }
    }

    // The callbacks below write these through references, and the event loop ends on the requested
    // frame, on device loss or on the timeout.
    QImage picture;
    int frames = 0;
    QString lost;
    QEventLoop loop;
    capture.SetFrameCallback([&](const TVideoFrame& frame) {
        // The counter passes the target only once, so later frames that arrive before StopPreview
        // change nothing.
        if (++frames == parsed.Frames) {
            // The frame as the device delivered it: a still keeps both fields of an interlaced frame.
            picture = (frame.Delivered.isNull() ? frame.Picture : frame.Delivered).copy();
            loop.quit();
        }
    });
    // Device loss ends the wait at once and keeps the message for the report.
    QObject::connect(&capture, &TVideoCapture::DeviceLost, &loop, [&](const QString& message) {
        lost = message;
        loop.quit();
    });
    if (!capture.StartPreview()) {
        // The sentence the live area would show says what to do; the system's reason follows it.
        if (capture.Failure() != vfNone)
            err << capture.FailureText() << '\n';
        err << capture.LastError() << '\n';
        return 1;
    }
    // Example: --frames 100 waits at most 10000 + 100 × 200 = 30000 ms.
    QTimer::singleShot(kFrameTimeoutMs + parsed.Frames * 200, &loop, &QEventLoop::quit);
    loop.exec();
    // Stopped before the result is checked, so no further frames arrive while the file is written.
    capture.StopPreview();
    // Null when the wait ended by timeout or device loss before the requested frame.
    if (picture.isNull()) {
        err << (lost.isEmpty() ? QStringLiteral("Zařízení nedodalo obraz.") : lost) << '\n';
        return 1;
    }
    const QString ext = parsed.Output.section(QLatin1Char('.'), -1).toLower();
    // A .jpg or .jpeg is compressed at quality 95 and written atomically; .ppm and .bmp go to
    // WriteUncompressedPicture.
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        platform::WriteFileAtomically(parsed.Output, formats::CompressPicture(picture, 95));
    else
        workspace::WriteUncompressedPicture(picture, parsed.Output);
    // Device name, picture size and output path, tab-separated, on one line.
    out << capture.VideoCaptureDeviceName() << '\t' << picture.width() << 'x' << picture.height() << '\t'
        << parsed.Output << '\n';
    return 0;
}

int Run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty()) {
        err << kUsage;
        return 2;
    }
    // LUMIVO_VIDEO is checked before any subcommand, so a bad value is reported as an argument
    // error with code 2 before any device is touched; DefaultVideoChoice's result is discarded.
    try {
        (void)DefaultVideoChoice();
        TVideoChoice::Parse(qEnvironmentVariable("LUMIVO_VIDEO"));
    } catch (const lumivo::Error& e) {
        err << e.text() << '\n';
        return 2;
    }
    // "list" takes no further arguments; "list x" falls through to the usage text.
    if (args[0] == QLatin1String("list") && args.size() == 1)
        return List(out);
    if (args[0] == QLatin1String("grab"))
        return Grab(args.mid(1), out, err);
    err << kUsage;
    return 2;
}

const TRegisterCommand registration({QStringLiteral("video"), QStringLiteral("video list | grab VÝSTUP [volby]"),
                                     QStringLiteral("Vypíše video zařízení, nebo uloží snímek z živého obrazu."), Run});

} // namespace
} // namespace lumivo::cli
