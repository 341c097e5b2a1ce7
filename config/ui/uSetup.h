#pragma once

#include "config/core/uProfile.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace lumivo::video {
class TVideoCapture;
}

namespace lumivo::config {

class TProfile;

// The settings window: camera model, keep-on-card and save folder of the options, the capture profiles
// (store the camera panel's current settings into one, or put the built-in ones back), the live-image video
// device, and the set-up program. Created once at start-up, shown without being modal by the camera panel's
// "Nastavení" command; it stays in front while open. Knows nothing of the camera's classes: it meets the camera only
// through the links start-up gives it.
class TfrmSetup : public QDialog {
    Q_OBJECT

public:
    explicit TfrmSetup(QWidget* parent = nullptr);

    // --- Links, set by start-up ---
    // The camera as this window sees it: profiles are stored only while one is connected. Left empty, the profile
    // page has nothing to store and OK only stores the options.
    struct TCameraLink {
        std::function<bool()> Connected;
        // Writes the settings the camera panel shows into the profile, as a profile button stores them.
        std::function<void(TProfile&)> StoreShownSettings;
        // Stores the objective the camera panel shows with the profile of this slot (0..3), beside the profile.
        // Left empty, a profile is stored without one.
        std::function<void(int slot)> StoreShownObjective;
    };
    TCameraLink Camera;
    // The capture profiles, owned by the camera panel; null while there are none.
    std::array<TProfile*, kProfileCount> Profiles{};
    // A profile took the shown settings: the panel marks it as the one in use.
    std::function<void(int slot)> ProfileStored;
    // Whether the camera panel has a live-image device.
    std::function<bool()> HasVideoDevice;
    // OK stored a camera model: the panel lays out that model's controls, and comes forward.
    std::function<void()> CameraTypeChanged;
    // The folder browser: returns the chosen folder, or an empty text when the user cancelled. Starts at the
    // given folder. By default a folder dialog titled "Vyberte adresář" offering folders only.
    std::function<QString(const QString& start)> BrowseFolder;
    // Starts the set-up program with the arguments, detached; false when it could not be started.
    std::function<bool(const QStringList& arguments)> StartWizard;

    // The live-image page, when the camera panel has a video device:
    // the panel's video capture component (not owned; null without one).
    video::TVideoCapture* VideoCapture = nullptr;
    // The panel sets its picture-control sliders from the device (with the device's defaults when asked).
    std::function<void(bool useDefaults)> ReadPictureControls;
    // The panel records the device's current state into the options and lays its live picture out again.
    std::function<void()> StoreLiveImageState;
    // The panel puts the recorded TV standard and input back on the device.
    std::function<void()> ApplyVideoInput;
    // Hands the component to the advanced device dialog and shows it; returns that window (or null).
    std::function<QWidget*(video::TVideoCapture& capture)> ShowGraphConfig;

    // --- Controls, named as on the form ---
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsProfiles = nullptr;
    QWidget* tsCamera = nullptr;
    QWidget* tsFolders = nullptr;
    QWidget* tsLiveImage = nullptr;

    QLabel* lblProfile = nullptr;
    QLabel* lblSaveToProfile = nullptr;
    QToolBar* tbProfiles = nullptr;
    QToolButton* btnStandard = nullptr; // tag 0
    QToolButton* btnMicro = nullptr;    // tag 1
    QToolButton* btnMacro = nullptr;    // tag 2
    QToolButton* btnUser = nullptr;     // tag 3
    QLabel* lblDefaultProfiles = nullptr;
    QPushButton* btnRestore = nullptr;

    QLabel* lblCamera = nullptr;
    QLabel* lblCameraType = nullptr;
    QListWidget* clbCameras = nullptr;  // check list, one item per camera model but the last
    QCheckBox* cbPicOnCard = nullptr;

    QLabel* lblFolder = nullptr;
    QLineEdit* eFolder = nullptr;
    QToolButton* btnSelectFolder = nullptr;
    QLabel* lblFolderNote = nullptr;
    QCheckBox* cbAutoSave = nullptr;     // save every capture into the folder as it arrives

    QLabel* lblDevices = nullptr;
    QComboBox* cbDevices = nullptr;
    QLabel* lblTVFormats = nullptr;
    QComboBox* cbTVFormats = nullptr;
    QGroupBox* rgInput = nullptr;
    QRadioButton* rbComposite = nullptr; // item 0 of the input group
    QRadioButton* rbSVideo = nullptr;    // item 1
    QPushButton* Button1 = nullptr;      // "Upřesnit...": the advanced device dialog
    QLabel* lblDefaultDevice = nullptr;
    QPushButton* TntButton1 = nullptr;   // restore the device defaults

    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnWizard = nullptr;

    // --- Handlers ---
    void FormCreate();
    // Shows the options and the device as they are now. The main window calls it again after reloading the
    // configuration, also while the window is open.
    void FormShow();
    void FormDeactivate();
    void FormKeyDown(int key);
    void btnOkClick();
    void btnCancelClick();
    void btnWizardClick();
    // The four profile buttons; tag is the profile slot (0 Standard, 1 Mikroskop, 2 Makro, 3 Vlastní).
    void btnStandardClick(int tag);
    void btnRestoreClick();
    // Keeps the camera list a single choice: exactly the focused item stays ticked.
    void clbCamerasClickCheck(QListWidgetItem* changed);
    void btnSelectFolderClick();
    void RefreshLiveImagePage();
    void cbDevicesClick();
    void cbTVFormatsClick();
    void rgInputClick();
    void btnSetupTVClick();
    void TntButton1Click();

    // The index of the last ticked camera item, or -1 when none is ticked.
    int CheckedCameraIndex() const;
    // Whether the camera panel reports a live-image device (and hands its component over).
    bool HasLiveImageDevice() const;
    // Whether the camera is connected and the panel's settings can be had.
    bool CameraConnected() const;
    // The selected device is driven through its driver's page buttons ("USB 2.0 CAPTURE" exactly).
    bool IsUsbGrabber() const;

    // The save folder as typed, checked before anything is stored: empty, a file, a folder that cannot be made
    // or written are refused with a message (false). A missing folder is made after the user agrees.
    bool CheckSaveFolder(const QString& folder);

    // Copies the settings the camera panel shows into the profile (the profile button's work after Yes).

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Escape and the window's close button are Cancel.
    void reject() override;

private:
    void BuildControls();
    void WireHandlers();
    bool m_checkingCameras = false; // the camera list is being ticked by program
    bool m_raiseOnDeactivate = true; // off while the advanced device dialog is open
    QWidget* m_graphConfig = nullptr; // the advanced device dialog while it is open
    video::TVideoCapture* m_watchedCapture = nullptr; // the component whose device losses refresh the page
};

} // namespace lumivo::config
