/*
 * Runs the camera-side sequences shared by the panel and the command line: taking and downloading
 * a picture, applying a profile, and erasing the card. The caller-specific parts are reached
 * through the TCaptureSteps and TProfileSteps interfaces. TDirectSettings implements those
 * interfaces without the panel: it keeps the chosen values in Shown, sends them through the
 * library, and turns any handler exception into the Lost flag. After that flag is set, every later
 * handler does nothing, and ApplyProfileSettings stops at its next connection check.
 */
#include "camera/core/CaptureSequence.h"

#include "formats/core/JpegCodec.h"
#include "formats/core/PictureFile.h"
#include "platform/core/Error.h"

#include <algorithm>

namespace lumivo::camera {

QString CardFullMessage()
{
    // WarnCardFull turns this "\n\r" into a space so that the warning fits on one line.
    return QStringLiteral("Paměťová karta je plná\n\rUvolněte místo pro další snímání.");
}

QString CameraLostMessage() { return QStringLiteral("Kamera byla odpojena."); }

// The name is cut at the last dot, so "P1.JPG" with ".tif" gives "P1.tif". A name starting with
// its only dot keeps nothing but the new extension.
QString ReplaceExtension(const QString& name, const QString& extension)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot >= 0 ? name.left(dot) : name) + extension;
}

std::optional<TDownloadedPicture> CaptureAndDownload(TZephDLL& lib, int cameraType, bool picOnCard, int& picCount,
                                                     QBuffer& stream, TCaptureSteps& steps)
{
    // The K-200W does not take the first picture of an empty card as asked: a small picture without
    // flash goes first and stays on the card.
    if (cameraType == 6 && picCount == 0) {
        lib.SetPropResolution(1);
        lib.SetPropFlash(2);
        lib.Capture(0);
        // picCount is the caller's counter, so the next call on the same card does not take the
        // extra picture again.
        ++picCount;
    }
    // The settings go out after the extra picture changed the resolution and flash, so the camera
    // holds the shown values when the real picture is taken.
    steps.SendAllSettings();
    steps.StepProgress();

    if (cameraType == 2 || picOnCard) {
        lib.Capture(0);
        steps.StepProgress();
        // The newest picture has the number equal to the count, for example picture 5 of 5.
        lib.SetPropCurrentPicture(lib.GetPropPicCount());
    } else {
        // Mode 2: the camera keeps the picture in its memory only, as its picture 1.
        TCaptureProp prop;
        lib.GetCaptureProp(prop);
        prop.Mode = 2;
        lib.SetCaptureProp(prop);
        lib.Capture(0);
        steps.StepProgress();
        lib.SetPropCurrentPicture(1);
    }

    // The size is read before the download, so the steps can base the transfer percentage on it.
    const int size = lib.GetPropPicSize();
    steps.PictureSizeKnown(size);
    steps.StepProgress();
    // A size of 0 or less ends without a download and without touching the stream.
    if (size <= 0)
        return std::nullopt;

    // The download fills lib.PictureData and lib.CameraFileName, which are read next.
    lib.DownloadPicture(-1);
    steps.ProgressText(QStringLiteral("Otevírání"));
    steps.StepProgress();

    const QByteArray bytes = lib.PictureData.data();
    TDownloadedPicture result;
    // TIFF or JPEG is decided from the bytes themselves, not from the camera's file name.
    result.Tiff = formats::LooksLikeTiff(bytes);
    result.CameraFileName = lib.CameraFileName;
    result.FileName = ReplaceExtension(QString::fromLatin1(lib.CameraFileName),
                                       result.Tiff ? QStringLiteral(".tif") : QStringLiteral(".jpg"));
    result.Picture = formats::DecodePictureBytes(bytes);
    // An empty picture is refused like bytes that do not decode, before the stream takes the new file: the
    // stream and the picture shown stay the previous download's, together.
    if (result.Picture.isNull())
        throw lumivo::Error(QStringLiteral("Stažený obrázek %1 nelze otevřít.").arg(result.FileName));
    steps.StepProgress();

    // The stream keeps the camera's exact bytes, so an unchanged picture saves as an exact copy.
    stream.close();
    // QBuffer takes new data only while closed. Reopening in ReadWrite and seeking to 0 lets the
    // caller read the file from its start.
    stream.setData(bytes);
    stream.open(QIODevice::ReadWrite);
    steps.StepProgress();
    stream.seek(0);
    return result;
}

