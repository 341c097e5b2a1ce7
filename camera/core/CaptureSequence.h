#pragma once

#include "camera/core/CameraCommands.h"
#include "camera/core/ZephDLL.h"
#include "config/core/uProfile.h"
#include "imaging/core/Calibration.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace lumivo::camera {

// The warning shown when the card has no room left for a picture ("\n\r": line feed, carriage return).
QString CardFullMessage();
// What the user is told about any failure of the camera.
QString CameraLostMessage();

// The steps of a capture that belong to whoever runs it: the panel shows them in its progress window
// and puts its controls' settings on the camera; the command line has no window.
class TCaptureSteps {
public:
    virtual ~TCaptureSteps() = default;
    // Sends every setting shown before the picture is taken.
    virtual void SendAllSettings() = 0;
    virtual void StepProgress() {}
    virtual void ProgressText(const QString&) {}
    // The size of the picture about to be downloaded, the base of the transfer percentage.
    virtual void PictureSizeKnown(int) {}
};

// A downloaded and decoded picture, as the camera hands it to the editor.
struct TDownloadedPicture {
    QImage Picture;             // Format_BGR888
    QByteArray CameraBytes;     // the camera's exact file, so an unchanged picture saves as an exact copy
    QString FileName;           // the camera's name with ".jpg" or ".tif"
    QByteArray CameraFileName;  // as the camera reported it
    bool Tiff = false;
    bool KeptOnCard = true;     // the card keeps the picture (else it exists only in this download)
    // The size of a pixel on the specimen under the objective chosen for the capture; none for "Bez kalibrace".
    imaging::TPixelSize PixelSize;
};

// The camera's file name with everything from its last dot replaced by extension (".jpg"), or with
// the extension appended when the name has no dot.
QString ReplaceExtension(const QString& name, const QString& extension);

// Takes one picture and downloads it, from the extra picture of a K-200W with an empty card to the
// bytes in stream: the extra picture (type 6, picCount 0; picCount then counts it), the settings,
// the picture itself (kept on the card for type 2 or picOnCard, otherwise held in the camera's memory
// only), its size, the download, TIFF ("II"/"MM") or JPEG decoding and the bytes copied into stream
// (positioned at 0). Six progress steps. No picture when the camera reports a size of 0 or less.
// Any failure of the camera, the transfer or the decoding (an empty picture included) raises; the stream is
// set only after the picture decoded, so a failure leaves it holding the previous download.
std::optional<TDownloadedPicture> CaptureAndDownload(TZephDLL& lib, int cameraType, bool picOnCard, int& picCount,
                                                     QBuffer& stream, TCaptureSteps& steps);

// The steps of a profile application that act on the settings: each selects the profile's value in
// its control and runs the control's handler, exactly as the panel's lists and sliders do.
class TProfileSteps : public TCaptureSteps {
public:
    // False once a handler met a failure and the camera counts as lost.
    virtual bool Connected() const = 0;
    virtual void SelectMetering(int entry) = 0;
    virtual void SelectSensitivity(int entry) = 0;
    virtual void SelectCameraMode(int entry) = 0;
    virtual void SelectWhiteBalance(int entry) = 0;
    virtual void SelectCorrection(int entry) = 0;
    // The slider runs its handler when the position changes; the zoom handler then runs once more.
    virtual void SetZoom(int position) = 0;
    // The slider runs its handler when the position changes; with manual focus the handler runs again.
    virtual void SetFocus(int position) = 0;
    // Selects the aperture entry with this value; none matching leaves the selection.
    virtual void SelectAperture(int value) = 0;
    // Moves the shutter slider to the position with this time and shows its text; none matching leaves both.
    virtual void SelectShutter(int microseconds) = 0;
    // Reads RemainCount and PicCount; a failure counts as a lost camera.
    virtual void RefreshCardState(int& remainCount, int& picCount) = 0;
    virtual void WarnCardFull() = 0;
    virtual void SelectFlash(int entry) = 0;
    virtual void SelectResolution(int entry) = 0;
};

// The zoom position a profile gives a camera type: ZoomK200 for type 6, ZoomK210 for type 7.
int ProfileZoom(const config::TProfile& profile, int cameraType);

// Applies a profile's values through steps, with a test shot so the camera takes them over: from the
// metering to the quality, then the last connection check and progress step. Eight progress steps.
// Returns false when a connection check found the camera lost; camera calls made here raise.
bool ApplyProfileSettings(TZephDLL& lib, const config::TProfile& profile, int cameraType, TProfileSteps& steps);

// Erases the memory card; the K-200W and K-210W need the command twice.
void EraseCard(TZephDLL& lib, int cameraType);

// Settings kept in memory and sent directly, for work without the panel: every Select runs the camera
// commands of the panel's handler for that control (without the log and the live-picture refresh).
class TDirectSettings : public TProfileSteps {
public:
    // The camera type's model row gives the quality codes, the white-balance list, the zoom and shutter ranges.
    TDirectSettings(TZephDLL& lib, int cameraType);

    TShownSettings Shown;
    bool Lost = false;
    int RemainCount = 0;
    int PicCount = 0;
    QString Warnings; // warnings the panel would show, one a line

    bool Connected() const override { return !Lost; }
    void SendAllSettings() override;
    void SelectMetering(int entry) override;
    void SelectSensitivity(int entry) override;
    void SelectCameraMode(int entry) override;
    void SelectWhiteBalance(int entry) override;
    void SelectCorrection(int entry) override;
    void SetZoom(int position) override;
    void SetFocus(int position) override;
    void SelectAperture(int value) override;
    void SelectShutter(int microseconds) override;
    void RefreshCardState(int& remainCount, int& picCount) override;
    void WarnCardFull() override;
    void SelectFlash(int entry) override;
    void SelectResolution(int entry) override;

private:
    // A failing handler marks the camera lost, as the panel's handlers do, instead of raising.
    template <typename F> void Handler(F&& work);
    static int InList(int entry, int count) { return entry >= 0 && entry < count ? entry : -1; }

    TZephDLL& m_lib;
    std::array<int, 5> m_codes{};
    int m_wbKind;
    int m_wbCount;
    std::vector<Aperture> m_apertures;
    int m_zoomMin, m_zoomMax, m_shutterMax;
};

} // namespace lumivo::camera
