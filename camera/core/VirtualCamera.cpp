/*
 * Simulates the camera control component for tests. Each API method logs itself and passes the
 * delay and unplug rules in Enter, then works on in-memory state: the card's files, a single
 * picture held in camera memory, the selection and the settings. Capture renders a synthetic scene
 * from the current settings, encodes it as JPEG or TIFF, adds EXIF, and stores it on the card or
 * in memory according to the capture record's Mode. Picture calls read through Visible and
 * Selected, so SetPropCurrentPicture has to come before size, name, transfer or erase-one calls.
 * Only the call log is guarded by a mutex.
 */
#include "camera/core/VirtualCamera.h"

#include "camera/core/CameraSettings.h"
#include "camera/core/VirtualPictureFiles.h"
#include "camera/core/VirtualScene.h"

#include <QRegularExpression>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumivo::camera {

// Items are split on commas, semicolons or whitespace, and each is "key=value" with a key that
// ignores case. Unknown keys and unparsable numbers are ignored, and the flags need no value.
// Example: "cameras=2; card_mb=8 slow_transfer" gives 2 cameras, 8388608 bytes and slow transfer.
TVirtualCameraConfig TVirtualCameraConfig::FromString(const QString& text)
{
    TVirtualCameraConfig config;
    const QStringList items = text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        const QString value = item.section(QLatin1Char('='), 1).trimmed();
        bool ok = false;
        const int number = value.toInt(&ok);
        if (key == QLatin1String("cameras") && ok)
            config.Cameras = number;
        else if (key == QLatin1String("unplug_after") && ok)
            config.UnplugAfter = std::max(number, 0);
        else if (key == QLatin1String("card_full"))
            config.CardFull = true;
        else if (key == QLatin1String("slow_transfer"))
            config.SlowTransfer = true;
        else if (key == QLatin1String("init_fails"))
            config.InitFails = true;
        else if (key == QLatin1String("card_mb") && ok && number > 0)
            config.CardCapacity = static_cast<qint64>(number) * 1024 * 1024;
        else if (key == QLatin1String("call_ms") && ok)
            config.CallDelayMs = std::clamp(number, 0, 60000);
        else if (key == QLatin1String("capture_ms") && ok)
            config.CaptureMs = std::clamp(number, 0, 60000);
        else if (key == QLatin1String("transfer_mbps")) {
            const double speed = value.toDouble(&ok);
            if (ok && speed > 0)
                config.TransferMBps = speed;
        }
    }
    return config;
}

TVirtualCameraConfig TVirtualCameraConfig::FromEnvironment()
{
    // An unset variable gives an empty string, so every field keeps its default.
    return FromString(qEnvironmentVariable("LUMIVO_VIRTUAL_CAMERA"));
}