int ProfileZoom(const config::TProfile& profile, int cameraType)
{
    if (cameraType == 6)
        return profile.ZoomK200;
    if (cameraType == 7)
        return profile.ZoomK210;
    return profile.Zoom;
}

// The six step calls before the zoom, the direct progress step after the focus, and the final step
// make the eight progress steps.
bool ApplyProfileSettings(TZephDLL& lib, const config::TProfile& profile, int cameraType, TProfileSteps& steps)
{
    // Each check precedes the progress step, so a lost camera ends the application before the next
    // setting is selected.
    const auto step = [&steps] {
        if (!steps.Connected())
            return false;
        steps.StepProgress();
        return true;
    };
    if (!step())
        return false;
    steps.SelectMetering(profile.Mode);
    if (!step())
        return false;
    steps.SelectSensitivity(profile.Sensitivity);
    if (!step())
        return false;
    steps.SelectCameraMode(profile.Exposure);
    if (!step())
        return false;
    steps.SelectWhiteBalance(profile.WB);
    if (!step())
        return false;
    steps.SelectCorrection(profile.Correction);
    if (!step())
        return false;
    steps.SetZoom(ProfileZoom(profile, cameraType));
    steps.SetFocus(profile.Focus);
    steps.StepProgress();
    // The aperture is selected before the shutter, because SelectShutter's manual-exposure command
    // sends the aperture already held in Shown.
    steps.SelectAperture(profile.ApertureSize);
    steps.SelectShutter(profile.ShutterSpeed);

    // A test shot makes the camera take the settings over; it is erased again, except the first
    // picture of an empty K-200W card, which that model needs to keep.
    int remainCount = 0;
    int picCount = 0;
    steps.RefreshCardState(remainCount, picCount);
    // RefreshCardState may have marked the camera lost, so the check comes before any further
    // library call.
    if (!steps.Connected())
        return false; // the card could not be read: no test shot on a lost camera
    if (remainCount == 0) {
        steps.WarnCardFull();
    } else {
        // The test shot uses resolution 1 and flash 2, the same values as the K-200W's extra
        // picture.
        lib.SetPropResolution(1);
        lib.SetPropFlash(2);
        lib.Capture(0);
        if (!(cameraType == 6 && picCount == 0))
            lib.EraseLast();
    }

    // Flash and quality are selected after the test shot, because the shot changed both on the
    // camera.
    steps.SelectFlash(profile.Flash);
    steps.SelectResolution(profile.Resolution);
    return step();
}

void EraseCard(TZephDLL& lib, int cameraType)
{
    lib.EraseAll();
    if (cameraType == 6 || cameraType == 7)
        lib.EraseAll();
}

// --- Settings sent directly ---

TDirectSettings::TDirectSettings(TZephDLL& lib, int cameraType) : m_lib(lib)
{
    // An unknown type gets the K-120 layout but keeps m_codes all zero, since ResolutionCodesFor
    // gives none.
    const ModelLayout& layout = CameraModelLayout(cameraType);
    if (const auto codes = ResolutionCodesFor(cameraType))
        m_codes = *codes;
    m_wbKind = layout.WhiteBalanceKind;
    m_wbCount = static_cast<int>(WhiteBalanceList(m_wbKind).size());
    m_apertures = UsableApertures(*layout.Apertures);
    m_zoomMin = layout.ZoomMin;
    m_zoomMax = layout.ZoomMax;
    m_shutterMax = layout.ShutterMax;
    // What the panel shows after connecting, before a profile is applied.
    Shown.CameraMode = 0;
    // All four layouts include 71, so every type starts at zoom 71, for example inside 57..229 for
    // the K-200W.
    Shown.Zoom = std::clamp(71, m_zoomMin, m_zoomMax);
    // The first usable aperture is the start value, for example 28 for AperturesC and 32 for
    // AperturesD.
    Shown.Aperture = m_apertures.empty() ? -1 : m_apertures.front().Value;
}

template <typename F> void TDirectSettings::Handler(F&& work)
{
    // Once Lost is set, no further camera command is tried.
    if (Lost)
        return;
    try {
        work();
    } catch (const std::exception&) {
        Lost = true;
    }
}

void TDirectSettings::SendAllSettings()
{
    camera::SendAllSettings(m_lib, Shown, m_codes, m_wbKind);
    // With manual focus (mode 2), the focus position is sent on top of the common settings.
    if (Shown.CameraMode == 2)
        Handler([this] { m_lib.SetPropFocusPosition(Shown.Focus); });
}

