#pragma once

#include "camera/core/CameraSettings.h"
#include "config/core/uProfile.h"
#include "imaging/core/Calibration.h"

#include <QRect>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace lumivo::config {
class TOptions;
}

namespace lumivo::video {
class TVideoCapture;
struct TGraphConfig;
}

namespace lumivo::camera {

class CameraController;
class TfrmProgress;
class TLiveView;
class TZephDLL;
class ZephLibrary;
struct TDownloadedPicture;
struct TShownSettings;
enum class TCaptureOutcome;

// The camera control panel: connects the camera, shows its capture settings and sends every change
// at once, watches the connection, keeps a log of what it sent, and hands captured pictures to the
// main window. Created once at start-up and kept for the whole run; closing it only hides it.
// Its controls, state and handlers are its own; other windows meet it in the few functions below, its
// camera controller and its callbacks. Every control carries its name as its object name.
class TfrmVeluraControl : public QWidget {
    Q_OBJECT

public:
    using TLibraryFactory = std::function<std::unique_ptr<ZephLibrary>()>;

    // args: the command line after the program's own options were taken out ("DEBUG" as the first of at
    // least two arguments writes ZVTest.log). factory: the camera library; by default the backend
    // chosen for the run. Reads and writes the global Options, which must exist.
    explicit TfrmVeluraControl(const QStringList& args, TLibraryFactory factory = {}, QWidget* parent = nullptr);
    ~TfrmVeluraControl() override;

    // First showing by the main window: shows, raises and activates the panel (which connects).
    void ShowPanel();

    // The camera: its library on a thread of its own, its state and its requests.
    CameraController& Controller() { return *m_camera; }
    // Whether a capture or its download runs (the camera refuses other requests meanwhile).
    bool Busy() const;
    // Takes a picture for the editor, as the capture button does; nothing while not connected or busy.
    void CapturePicture();
    // Stops the capture or download that runs; the picture shown, its bytes and name stay as they were.
    void CancelCapture();
    // Whether the live picture fills the screen (the main window shows the panel maximised then).
    bool FullscreenMode() const;
    // What the panel did and sent to the camera, one timed line each, as its log view shows it and ZVTest.log keeps it.
    const QStringList& CommandLog() const { return LogLines; }

    // --- What the main window uses ---
    // Raised once per downloaded picture with the picture, the camera's bytes, its name and whether the card
    // keeps it. Returns whether the editor took the picture: a picture not kept on the card is erased from the
    // camera only then.
    std::function<bool(const TDownloadedPicture& picture)> OnPictureCaptured;
    // Asked before the camera takes a picture for the editor; false stops the capture before any camera call.
    std::function<bool()> OnBeforeCapture;
    // Chooses and starts the live picture's device again (the configuration was reloaded from outside).
    void InitLiveVideo();

    // --- What start-up and the settings dialog use ---
    // The progress window of captures and profiles, set by start-up; the panel makes its own when none is set.
    TfrmProgress* frmProgress = nullptr;
    // The video capture component: the device list, the current device and its preview. Owned; the
    // settings dialog and the advanced device dialog work on it too.
    video::TVideoCapture* Cap = nullptr;
    std::function<void()> OnShowSetup;      // acSetup: show the settings dialog without waiting
    std::function<void()> OnActivated;      // bring the settings and video device dialogs forward
    // The profiles of the four slots; the settings dialog edits and stores them.
    std::array<std::unique_ptr<config::TProfile>, config::kProfileCount> Profiles;
    bool NoVideoDevice = true;              // the live video is not set up yet: no device
    // The settings the controls show, as the camera commands take them.
    TShownSettings ShownSettings() const;
    // Marks the profile of this slot as the one in use (a profile was stored from the settings dialog).
    void CheckProfileByTag(int tag);
    // Remembers the objective chosen now as the one of the profile in this slot (the settings dialog stored the
    // shown settings into that profile).
    void StoreProfileObjective(int slot);