// Example: Name "SetLcdMode" with Args {0, 2} gives "SetLcdMode(0, 2)".
QString TVirtualCall::text() const
{
    QStringList args;
    for (int a : Args)
        args << QString::number(a);
    return Name + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

VirtualCamera::VirtualCamera(TVirtualCameraConfig config, std::function<int()> model)
    : m_config(config), m_model(std::move(model)), m_clock([] { return QDateTime::currentDateTime(); })
{
}

// With no model callback, and for any type outside 0..7, model 0 is used, which keeps QualityOf's
// table in range.
int VirtualCamera::Model() const
{
    const int type = m_model ? m_model() : 0;
    return (type < 0 || type > 7) ? 0 : type;
}

void VirtualCamera::Record(const char* name, QList<int> args)
{
    const std::lock_guard<std::mutex> lock(m_callsLock);
    m_calls.push_back({QString::fromLatin1(name), std::move(args)});
}

void VirtualCamera::Wait(bool capture) const
{
    const int ms = capture ? m_config.CaptureMs : m_config.CallDelayMs;
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

// Records the call, then fails it when the camera is unplugged, told to fail it, or not connected.
void VirtualCamera::Enter(const char* name, QList<int> args, bool needsConnection)
{
    // The call is logged before any check, so calls that fail still show in the log.
    Record(name, std::move(args));
    Wait(false);
    // UnplugAfter counts calls: a negative value never unplugs, and a positive N lets N more calls
    // through. With 2, Connect and GetPropPicCount succeed and the third call throws.
    if (m_config.UnplugAfter == 0)
        throw EZephError(QStringLiteral("Camera not responding (%1)").arg(QLatin1String(name)));
    if (m_config.UnplugAfter > 0)
        --m_config.UnplugAfter;
    if (m_failing.contains(QLatin1String(name)))
        throw EZephError(QStringLiteral("Camera refused %1").arg(QLatin1String(name)));
    if (needsConnection && !m_connected)
        throw EZephError(QStringLiteral("Camera not connected (%1)").arg(QLatin1String(name)));
}

std::int32_t VirtualCamera::InitControl()
{
    // The component lives on the computer: an unplugged camera leaves it working, and the camera is then
    // simply not found.
    Record("InitControl", {});
    if (m_config.UnplugAfter > 0)
        --m_config.UnplugAfter;
    if (m_failing.contains(QLatin1String("InitControl")))
        throw EZephError("Camera refused InitControl");
    if (m_config.InitFails)
        throw EZephError("Camera component not registered");
    // Only a successful InitControl sets this, and GetPropCameraCount and Connect both depend on
    // it.
    m_initialised = true;
    return 1;
}

std::int32_t VirtualCamera::GetPropCameraCount()
{
    // An unplugged camera is simply not found.
    Record("GetPropCameraCount", {});
    Wait(false);
    if (m_config.UnplugAfter == 0)
        return 0;
    if (m_config.UnplugAfter > 0)
        --m_config.UnplugAfter;
    if (m_failing.contains(QLatin1String("GetPropCameraCount")))
        throw EZephError("Camera refused GetPropCameraCount");
    return m_initialised ? m_config.Cameras : 0;
}

std::int32_t VirtualCamera::Connect(std::int32_t cam)
{
    // needsConnection is false because Connect is the call that makes the connection. The camera
    // index is 0-based.
    Enter("Connect", {cam}, false);
    if (!m_initialised || m_config.Cameras <= 0 || cam < 0 || cam >= m_config.Cameras)
        throw EZephError("No camera");
    m_connected = true;
    return 1;
}

std::int32_t VirtualCamera::DisConnect(std::int32_t cam)
{
    Enter("DisConnect", {cam});
    // Resetting the LCD mode to 1 keeps the live picture black after reconnecting until SetLcdMode
    // sets 2 again.
    m_connected = false;
    m_lcdMode = 1;
    return 1;
}

// The code's position in the model's five resolution codes chooses the quality class. The loop
// does not stop early, so a code listed twice takes its last position. A model without a list, or
// a code not in it, falls to the default.
VirtualCamera::TQualityInfo VirtualCamera::QualityOf(int cameraType, int code)
{
    static const int kFull[8][2] = {{1600, 1200}, {2048, 1536}, {2048, 1536}, {1280, 960},
                                    {1600, 1200}, {2272, 1704}, {2560, 1920}, {3264, 2448}};
    const int type = (cameraType < 0 || cameraType > 7) ? 0 : cameraType;
    const int w = kFull[type][0], h = kFull[type][1];
    const auto codes = ResolutionCodesFor(type);
    int quality = -1;
    for (int i = 0; codes && i < 5; ++i)
        if ((*codes)[static_cast<size_t>(i)] == code)
            quality = i;
    switch (quality) {
    case qSHQ: return {w, h, 95};
    case qHQ: return {w, h, 80};
    case qSQ1: return {1280, 960, 75};
    case qSQ2: return {640, 480, 70};
    case qTIFF: return {w, h, 0};
    default: return {640, 480, 60}; // the test-shot code and any code the model does not list
    }
}

// TIFF counts 3 bytes per pixel plus 1024. JPEG divides that by 5 at quality 90 or more, else by
// 8, and adds 16 KiB. Example: 1600x1200 at quality 95 gives 5760000 / 5 + 16384 = 1168384;
// 640x480 at 70 gives 131584.
qint64 VirtualCamera::NominalSize(int code) const
{
    const TQualityInfo q = QualityOf(Model(), code);
    const qint64 pixels = static_cast<qint64>(q.Width) * q.Height;
    if (q.JpegQuality == 0)
        return pixels * 3 + 1024;
    return pixels * 3 / (q.JpegQuality >= 90 ? 5 : 8) + 16 * 1024;
}

// Only the card counts, with the files' real sizes. The memory picture takes no card space.
qint64 VirtualCamera::UsedBytes() const
{
    qint64 used = 0;
    for (const TFile& f : m_card)
        used += f.Bytes.size();
    return used;
}

// After a capture record with Mode 2, and until the next picture goes to the card, the camera shows only the
// picture held in its memory.
std::vector<VirtualCamera::TFile>& VirtualCamera::Visible() { return m_showingMemory ? m_ram : m_card; }
const std::vector<VirtualCamera::TFile>& VirtualCamera::Visible() const { return m_showingMemory ? m_ram : m_card; }

// m_current is 1-based, and 0 means nothing is selected.
const VirtualCamera::TFile* VirtualCamera::Selected() const
{
    const auto& files = Visible();
    if (m_current < 1 || m_current > static_cast<int>(files.size()))
        return nullptr;
    return &files[static_cast<size_t>(m_current - 1)];
}

std::int32_t VirtualCamera::GetPropPicCount(std::int32_t cam)
{
    Enter("GetPropPicCount", {cam});
    return static_cast<std::int32_t>(Visible().size());
}

std::int32_t VirtualCamera::GetRemainCount(std::int32_t cam)
{
    Enter("GetRemainCount", {cam});
    if (m_config.CardFull)
        return 0;
    // With no resolution set, the model's first code is used, as in Capture.
    const int code = m_resolution < 0 ? (*ResolutionCodesFor(Model()))[0] : m_resolution;
    const qint64 free = std::max<qint64>(m_config.CardCapacity - UsedBytes(), 0);
    // Example: an empty 8 MiB card and a nominal 131584-byte picture give 8388608 / 131584 = 63.
    // The result is capped at 9999.
    return static_cast<std::int32_t>(std::min<qint64>(free / NominalSize(code), 9999));
}

std::int32_t VirtualCamera::SetPropCurrentPicture(std::int32_t cam, std::int32_t picture)
{
    Enter("SetPropCurrentPicture", {cam, picture});
    // The check runs against the visible list, so in memory mode only picture 1 can be chosen.
    if (picture < 1 || picture > static_cast<int>(Visible().size()))
        throw EZephError("No such picture");
    m_current = picture;
    return 1;
}

std::int32_t VirtualCamera::GetPropPicSize(std::int32_t cam)
{
    Enter("GetPropPicSize", {cam});
    const TFile* file = Selected();
    return file ? static_cast<std::int32_t>(file->Bytes.size()) : 0;
}

const char* VirtualCamera::GetPropFileName(std::int32_t cam)
{
    Enter("GetPropFileName", {cam});
    const TFile* file = Selected();
    // The name is kept in a member, so the returned pointer stays valid until the next call on
    // this camera.
    m_fileName = file ? file->Name : QByteArray();
    return m_fileName.constData();
}

std::int32_t VirtualCamera::GetPicture(std::int32_t cam, std::int32_t size, std::uint8_t* buffer,
                                       TTransferCallback callback, void* userData)
{
    Enter("GetPicture", {cam, size});
    const TFile* file = Selected();
    if (!file)
        throw EZephError("No picture selected");
    if (size > 0 && !buffer)
        throw EZephError("No transfer buffer");
    const QByteArray bytes = file->Bytes; // the card may change under a callback
    // The copy is the smaller of the requested size (negative counts as 0) and the file's size.
    // Example: a 150000-byte file goes in chunks of 65536, 65536 and 18928. The callback after
    // each reports 65536, 131072 and 150000 of 150000.
    const int total = static_cast<int>(std::min<qsizetype>(std::max(size, 0), bytes.size()));
    const int chunk = m_config.SlowTransfer ? 16 * 1024 : 64 * 1024;
    // At a set speed each chunk is due at its share of the whole transfer's time.
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    // The do-while gives at least one progress callback, even when no bytes are copied.
    do {
        const int n = std::min(chunk, total - sent);
        if (n > 0)
            std::memcpy(buffer + sent, bytes.constData() + sent, static_cast<size_t>(n));
        sent += n;
        if (m_config.SlowTransfer)
            QThread::msleep(25);
        if (m_config.TransferMBps > 0) {
            // One MB/s is taken as 1000 bytes per millisecond. At 2 MB/s, the first 65536 bytes
            // are due after 32 ms.
            const qint64 due = static_cast<qint64>(sent / (m_config.TransferMBps * 1000.0));
            if (due > clock.elapsed())
                QThread::msleep(static_cast<unsigned long>(due - clock.elapsed()));
        }
        if (callback) {
            const TTransferProgress progress{sent, total};
            callback(0, &progress, userData);
        }
        // A camera unplugged in the middle of the transfer fails the transfer.
        if (m_config.UnplugAfter == 0)
            throw EZephError("Camera not responding (GetPicture)");
    } while (sent < total);
    return 1;
}

std::int32_t VirtualCamera::ErasePicture(std::int32_t cam)
{
    Enter("ErasePicture", {cam});
    auto& files = Visible();
    if (m_current >= 1 && m_current <= static_cast<int>(files.size()))
        files.erase(files.begin() + (m_current - 1));
    m_current = 0;
    return 1;
}

std::int32_t VirtualCamera::EraseLast(std::int32_t cam)
{
    Enter("EraseLast", {cam});
    auto& files = Visible();
    if (!files.empty()) {
        // Erasing the newest picture gives its number back, so a profile's test shot leaves no gap.
        if (files.back().Number == (m_nextNumber == 1 ? 9999 : m_nextNumber - 1))
            m_nextNumber = files.back().Number;
        files.pop_back();
    }
    m_current = 0;
    return 1;
}

std::int32_t VirtualCamera::EraseAll(std::int32_t cam)
{
    Enter("EraseAll", {cam});
    // Erasing empties the card, whatever the camera shows at the moment, and its memory with it.
    m_card.clear();
    m_ram.clear();
    m_current = 0;
    return 1;
}

std::int32_t VirtualCamera::SetLcdMode(std::int32_t cam, std::int32_t mode)
{
    Enter("SetLcdMode", {cam, mode});
    m_lcdMode = mode;
    return 1;
}

std::int32_t VirtualCamera::SetPropOpticalZoom(std::int32_t cam, std::int32_t position)
{
    Enter("SetPropOpticalZoom", {cam, position});
    const ModelLayout& layout = CameraModelLayout(Model());
    // The zoom is clamped to the model's range. A negative m_zoom means never set, and reads fall
    // back to ZoomMin.
    m_zoom = std::clamp(position, layout.ZoomMin, layout.ZoomMax);
    return 1;
}

std::int32_t VirtualCamera::GetPropOpticalZoom(std::int32_t cam)
{
    Enter("GetPropOpticalZoom", {cam});
    return m_zoom < 0 ? CameraModelLayout(Model()).ZoomMin : m_zoom;
}

std::int32_t VirtualCamera::SetPropFocusMode(std::int32_t cam, std::int32_t mode)
{
    Enter("SetPropFocusMode", {cam, mode});
    // A mode outside 1..3 throws, but the call is already logged.
    if (mode < 1 || mode > 3)
        throw EZephError("Invalid focus mode");
    m_focusMode = mode;
    return 1;
}

std::int32_t VirtualCamera::SetPropFocusPosition(std::int32_t cam, std::int32_t position)
{
    Enter("SetPropFocusPosition", {cam, position});
    // Manual focus is clamped to 1..240, the range that SceneFor's blur is worked out on.
    m_focusPosition = std::clamp(position, 1, 240);
    return 1;
}

std::int32_t VirtualCamera::SetPropIsoSpeed(std::int32_t cam, std::int32_t code)
{
    Enter("SetPropIsoSpeed", {cam, code});
    if (code < 0 || code > 3)
        throw EZephError("Invalid sensitivity");
    m_iso = code;
    return 1;
}

std::int32_t VirtualCamera::SetPropMetering(std::int32_t cam, std::int32_t code)
{
    Enter("SetPropMetering", {cam, code});
    m_metering = code;
    return 1;
}

std::int32_t VirtualCamera::SetPropExpoBias(std::int32_t cam, std::int32_t value)
{
    Enter("SetPropExpoBias", {cam, value});
    // Bias is in tenths of a stop, so ±20 is ±2 stops. The EXIF and ExposureGain read it that way.
    m_expoBias = std::clamp(value, -20, 20);
    return 1;
}

std::int32_t VirtualCamera::SetPropWhiteBalance(std::int32_t cam, std::int32_t code)
{
    Enter("SetPropWhiteBalance", {cam, code});
    m_whiteBalance = code;
    return 1;
}

std::int32_t VirtualCamera::SetPropResolution(std::int32_t cam, std::int32_t code)
{
    Enter("SetPropResolution", {cam, code});
    m_resolution = code;
    return 1;
}

std::int32_t VirtualCamera::SetPropFlash(std::int32_t cam, std::int32_t mode)
{
    Enter("SetPropFlash", {cam, mode});
    if (mode < 0 || mode > 3)
        throw EZephError("Invalid flash mode");
    m_flash = mode;
    return 1;
}

std::int32_t VirtualCamera::GetPropFlash(std::int32_t cam)
{
    Enter("GetPropFlash", {cam});
    return m_flash;
}

std::int32_t VirtualCamera::GetExposureProp(std::int32_t cam, TExposureProp* prop)
{
    Enter("GetExposureProp", {cam});
    if (!prop)
        throw EZephError("No exposure record");
    *prop = m_exposure;
    return 1;
}

std::int32_t VirtualCamera::SetExposureProp(std::int32_t cam, const TExposureProp* prop)
{
    if (!prop) {
        // A null record is still logged, with only the camera index, before the throw.
        Enter("SetExposureProp", {cam});
        throw EZephError("No exposure record");
    }
    Enter("SetExposureProp", {cam, prop->Mode, prop->Aperture, prop->ApertureScale, prop->ShutterTime, prop->Extra});
    m_exposure = *prop;
    return 1;
}

std::int32_t VirtualCamera::GetCaptureProp(std::int32_t cam, TCaptureProp* prop)
{
    Enter("GetCaptureProp", {cam});
    if (!prop)
        throw EZephError("No capture record");
    *prop = m_capture;
    return 1;
}

std::int32_t VirtualCamera::SetCaptureProp(std::int32_t cam, const TCaptureProp* prop)
{
    if (!prop) {
        Enter("SetCaptureProp", {cam});
        throw EZephError("No capture record");
    }
    QList<int> args{cam, prop->Mode};
    for (int v : prop->Values)
        args << v;
    Enter("SetCaptureProp", args);
    m_capture = *prop;
    // Mode 2 switches to the memory view at once and drops any picture held before. Capture then
    // stores the next picture in memory.
    m_showingMemory = prop->Mode == 2;
    m_ram.clear();
    m_current = 0;
    return 1;
}

double VirtualCamera::ExposureGain() const
{
    static const double kIsoFactor[4] = {1.0, 1.0, 2.0, 4.0};
    // In manual mode, time is counted in units of 1/60 s (16667 µs) and the f-number is Aperture /
    // ApertureScale (scale 10 when unset). Example: 33334 µs at Aperture 56 gives time 2 and
    // f/5.6, so ev 1 and gain 2 at ISO 100, or 8 at ISO 400. The gain is clamped to 1/32..32.
    if (m_exposure.Mode == 1) {
        // Manual: correct at 1/60 s and f/5.6 for ISO 100 under the microscope lamp.
        const double time = std::max(m_exposure.ShutterTime, 1) / 16667.0;
        const double scale = m_exposure.ApertureScale > 0 ? m_exposure.ApertureScale : 10;
        const double fNumber = std::max(m_exposure.Aperture, 1) / scale;
        const double ev = std::log2(time) - 2.0 * std::log2(fNumber / 5.6);
        return std::clamp(std::exp2(ev) * kIsoFactor[std::clamp(m_iso, 0, 3)], 1.0 / 32, 32.0);
    }
    // Outside manual mode only the bias counts: +10 doubles the gain and -20 quarters it.
    return std::exp2(m_expoBias / 10.0);
}

bool VirtualCamera::FlashFires() const
{
    if (m_flash == 1)
        return true;
    if (m_flash == 2)
        return false;
    // Automatic and red-eye: the programmed exposure always finds enough light under the lamp;
    // a manual exposure that would come out dark gets the flash.
    return m_exposure.Mode == 1 && ExposureGain() < 0.5;
}

TSceneParams VirtualCamera::SceneFor(bool flashFires, std::uint32_t seed) const
{
    const ModelLayout& layout = CameraModelLayout(Model());
    const int zoom = m_zoom < 0 ? layout.ZoomMin : m_zoom;
    TSceneParams p;
    p.Macro = m_focusMode == 1;
    // Magnification is relative to the model's shortest zoom, so ZoomMin gives 1.0.
    p.Magnification = static_cast<double>(zoom) / layout.ZoomMin;
    // Manual focus is sharp at position 180 (the specimen's distance through the adapter).
    p.Blur = m_focusMode == 3 ? std::abs(m_focusPosition - 180) / 60.0 : 0.0;
    p.Gain = ExposureGain();
    p.Flash = flashFires;
    if (flashFires)
        p.Gain = std::max(p.Gain, 0.8);
    // The specimen is lit by a halogen lamp: automatic and incandescent balance render it neutral.
    const bool longList = layout.WhiteBalanceKind == 1;
    // Codes 2 and 3 swap roles between the lists. On the short list 2 stays neutral and 3 gets a
    // cast; on the long list it is the other way round.
    switch (m_whiteBalance) {
    case 0: break;
    case 1: p.CastR = 1.25; p.CastB = 0.72; break;                                  // daylight
    case 2: if (!longList) break; p.CastR = 1.1; p.CastB = 0.9; break;              // incandescent (short list)
    case 3: if (longList) break; p.CastG = 1.15; p.CastR = 1.05; p.CastB = 0.85; break; // fluorescent (short list)
    case 4: p.CastR = 1.3; p.CastG = 1.12; p.CastB = 0.7; break;
    case 5: p.CastR = 1.2; p.CastG = 1.15; p.CastB = 0.8; break;
    case 6: p.CastR = 1.1; p.CastG = 1.15; p.CastB = 0.9; break;
    case 7: p.CastG = 1.12; break;
    case 8: p.CastR = 1.4; p.CastB = 0.6; break;                                    // shade
    case 9: p.CastR = 1.2; p.CastG = 0.95; p.CastB = 0.75; break;                   // sunset
    case 255: p.CastR = 1.35; p.CastB = 0.66; break;                                // overcast
    default: break;
    }
    // The noise is indexed by ISO code: automatic 3, ISO 100 2, ISO 200 5, ISO 400 10.
    static const int kNoise[4] = {3, 2, 5, 10};
    p.Noise = kNoise[std::clamp(m_iso, 0, 3)];
    p.Seed = seed;
    return p;
}

std::int32_t VirtualCamera::Capture(std::int32_t cam, std::int32_t mode)
{
    Enter("Capture", {cam, mode});
    Wait(true);
    const int code = m_resolution < 0 ? (*ResolutionCodesFor(Model()))[0] : m_resolution;
    const TQualityInfo quality = QualityOf(Model(), code);
    const bool keepOnCard = m_capture.Mode != 2;
    // Only a capture to the card checks space, and it checks against the nominal size, not the
    // encoded one. A memory capture never fails as card full.
    if (keepOnCard && (m_config.CardFull || m_config.CardCapacity - UsedBytes() < NominalSize(code)))
        throw EZephError("Card full");

    const bool flash = FlashFires();
    // The frame counter is raised first, so each capture gets a new scene seed.
    const QImage picture = RenderScene(SceneFor(flash, ++m_frame), quality.Width, quality.Height);
    QByteArray bytes = quality.JpegQuality > 0 ? EncodeCameraJpeg(picture, quality.JpegQuality) : EncodeCameraTiff(picture);

    TPictureExif exif;
    exif.Model = QString::fromLatin1(VirtualModelName(Model()));
    exif.Taken = m_clock();
    static const int kIso[4] = {100, 100, 200, 400};
    exif.Iso = kIso[std::clamp(m_iso, 0, 3)];
    exif.ExposureBiasTenths = m_exposure.Mode == 1 ? 0 : m_expoBias;
    // These are the EXIF Flash tag bits: 0x08 forced on, 0x10 forced off and 0x18 automatic. Bit 0
    // means fired and 0x40 means red-eye reduction. Example: automatic flash that fired gives
    // 0x19.
    const int flashModeBits = m_flash == 1 ? 0x08 : m_flash == 2 ? 0x10 : 0x18;
    exif.Flash = (flash ? 1 : 0) | flashModeBits | (m_flash == 3 ? 0x40 : 0);
    exif.ManualWhiteBalance = m_whiteBalance != 0;
    const ModelLayout& layout = CameraModelLayout(Model());
    exif.FocalLengthTenthsMm = m_zoom < 0 ? layout.ZoomMin : m_zoom;
    exif.ExposureMicroseconds = m_exposure.ShutterTime;
    // The aperture is converted to tenths with integer division. Example: Aperture 28 at scale 5
    // gives 56.
    exif.FNumberTenths = m_exposure.ApertureScale == 10 ? m_exposure.Aperture : m_exposure.Aperture * 10 / std::max(m_exposure.ApertureScale, 1);
    bytes = WriteCameraExif(bytes, exif);

    // Example: number 7 as JPEG gives "P1010007.JPG".
    const QByteArray name = QStringLiteral("P101%1.%2")
                                .arg(m_nextNumber, 4, 10, QLatin1Char('0'))
                                .arg(quality.JpegQuality > 0 ? QStringLiteral("JPG") : QStringLiteral("TIF"))
                                .toLatin1();
    const int number = m_nextNumber;
    m_nextNumber = m_nextNumber >= 9999 ? 1 : m_nextNumber + 1;
    // A card capture appends its picture and leaves the memory view. A memory capture replaces the
    // held picture.
    if (keepOnCard) {
        m_card.push_back({name, bytes, number});
        m_showingMemory = false;
    } else {
        m_ram.clear();
        m_ram.push_back({name, bytes, number});
        // The record's Mode 2 holds for this one capture; the next one goes to the card unless set again.
        m_showingMemory = true;
        m_capture.Mode = 1;
    }
    return 1;
}

QImage VirtualCamera::LivePicture(int width, int height) const
{
    // A black frame of at least 1x1 is shown when not connected, not in LCD mode 2, or unplugged.
    // The live flash shows only when it is forced on.
    if (!m_connected || m_lcdMode != 2 || m_config.UnplugAfter == 0) {
        QImage black(std::max(width, 1), std::max(height, 1), QImage::Format_BGR888);
        black.fill(Qt::black);
        return black;
    }
    // The seed follows m_frame, so the live scene changes after each capture.
    return RenderScene(SceneFor(m_flash == 1, m_frame + 1000), width, height);
}

QImage VirtualCamera::VideoOutput(int width, int height) const
{
    // Under the same conditions as LivePicture, this returns a null image instead of a black
    // frame.
    if (!m_connected || m_lcdMode != 2 || m_config.UnplugAfter == 0)
        return QImage();
    return LivePicture(width, height);
}

std::vector<TVirtualCall> VirtualCamera::Calls() const
{
    const std::lock_guard<std::mutex> lock(m_callsLock);
    // A copy is returned under the lock, so callers can go through it while calls are still being
    // logged.
    return m_calls;
}

void VirtualCamera::ClearCalls()
{
    const std::lock_guard<std::mutex> lock(m_callsLock);
    m_calls.clear();
}

QStringList VirtualCamera::CallTexts() const
{
    QStringList texts;
    for (const TVirtualCall& call : Calls())
        texts << call.text();
    return texts;
}

QStringList VirtualCamera::CallNames() const
{
    QStringList names;
    for (const TVirtualCall& call : Calls())
        names << call.Name;
    return names;
}

} // namespace lumivo::camera