void TDirectSettings::SelectMetering(int entry)
{
    // InList turns an entry outside the list into -1, for example metering entry 2 of a two-entry
    // list.
    Shown.Metering = InList(entry, 2);
    Handler([this] { SendMetering(m_lib, Shown.Metering, false); });
}

void TDirectSettings::SelectSensitivity(int entry)
{
    Shown.Sensitivity = InList(entry, 4);
    Handler([this] { SendIsoSpeed(m_lib, Shown.Sensitivity); });
}

void TDirectSettings::SelectCameraMode(int entry)
{
    Shown.CameraMode = InList(entry, 3);
    Handler([this] { SendFocusMode(m_lib, Shown.CameraMode); });
}

void TDirectSettings::SelectWhiteBalance(int entry)
{
    Shown.WhiteBalance = InList(entry, m_wbCount);
    // An entry without a library code sends nothing.
    Handler([this] {
        if (const auto code = WhiteBalanceCode(m_wbKind, Shown.WhiteBalance))
            m_lib.SetPropWhiteBalance(*code);
    });
}

void TDirectSettings::SelectCorrection(int entry)
{
    Shown.Correction = InList(entry, static_cast<int>(ExpoBiasValues.size()));
    Handler([this] { SendExpoBias(m_lib, Shown.Correction); });
}

void TDirectSettings::SetZoom(int position)
{
    // A profile zoom of 300 on the K-120 (71..213) becomes 213. The position is sent once more
    // after any move, so a moved slider sends it twice.
    const int clamped = std::clamp(position, m_zoomMin, m_zoomMax);
    const bool moved = clamped != Shown.Zoom;
    Shown.Zoom = clamped;
    if (moved)
        Handler([this] { m_lib.SetPropOpticalZoom(Shown.Zoom); });
    Handler([this] { m_lib.SetPropOpticalZoom(Shown.Zoom); });
}

void TDirectSettings::SetFocus(int position)
{
    // The focus range is 1..240; out-of-range values are clamped the same way as the zoom.
    const int clamped = std::clamp(position, 1, 240);
    const bool moved = clamped != Shown.Focus;
    Shown.Focus = clamped;
    if (moved)
        Handler([this] { m_lib.SetPropFocusPosition(Shown.Focus); });
    if (Shown.CameraMode == 2)
        Handler([this] { m_lib.SetPropFocusPosition(Shown.Focus); });
}

void TDirectSettings::SelectAperture(int value)
{
    // Only Shown changes here, with no camera command. A value missing from the model's usable
    // list keeps the previous aperture.
    for (const Aperture& a : m_apertures)
        if (a.Value == value)
            Shown.Aperture = value;
}

void TDirectSettings::SelectShutter(int microseconds)
{
    // The time must match a table value exactly. A found position beyond the model's limit is
    // clamped, for example 1/4000 s (48) becomes 42 on the K-120. The exposure is sent only when
    // the position changes.
    for (int position = 0; position < static_cast<int>(ShutterSpeeds.size()); ++position) {
        if (ShutterSpeeds[static_cast<size_t>(position)].Value != microseconds)
            continue;
        const int clamped = std::min(position, m_shutterMax);
        if (clamped != Shown.Shutter) {
            Shown.Shutter = clamped;
            Handler([this] { SendManualExposure(m_lib, Shown.Aperture, Shown.Shutter); });
        }
        return;
    }
}

void TDirectSettings::RefreshCardState(int& remainCount, int& picCount)
{
    // When the handler is skipped or fails, the out-parameters receive the previously stored
    // counts.
    Handler([this] {
        RemainCount = m_lib.GetRemainCount();
        PicCount = m_lib.GetPropPicCount();
    });
    remainCount = RemainCount;
    picCount = PicCount;
}

// Each warning takes one line of Warnings, which the capture job trims before passing it on.
void TDirectSettings::WarnCardFull() { Warnings += CardFullMessage().replace(QStringLiteral("\n\r"), QStringLiteral(" ")) + QLatin1Char('\n'); }

void TDirectSettings::SelectFlash(int entry)
{
    Shown.Flash = InList(entry, 4);
    Handler([this] { SendFlash(m_lib, Shown.Flash); });
}

void TDirectSettings::SelectResolution(int entry)
{
    // The entry is checked against the five TQuality positions, and m_codes turns it into the
    // library's code.
    Shown.Resolution = InList(entry, 5);
    Handler([this] { SendResolution(m_lib, m_codes, Shown.Resolution); });
}

} // namespace lumivo::camera