    // --- What the calibration uses ---
    // Reads the stored objectives into the list again (they were added, changed or removed) and shows the current
    // one, "Bez kalibrace" when it is gone.
    void RefreshObjectives();
    // Takes the camera type from the options (-1) or the one given: its lists, ranges and quality codes.
    void ApplyCameraType(int type);
    // Sets the picture-control sliders from the device (its defaults when useDefaults), and the border zoom.
    void ReadPictureControls(bool useDefaults);
    // Reads device name, size, TV standard and input from the device into the settings.
    void StoreLiveImageState();
    // Fits the live picture into pnlVideo by the device's picture size and the border zoom.
    void pnlVideoResize();
    // Puts the recorded TV standard and input on the device.
    void ApplyVideoInput();
    // The advanced device dialog closed: its TV standard is put on again and recorded.
    void GraphConfigClosed();

    // Tag of a control or action (0 when none was given).
    static int TagOf(const QObject* object);

    // The size the whole content asks for (the scroll area alone would offer only a part of it).
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The live picture inside pnlVideo; hidden while a picture is taken.
    QWidget* VideoCapture = nullptr;
    // Working copy of the component's configuration.
    std::unique_ptr<video::TGraphConfig> GraphConfig;

    // --- Controls, each carrying its name as its object name ---
    QScrollArea* ScrollBox = nullptr;       // holds everything below; scrolls in a window smaller than that
    QWidget* pnlMain = nullptr;
    QWidget* CoolBar2 = nullptr;
    QToolBar* ToolBar3 = nullptr;
    QLabel* CoolBar2Band1 = nullptr;        // the text of band 1 ("Profily" once shown)
    QLabel* lblNotConnected = nullptr;      // "Fotoaparát není připojen" while there is no connection
    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnConnect = nullptr;
    QToolButton* btnLCD = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* btnErase = nullptr;
    QToolButton* btnSetup = nullptr;
    QToolButton* btnScaleBar = nullptr;     // the scale bar over the live picture
    QToolButton* btnStandard = nullptr;
    QToolButton* btnMicroscope = nullptr;
    QToolButton* btnMakro = nullptr;
    QToolButton* btnUser = nullptr;
    QLabel* lblObjective = nullptr;
    QComboBox* cbObjective = nullptr;       // the objective on the camera; each entry's data is its stored name
    QFrame* pnlVideo = nullptr;
    QTabWidget* pcControl = nullptr;
    QWidget* tbCamera = nullptr;
    QWidget* tsAdjustLiveImage = nullptr;
    QPushButton* btnCapture = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* cbResolution = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* cbSensitivity = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* cbWB = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label12 = nullptr;
    QSlider* tbZoom = nullptr;
    QFrame* Shape1 = nullptr;
    QLabel* lblFocus = nullptr;
    QLabel* lblFocusMin = nullptr;
    QLabel* lblFocusMax = nullptr;
    QSlider* tbFocus = nullptr;
    QLabel* Label13 = nullptr;
    QComboBox* cbFlash = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cbCameraMode = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* cbExposureMetering = nullptr;
    QLabel* Label10 = nullptr;
    QComboBox* cbExposureAdjustment = nullptr;
    QFrame* pShutter = nullptr;
    QLabel* Label25 = nullptr;
    QSlider* tbShutter = nullptr;
    QLabel* Label33 = nullptr;
    QLabel* Label27 = nullptr;
    QComboBox* cbAperture = nullptr;
    QPushButton* btnFullscreen = nullptr;
    QListWidget* LogView = nullptr;         // the log shown while Ctrl+Alt+L or Ctrl+Alt+F2 is held
    QFrame* pnlFullscreenProgress = nullptr; // the progress bar over the full-screen live picture
    QProgressBar* pbFullscreen = nullptr;
    TLiveView* CapView = nullptr;           // the live picture, placed inside pnlVideo by pnlVideoResize
    QLabel* lblVideoFailure = nullptr;      // over pnlVideo: why no picture comes, while none does
    QFrame* pnlFullscreenCapture = nullptr; // top left of pnlVideo, shown only in full-screen mode
    QToolBar* tbFullscreenCapture = nullptr;
    QToolButton* bbCapture = nullptr;
    QToolButton* bbRefreshLCD = nullptr;
    QToolButton* bbFullscreen = nullptr;
    // The live picture's page (its tab is never shown). Each slider shows its largest value at the top:
    // a position p stands for maximum + minimum - p.
    QSlider* tbBrightness = nullptr;        // Tag 0
    QSlider* tbContrast = nullptr;          // Tag 1
    QSlider* tbHue = nullptr;               // Tag 2
    QSlider* tbSaturation = nullptr;        // Tag 3
    QPushButton* btnDefault = nullptr;
    QSlider* tbBorderZoom = nullptr;        // 0..100

    // Actions. ActionList holds all but acCapture (which is alone in ActionList2).
    QAction* acConnect = nullptr;
    QAction* acLCD = nullptr;
    QAction* acRefreshLCD = nullptr;
    QAction* acDeleteCard = nullptr;
    QAction* acSetup = nullptr;
    QAction* acStandard = nullptr;
    QAction* acMicroscope = nullptr;
    QAction* acMakro = nullptr;
    QAction* acUser = nullptr;
    QAction* acCapture = nullptr;
    QAction* acCapture2 = nullptr;
    QAction* acFullscreen = nullptr;
    QAction* acScaleBar = nullptr;          // checked: the scale bar shows over the live picture
    QList<QAction*> ActionList;

    QTimer* Timer1 = nullptr;               // the connection watchdog, 2500 ms
    // While the panel shows and no camera is connected: asks the libgphoto2 camera library every 2000 ms
    // whether a camera was plugged in, and connects one that appears.
    QTimer* tmRescan = nullptr;

    // --- State ---
    // The controller's library wrapper (null without a library): each call runs on the camera's thread.
    TZephDLL* CameraLib = nullptr;
    bool NoCameraLibrary = false;
    bool Connected = false;
    int CameraCount = 0;
    int RemainCount = 0;
    int PicCount = 0;
    int PictureSize = 0;                    // bytes of the picture being downloaded
    int InitialZoom = 0;
    bool ApplyingProfile = false;           // a profile's values are being put on the controls and the camera
    bool ProfileModified = false;
    QStringList LogLines;
    bool DebugMode = false;
    bool TogglingFullscreen = false;
    QRect NormalBounds;                     // the window's bounds before full-screen mode
    Qt::WindowStates NormalState;           // its state (maximised or not) and flags (a tool window or not)
    Qt::WindowFlags NormalFlags;            // before it; leaving full screen restores them
    int WBListKind = 2;                     // 0 short list, 1 long list, 2 none yet
    std::array<int, 5> ResolutionCodes{};   // quality codes of cbResolution's entries
    ApertureTable Apertures{};
    imaging::TObjective Objective;          // the objective chosen in cbObjective

    // --- Operations ---
    bool ConnectCamera();
    void OpenCamera();
    void DisconnectCamera();
    void HandleCameraLost();
    void EnableControls(int tag, bool enabled);
    void EnablePanelChildren(QWidget* panel, bool enabled);
    void RefreshCardState();
    void Log(const QString& text);
    void LogValue(const QString& name, int number);

    void LoadWhiteBalanceList(int kind);
    void FillApertureList();
    void SendAllSettings();
    void MarkProfileModified();
    void CheckProfileAction(QAction* action);
    // The profile of Options->Profile (brought into 0..3 first).
    config::TProfile& CurrentProfile();
    // A profile number outside 0..3 (a hand-edited config.xml) becomes 1, the default profile.
    void NormaliseProfile();

    // --- Capture, card and profiles ---
    void acCaptureExecute();
    // Erases the downloaded picture from the camera (a picture not kept on the card, once the editor has it).
    void EraseDownloadedPicture();
    void StepProgress();
    // Bytes of the picture received so far, of total (0 when the size was already known).
    void DownloadProgress(int received, int total);
    void acDeleteCardExecute();
    void acStandardExecute(QAction* action);
    void ApplyProfile(int slot);
    // The progress window in use: frmProgress, or the panel's own when start-up set none.
    TfrmProgress& Progress();
    void ShowLivePicture(bool visible);

    // --- Event handlers ---
    void acConnectExecute();
    void acSetupExecute();
    void Timer1Timer();
    void tmRescanTimer();
    void FormShow();
    void FormClose();
    void FormActivate();
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void FormKeyUp(int key, Qt::KeyboardModifiers modifiers);
    void cbResolutionChange();
    void cbSensitivityChange();
    void cbWBChange();
    void cbFlashChange();
    void cbCameraModeChange();
    void cbExposureAdjustmentChange();
    void tbZoomChange();
    void tbFocusChange();
    void cbExposureMeteringChange();
    void cbApertureChange();
    void acLCDExecute();
    void acRefreshLCDExecute();
    // The user picked an objective: it becomes the current one, and the live picture's bar follows it.
    void cbObjectiveChange();
    void acScaleBarExecute();
    // Makes the objective of that name the current one and shows it ("Bez kalibrace" for a name not in the list).
    void SelectObjective(const QString& name);
    // Fills the list from the stored objectives and shows the one of that name (the first entry when it is gone).
    void ShowObjectives(const QString& current);
    // The scale bar's action and the live picture's bar after the objective or the bar's switch changed.
    void ShowScaleBarState();

    // --- Live picture ---
    // Records the live-image settings in config.xml (nothing while no video device exists).
    void SaveLiveImageSettings(const QString& fileName);
    void tbBorderZoomChange();
    // Enters or leaves full-screen mode (double click on the picture, Esc in full screen, a lost camera).
    void acFullscreenExecute();
    // Restores the recorded set-up from config.xml; true when the recorded device is attached.
    bool LoadLiveImageSettings(const QString& fileName);
    // Puts a TV standard on the device; records it in Options.VideoFormat when the device takes it.
    void SetVideoStandard(int value);
    int GetVideoStandard(int fallback);
    void VideoProcAmpChange(QSlider* slider);
    void btnDefaultClick();
    // The device disappeared while the picture ran: one message; still capture goes on without it.
    void VideoDeviceLost(const QString& message);

    void BuildControls();
    // Gives every control, action and timer its name as its object name.
    void NameParts();
    void BuildLiveImagePage();
    // The device's picture size (empty without a device or a format).
    QSize CapturePictureSize() const;
    // The capture component's configuration as name=value pairs, as config.xml keeps them.
    QStringList DeviceConfigPairs() const;
    // Reads the component's configuration and applies it again, which restarts the preview.
    void RestartPreview();
    void ConnectVideo();
    void EnableFullscreen();
    void WireHandlers();
    template <typename T> T* Control(T* control, int tag = 0);
    QAction* MakeAction(const QString& caption, const QString& hint, int tag = 0);
    void ExecuteAction(QAction* action);
    template <typename F> void RunSetting(F&& work);
    void WriteLogFile();
    void PlaceShape1();
    void PlaceFullscreenProgress();
    void ShowCaptureProgress();
    void HideProgress();
    // The card-full warning, with the progress window (which stays on top) out of its way meanwhile.
    void WarnCardFull();
    friend class TPanelSteps;
    // The camera's reports of a capture, on the window thread.
    void PictureDownloaded(const TDownloadedPicture& downloaded);
    void CaptureEnded(TCaptureOutcome outcome, int picCount);
    void FinishCapture();
    config::TOptions& Opt() const;

    QList<QWidget*> m_controls; // every control of the form, in creation order
    TLibraryFactory m_factory;
    std::unique_ptr<CameraController> m_camera;
    QString m_connectProblem; // the user's message for a camera found but not opened
    // The ports with a camera at the rescan's last look; none: the next look only takes them in. Only a camera on
    // a port not seen before (plugged in, or plugged in again) is connected by the rescan, so one that cannot be
    // opened is not tried again and again.
    std::optional<QStringList> m_seenPorts;
    // Starts or stops the rescan after a connection attempt or a loss.
    void WatchForCamera();
    // The ports with a camera now, as the rescan's look on the camera's thread found them.
    void RescanAnswered(const QStringList& ports);
    void StartCameraLiveView();
    std::unique_ptr<TfrmProgress> m_ownProgress;
    bool m_lcdWasOn = false;           // the live picture's switch before the capture that runs
    bool m_eraseWhenCaptureEnds = false; // the downloaded picture, not kept on the card, is in the editor
    bool m_profileWasModified = false; // the profile's mark before the capture that runs
    int m_downloadPercent = -1; // the download's figure on the bar, -1 while the bar counts steps
    int m_stepsBeforeDownload = 0;
    int m_stepsMaximum = 0;
    QProgressBar* DownloadBar();
    void EndDownloadBar();
};

} // namespace lumivo::camera
