/*
 * Builds and runs a modeless settings dialog with four tabs (profiles, camera model, picture
 * folder and live image) and buttons for OK, Cancel and the set-up wizard. The constructor builds
 * the widgets, connects them, sizes every page to the largest one and centres the dialog. Each
 * show made by the program fills the controls again from Options, the program settings and the
 * video capture component. Most handlers run inside RunGuarded and act at once on outside objects:
 * the Camera hooks, Profiles, the picture-control hooks and the capture device. OK checks the
 * folder before anything is stored in Options, while Cancel puts the capture device back to the
 * one Options names.
 */
#include "config/ui/uSetup.h"

#include "config/core/uOptions.h"
#include "config/core/uProfile.h"
#include "platform/core/AppFolder.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/ProgramSettings.h"
#include "platform/ui/uAuxUtils.h"
#include "video/core/VideoCapture.h"
#include "video/core/VideoUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumivo::config {

namespace {

// Property name under which each profile button keeps its slot number; WireHandlers reads it back.
const char* const kTag = "Tag";
// Index of the live-image tab, the fourth page added in BuildControls; FormShow hides it when
// there is no device.
constexpr int kLiveImagePage = 3;
// Values compared with what GetVideoInputType reports, and passed to RouteVideoInput when the user
// chooses an input.
constexpr int kComposite = 2; // physical input types
constexpr int kSVideo = 3;

// A label in the widget's own font with bold set, used as the heading of each page.
QLabel* BoldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// The pictures of the four profile buttons, drawn so they stay sharp at any scale.
QIcon ProfileIcon(int slot)
{
    // Each picture is drawn on a 24-unit grid and scaled into 24- and 48-pixel pixmaps, and QIcon
    // picks the one nearer the size shown.
    QIcon icon;
    for (int size : {24, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        const QColor ink(40, 60, 90);
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        switch (slot) {
        case kSlotStandard: // a camera
            p.setBrush(QColor(200, 210, 225));
            p.drawRoundedRect(QRectF(3, 7, 18, 12), 2, 2);
            p.drawRect(QRectF(8, 4.5, 6, 2.5));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(12, 13), 3.6, 3.6);
            break;
        case kSlotMicroscope: // a microscope: tube, stage and foot
            p.setBrush(QColor(200, 210, 225));
            p.drawLine(QPointF(9, 3), QPointF(13, 12));
            p.drawLine(QPointF(7, 14), QPointF(15, 14));
            p.drawArc(QRectF(8, 6, 12, 14), -90 * 16, 150 * 16);
            p.drawRoundedRect(QRectF(5, 19, 14, 2.5), 1, 1);
            break;
        case kSlotMakro: { // a flower
            p.setBrush(QColor(235, 190, 90));
            for (int petal = 0; petal < 5; ++petal) {
                p.save();
                p.translate(12, 9);
                p.rotate(petal * 72.0);
                p.drawEllipse(QRectF(-2, -7, 4, 6));
                p.restore();
            }
            p.drawLine(QPointF(12, 13), QPointF(12, 22));
            p.drawLine(QPointF(12, 19), QPointF(16, 16));
            break;
        }
        // Any slot other than the three built-in ones gets the person, which covers kSlotUser.
        default: // a person: the user's own
            p.setBrush(QColor(200, 210, 225));
            p.drawEllipse(QPointF(12, 8), 4, 4);
            QPainterPath body;
            body.moveTo(4, 21);
            body.cubicTo(4, 13, 20, 13, 20, 21);
            body.closeSubpath();
            p.drawPath(body);
            break;
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString DefaultBrowseFolder(QWidget* parent, const QString& start)
{
    QFileDialog dialog(parent, TfrmSetup::tr("Vyberte adresář"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // The chosen path stands in the dialog's own file name box, its status area.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // An empty result, on Cancel or with nothing chosen, makes btnSelectFolderClick keep the text
    // already in the box.
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

// Whether a file can be made in the folder: the permission bits do not tell (the super-user, read-only
// mounts, access lists), so the folder is asked directly.
bool FolderIsWritable(const QString& folder)
{
    // The probe name ends in Qt's XXXXXX template, so an existing file is never opened; the probe
    // is removed when it goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".lumivo-write-test-XXXXXX")));
    return probe.open();
}

} // namespace

// BrowseFolder and StartWizard are replaceable function members; they get their working defaults
// here.
TfrmSetup::TfrmSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetup"));
    setModal(false);
    BrowseFolder = [this](const QString& start) { return DefaultBrowseFolder(this, start); };
    StartWizard = [](const QStringList& arguments) { return platform::StartSetupWizard(arguments); };
    // Controls are built before they are connected, and FormCreate fills the device list once both
    // are done.
    BuildControls();
    WireHandlers();
    FormCreate();
    // A fixed dialog frame, centred on the screen, as large as its largest page whichever page is shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QSize page;
    // Every page gets the largest page's size hint as its minimum size. Showing another tab, or
    // hiding the live-image tab, then leaves the dialog's size unchanged.
    for (QWidget* each : {tsProfiles, tsCamera, tsFolders, tsLiveImage})
        page = page.expandedTo(each->sizeHint());
    for (QWidget* each : {tsProfiles, tsCamera, tsFolders, tsLiveImage})
        each->setMinimumSize(page);
    // With SetFixedSize the layout sets the dialog to its size hint, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    // Centred by taking the offset between the available area's centre and the dialog's own
    // centre; with no primary screen the position is left to the system.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmSetup::BuildControls()
{
    setWindowTitle(tr("Nastavení"));

    // Pages are created without a parent; addTab gives them to PageControl1.
    PageControl1 = new QTabWidget(this);

    // Profiles.
    tsProfiles = new QWidget;
    lblProfile = BoldLabel(tr("Profil"), tsProfiles);
    lblSaveToProfile = new QLabel(tr("Uložit aktuální nastavení do profilu:"), tsProfiles);
    tbProfiles = new QToolBar(tsProfiles);
    tbProfiles->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbProfiles->setIconSize(QSize(32, 32));
    // Each button stores its slot under kTag, gets a picture drawn for that slot, and is made wide
    // enough for its caption plus 16 pixels.
    auto profileButton = [this](const QString& caption, int tag) {
        auto* button = new QToolButton(tbProfiles);
        button->setText(caption);
        button->setIcon(ProfileIcon(tag));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setProperty(kTag, tag);
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(caption) + 16);
        tbProfiles->addWidget(button);
        return button;
    };
    btnStandard = profileButton(tr("Standard"), kSlotStandard);
    btnMicro = profileButton(tr("Mikroskop"), kSlotMicroscope);
    btnMacro = profileButton(tr("Makro"), kSlotMakro);
    btnUser = profileButton(tr("Vlastní"), kSlotUser);
    lblDefaultProfiles = new QLabel(tr("Výchozí nastavení profilů:"), tsProfiles);
    btnRestore = new QPushButton(tr("Obnovit"), tsProfiles);
    auto* profiles = new QVBoxLayout(tsProfiles);
    profiles->addWidget(lblProfile);
    profiles->addWidget(lblSaveToProfile);
    profiles->addWidget(tbProfiles);
    profiles->addSpacing(12);
    auto* restoreRow = new QHBoxLayout;
    restoreRow->addWidget(lblDefaultProfiles);
    restoreRow->addWidget(btnRestore);
    restoreRow->addStretch();
    profiles->addLayout(restoreRow);
    profiles->addStretch();
    PageControl1->addTab(tsProfiles, tr("Profily"));

    // Camera.
    tsCamera = new QWidget;
    lblCamera = BoldLabel(tr("Fotoaparát"), tsCamera);
    lblCameraType = new QLabel(tr("Typ fotoaparátu:"), tsCamera);
    clbCameras = new QListWidget(tsCamera);
    // One checkable item per camera model, added in model order, so a row number stands for a
    // model number (Options->CameraType).
    for (int type = 0; type < kCameraModelCount; ++type) {
        auto* item = new QListWidgetItem(QStringLiteral("Velura ") + CameraModelNameOf(type), clbCameras);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    cbPicOnCard = new QCheckBox(tr("zachovat obrázek na paměťové kartě"), tsCamera);
    auto* camera = new QVBoxLayout(tsCamera);
    camera->addWidget(lblCamera);
    camera->addWidget(lblCameraType);
    camera->addWidget(clbCameras);
    camera->addWidget(cbPicOnCard);

    PageControl1->addTab(tsCamera, tr("Fotoaparát"));

    // Folders.
    tsFolders = new QWidget;
    lblFolder = BoldLabel(tr("Složka pro ukládání obrázků"), tsFolders);
    eFolder = new QLineEdit(tsFolders);
    // Wide enough for about 40 characters, measured with the width of 'x'.
    eFolder->setMinimumWidth(eFolder->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    btnSelectFolder = new QToolButton(tsFolders);
    btnSelectFolder->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnSelectFolder->setToolTip(tr("Vyberte adresář"));
    lblFolderNote = new QLabel(tr("Provedená nastavení se projeví až při dalším spuštění programu."), tsFolders);
    lblFolderNote->setWordWrap(true);
    cbAutoSave = new QCheckBox(tr("Ukládat každý snímek automaticky do této složky"), tsFolders);
    auto* folders = new QVBoxLayout(tsFolders);
    folders->addWidget(lblFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(eFolder, 1);
    folderRow->addWidget(btnSelectFolder);
    folders->addLayout(folderRow);
    folders->addWidget(lblFolderNote);
    folders->addSpacing(8);
    folders->addWidget(cbAutoSave);
    folders->addStretch();
    PageControl1->addTab(tsFolders, tr("Složky"));

    // Live image.
    tsLiveImage = new QWidget;
    lblDevices = new QLabel(tr("Zařízení"), tsLiveImage);
    cbDevices = new QComboBox(tsLiveImage);
    // Both lists are sized from a minimum number of characters, not from their longest entry, so
    // long device names do not widen the dialog.
    cbDevices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbDevices->setMinimumContentsLength(24);
    lblTVFormats = new QLabel(tr("TV Formát"), tsLiveImage);
    cbTVFormats = new QComboBox(tsLiveImage);
    cbTVFormats->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbTVFormats->setMinimumContentsLength(10);
    rgInput = new QGroupBox(tr("Vstup"), tsLiveImage);
    rbComposite = new QRadioButton(tr("Kompozitní"), rgInput);
    rbSVideo = new QRadioButton(QStringLiteral("S-Video"), rgInput);
    auto* inputs = new QVBoxLayout(rgInput);
    inputs->addWidget(rbComposite);
    inputs->addWidget(rbSVideo);
    Button1 = new QPushButton(tr("Upřesnit..."), tsLiveImage);
    lblDefaultDevice = new QLabel(tr("Výchozí nastavení zařízení:"), tsLiveImage);
    TntButton1 = new QPushButton(tr("Obnovit"), tsLiveImage);
    auto* live = new QGridLayout(tsLiveImage);
    live->addWidget(lblDevices, 0, 0, 1, 2);
    live->addWidget(cbDevices, 1, 0, 1, 2);
    live->addWidget(lblTVFormats, 2, 0);
    live->addWidget(cbTVFormats, 3, 0);
    // The input group spans rows 2 to 4 of the second column, beside the TV format list.
    live->addWidget(rgInput, 2, 1, 3, 1);
    live->addWidget(Button1, 4, 0, Qt::AlignLeft | Qt::AlignBottom);
    auto* deviceDefaults = new QHBoxLayout;
    deviceDefaults->addWidget(lblDefaultDevice);
    deviceDefaults->addWidget(TntButton1);
    deviceDefaults->addStretch();
    live->addLayout(deviceDefaults, 5, 0, 1, 2);
    live->setRowStretch(6, 1);
    PageControl1->addTab(tsLiveImage, tr("Živý obraz"));

    // Enter presses OK; Cancel and the wizard button never become the default when they have
    // focus.
    btnOk = new QPushButton(tr("&Ok"), this);
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);
    btnCancel = new QPushButton(tr("&Storno"), this);
    btnCancel->setAutoDefault(false);
    btnWizard = new QPushButton(tr("Průvodce"), this);
    btnWizard->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnWizard);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
}

void TfrmSetup::WireHandlers()
{
    // Click handlers run inside RunGuarded.
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCancelClick(); }); });
    connect(btnWizard, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnWizardClick(); }); });
    // All four profile buttons share one handler, each passing the slot read from its own kTag
    // property.
    for (QToolButton* button : {btnStandard, btnMicro, btnMacro, btnUser})
        connect(button, &QToolButton::clicked, this,
                [this, button] { RunGuarded([this, button] { btnStandardClick(button->property(kTag).toInt()); }); });
    connect(btnRestore, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnRestoreClick(); }); });
    // itemChanged fires on the program's own setCheckState calls as well; the handler uses
    // m_checkingCameras to skip those.
    connect(clbCameras, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { clbCamerasClickCheck(item); });
    connect(btnSelectFolder, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnSelectFolderClick(); }); });
    // The lists and the input group act on the user's choice only, not when the page is filled by program.
    connect(cbDevices, &QComboBox::activated, this, [this] { RunGuarded([this] { cbDevicesClick(); }); });
    // activated fires only when the user picks an entry, not when the program sets an index.
    connect(cbTVFormats, &QComboBox::activated, this, [this] { RunGuarded([this] { cbTVFormatsClick(); }); });
    for (QRadioButton* input : {rbComposite, rbSVideo})
        connect(input, &QRadioButton::clicked, this, [this] { RunGuarded([this] { rgInputClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSetupTVClick(); }); });
    connect(TntButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { TntButton1Click(); }); });
}

void TfrmSetup::FormCreate()
{
    // Filled again at each show in FormShow; this first fill exists before any show.
    if (VideoCapture)
        cbDevices->addItems(VideoCapture->VideoCaptureDevices());
    // The dialog opens on the profiles tab.
    PageControl1->setCurrentIndex(0);
    // The eighth model has no place in this list.
    delete clbCameras->takeItem(7);
}

void TfrmSetup::showEvent(QShowEvent* event)
{
    // A non-spontaneous show comes from the program (show or exec), not from the window system, so
    // a restore from the taskbar does not reload the controls.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TfrmSetup::FormShow()
{
    // Without Options, the controls keep whatever they held before.
    if (!Options)
        return;
    cbPicOnCard->setChecked(Options->PicOnCard);
    eFolder->setText(Options->SaveFolder);
    cbAutoSave->setChecked(platform::ReadAutoSave());
    // The profile buttons and the restore button are usable only while a camera is connected.
    const bool connected = CameraConnected();
    tbProfiles->setEnabled(connected);
    btnRestore->setEnabled(connected);
    PageControl1->setTabVisible(kLiveImagePage, HasLiveImageDevice());
    if (HasLiveImageDevice()) {
        // The component's list is taken afresh at each showing, so a position in cbDevices always names the
        // device at the same position of the component.
        const QSignalBlocker block(cbDevices);
        // Signals stay blocked while the list is cleared and refilled.
        cbDevices->clear();
        cbDevices->addItems(VideoCapture->VideoCaptureDevices());
        // The DeviceLost handler is connected once per capture object; m_watchedCapture records
        // which object already has it.
        if (m_watchedCapture != VideoCapture) {
            // A device that goes away while the page is shown: the page shows what is left.
            connect(VideoCapture, &video::TVideoCapture::DeviceLost, this, [this] {
                // The refresh runs only while the dialog is on screen, since the next show
                // refreshes anyway.
                if (isVisible())
                    RefreshLiveImagePage();
            });
            m_watchedCapture = VideoCapture;
        }
    }
    // The advanced button also needs the ShowGraphConfig hook that opens that dialog.
    Button1->setEnabled(HasLiveImageDevice() && ShowGraphConfig);
    RefreshLiveImagePage();
    // The flag makes clbCamerasClickCheck ignore the ticks set here. A CameraType outside the rows
    // leaves every item unticked.
    m_checkingCameras = true;
    for (int i = 0; i < clbCameras->count(); ++i)
        clbCameras->item(i)->setCheckState(i == Options->CameraType ? Qt::Checked : Qt::Unchecked);
    m_checkingCameras = false;
}

// HasVideoDevice is a function member, checked for being set before it is called.
bool TfrmSetup::HasLiveImageDevice() const { return HasVideoDevice && HasVideoDevice() && VideoCapture; }

// Both Camera hooks must be set, since btnStandardClick calls StoreShownSettings once the camera
// is reported as connected.
bool TfrmSetup::CameraConnected() const { return Camera.Connected && Camera.StoreShownSettings && Camera.Connected(); }

// --- Live image ---

bool TfrmSetup::IsUsbGrabber() const
{
    // Compared after upper-casing, so any letter case of the name matches. This device is driven
    // through its property-page buttons rather than the standard calls.
    return cbDevices->currentText().toUpper() == QLatin1String("USB 2.0 CAPTURE");
}

// Brings the device list, TV formats and input buttons into line with the capture component, then
// has the picture controls read again.
void TfrmSetup::RefreshLiveImagePage()
{
    if (!HasLiveImageDevice())
        return;
    video::TVideoCapture& capture = *VideoCapture;

    // The current device; two identical grabbers share a name, so its own position counts first.
    const QString current = capture.VideoCaptureDeviceName();
    // Row positions match the component's device order, because FormShow fills the list from the
    // same list.
    const int index = capture.VideoCaptureIndex();
    {
        const QSignalBlocker block(cbDevices);
        // With two grabbers named "X" in rows 0 and 1 and a capture index of 1, row 1 is chosen.
        // When the row at the index does not match, the first row with that name is used; findText
        // gives -1, which clears the selection, when none matches.
        cbDevices->setCurrentIndex(index >= 0 && index < cbDevices->count() && cbDevices->itemText(index) == current
                                       ? index
                                       : cbDevices->findText(current, Qt::MatchExactly));
    }

    // The USB grabber is judged from the row now selected.
    const bool usb = IsUsbGrabber();
    {
        // The format list is rebuilt with signals blocked.
        const QSignalBlocker block(cbTVFormats);
        cbTVFormats->clear();
        if (!usb) {
            for (const auto& [name, value] : video::GetTVStandardList(capture))
                cbTVFormats->addItem(name, value);
            // A standard the device reports that is not in the list gives -1 and leaves nothing
            // selected.
            cbTVFormats->setCurrentIndex(cbTVFormats->findData(video::GetTVStandard(capture)));
        } else {
            // The grabber always offers these two; cbTVFormatsClick sends the entry's text as the
            // page button to click.
            cbTVFormats->addItem(QStringLiteral("PAL"), 0);
            cbTVFormats->addItem(QStringLiteral("NTSC"), 1);
            cbTVFormats->setCurrentIndex(video::IsPageButtonChecked(capture, QStringLiteral("PAL")) ? 0 : 1);
        }
    }

    // When the input cannot be read, only the USB grabber's input can still be set, by reading its
    // page buttons. For other devices the group is disabled. A readable input other than the two
    // known ones leaves the group as it was.
    const int input = video::GetVideoInputType(capture);
    if (input == video::ptFailure || input == video::ptUnknown) {
        rgInput->setEnabled(usb);
        if (usb)
            (video::IsPageButtonChecked(capture, QStringLiteral("Composite Video")) ? rbComposite : rbSVideo)->setChecked(true);
    } else if (input == kComposite || input == kSVideo) {
        (input == kComposite ? rbComposite : rbSVideo)->setChecked(true);
        // A device whose input can be read can be switched, whatever the device before it could do.
        rgInput->setEnabled(true);
    }

    // The false argument is passed through to the hook unchanged.
    if (ReadPictureControls)
        ReadPictureControls(false);
}

void TfrmSetup::cbDevicesClick()
{
    if (!HasLiveImageDevice())
        return;
    video::TVideoCapture& capture = *VideoCapture;
    const QString chosen = cbDevices->currentText();
    // Choosing the device already in use does nothing but refresh the page.
    if (chosen != capture.VideoCaptureDeviceName()) {
        const int previous = capture.VideoCaptureIndex();
        const QStringList devices = capture.VideoCaptureDevices();
        // The row position is used first so that one of two same-named devices can be chosen; the
        // name is the fallback.
        int index = cbDevices->currentIndex();
        if (index < 0 || index >= devices.size() || devices[index] != chosen)
            index = devices.indexOf(chosen);
        // New defaults are applied only after the device has opened.
        if (index >= 0 && capture.SetVideoCaptureIndex(index)) {
            video::ApplyDeviceDefaults(capture);
        } else {
            // The device went away since the list was filled: back to the one that worked.
            const QString reason = capture.LastError();
            // The error text is read before reverting, so the message describes the failed attempt
            // and not the reverted one.
            if (previous >= 0 && previous != index)
                capture.SetVideoCaptureIndex(previous);
            // The reason is added on a second line only when the component gave one.
            ShowProgramMessage(tr("Zařízení pro živý obraz \"%1\" nelze otevřít.").arg(chosen) +
                                   (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason),
                               mkError);
        }
    }
    // Refreshed in every case, so the list shows the device actually in use after a failure.
    RefreshLiveImagePage();
}

void TfrmSetup::cbTVFormatsClick()
{
    if (!HasLiveImageDevice() || cbTVFormats->currentIndex() < 0)
        return;
    // Other devices take the standard's value stored with the entry; the USB grabber takes the
    // entry's caption as a page button.
    if (!IsUsbGrabber())
        video::SetTVStandard(*VideoCapture, cbTVFormats->currentData().toInt());
    else
        video::ClickPageButton(*VideoCapture, cbTVFormats->currentText());
}

void TfrmSetup::rgInputClick()
{
    if (!HasLiveImageDevice() || (!rbComposite->isChecked() && !rbSVideo->isChecked()))
        return;
    // Nothing is sent unless one of the two buttons is ticked.
    const bool composite = rbComposite->isChecked();
    if (!IsUsbGrabber())
        video::RouteVideoInput(*VideoCapture, composite ? kComposite : kSVideo);
    else
        video::ClickPageButton(*VideoCapture, composite ? QStringLiteral("Composite Video") : QStringLiteral("S-Video"));
}

// Applies the device's defaults, then shows what they set.
void TfrmSetup::TntButton1Click()
{
    if (!HasLiveImageDevice())
        return;
    video::ApplyDeviceDefaults(*VideoCapture);
    RefreshLiveImagePage();
}

void TfrmSetup::btnSetupTVClick()
{
    if (!HasLiveImageDevice() || !ShowGraphConfig)
        return;
    // The advanced dialog comes to the front of this one; this window takes its place in front again once
    // that dialog is closed.
    m_raiseOnDeactivate = false;
    // m_raiseOnDeactivate is cleared first, so that FormDeactivate does not pull this dialog back
    // over the new window as it takes focus.
    QWidget* dialog = ShowGraphConfig(*VideoCapture);
    // A window still open is watched until it hides or is destroyed. A hook that returns nothing,
    // or a window already closed (a modal one, for example), brings this dialog back at once.
    if (dialog && dialog->isVisible()) {
        m_graphConfig = dialog;
        dialog->installEventFilter(this);
        return;
    }
    m_raiseOnDeactivate = true;
    raise();
    activateWindow();
}

bool TfrmSetup::eventFilter(QObject* watched, QEvent* event)
{
    // Destroy also covers a window deleted without being hidden first.
    if (watched == m_graphConfig && (event->type() == QEvent::Hide || event->type() == QEvent::Destroy)) {
        m_graphConfig->removeEventFilter(this);
        m_graphConfig = nullptr;
        m_raiseOnDeactivate = true;
        if (isVisible()) {
            raise();
            activateWindow();
        }
    }
    // The event always goes on to the base class; the filter only watches.
    return QDialog::eventFilter(watched, event);
}

void TfrmSetup::FormDeactivate()
{
    // A modeless window that stays in front while it is open.
    if (m_raiseOnDeactivate && isVisible())
        raise();
}

// Losing activation is the only change acted on, through FormDeactivate.
void TfrmSetup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
    QDialog::changeEvent(event);
}

// Only F1 is acted on, opening the help contents.
void TfrmSetup::FormKeyDown(int key)
{
    if (key == Qt::Key_F1)
        platform::ShowHelpContents();
}

// F1 is accepted here; every other key goes to QDialog, which turns Escape into reject.
void TfrmSetup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        FormKeyDown(event->key());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Escape and the close button go through reject, so they take the same path as Cancel, including
// putting the capture device back.
void TfrmSetup::reject() { RunGuarded([this] { btnCancelClick(); }); }

// --- Profiles ---

void TfrmSetup::btnStandardClick(int tag)
{
    // tag comes from the button's kTag property; any value outside the profile slots is ignored.
    if (tag < 0 || tag >= kProfileCount)
        return;
    // The message shows once: the profile toolbar is disabled straight after, so a later click is
    // no longer possible.
    if (!CameraConnected() || !Profiles[static_cast<size_t>(tag)]) {
        // The camera went away while the window was open: say why nothing happens, once.
        if (tbProfiles->isEnabled())
            ShowProgramMessage(tr("Fotoaparát není připojen. Nastavení nelze uložit do profilu."), mkWarning);
        tbProfiles->setEnabled(false);
        return;
    }
    TProfile& profile = *Profiles[static_cast<size_t>(tag)];
    TQuestion question;
    question.Caption = QStringLiteral("Lumivo");
    // The profile's own name goes into the question.
    question.Text = QStringLiteral("Uložit aktuálni nastavení do profilu ") + profile.Name + QStringLiteral("?");
    question.Buttons = qbYesNoCancel;
    question.DefaultButton = anYes;
    question.Icon = qiQuestion;
    // No and Cancel both leave the profile as it was.
    if (AskQuestion(question) != anYes)
        return;
    // The settings are stored first, then the objective for the slot, then the ProfileStored
    // notice, and the success message comes last.
    Camera.StoreShownSettings(profile);
    if (Camera.StoreShownObjective)
        Camera.StoreShownObjective(tag);
    if (ProfileStored)
        ProfileStored(tag);
    ShowProgramMessage(QStringLiteral("Nastavení proběhlo úspěšně."), mkInformation);
}

void TfrmSetup::btnRestoreClick()
{
    TQuestion question;
    question.Caption = QStringLiteral("Lumivo");
    question.Text = QStringLiteral("Chystáte se obnovit původní nastavení programu.\n\rChcete provést nastavení?");
    question.Buttons = qbYesNoCancel;
    question.DefaultButton = anNo;
    question.Icon = qiQuestion;
    if (AskQuestion(question) != anYes || !Profiles[0])
        return;
    // Only the three built-in slots are reset; the kSlotUser profile keeps what the user stored.
    for (int slot : {kSlotStandard, kSlotMicroscope, kSlotMakro})
        Profiles[static_cast<size_t>(slot)]->RestoreDefaults();
    ShowProgramMessage(QStringLiteral("Původní nastavení bylo obnoveno."), mkInformation);
}

// --- Camera ---

void TfrmSetup::clbCamerasClickCheck(QListWidgetItem* changed)
{
    // Breaks the loop that setCheckState below would otherwise start through itemChanged.
    if (m_checkingCameras)
        return;
    // A click on an item's check box does not move Qt's current item; the item clicked is the one that takes
    // the focus and the tick, as a click anywhere on the item would.
    QListWidgetItem* focused = changed ? changed : clbCameras->currentItem();
    m_checkingCameras = true;
    if (focused)
        clbCameras->setCurrentItem(focused);
    // Works like a radio group: the changed item ends ticked and every other item unticked.
    // Unticking the only ticked item therefore ticks it again, so a click always leaves exactly
    // one tick.
    for (int i = 0; i < clbCameras->count(); ++i) {
        QListWidgetItem* item = clbCameras->item(i);
        item->setCheckState(item == focused ? Qt::Checked : Qt::Unchecked);
    }
    m_checkingCameras = false;
}

int TfrmSetup::CheckedCameraIndex() const
{
    // The last ticked row, or -1 when none is ticked; clbCamerasClickCheck keeps at most one tick
    // after a user change.
    int last = -1;
    for (int i = 0; i < clbCameras->count(); ++i)
        if (clbCameras->item(i)->checkState() == Qt::Checked)
            last = i;
    return last;
}

// --- Folder ---

void TfrmSetup::btnSelectFolderClick()
{
    // Without a browse function, the button does nothing.
    if (!BrowseFolder)
        return;
    const QString folder = BrowseFolder(eFolder->text());
    if (!folder.isEmpty())
        eFolder->setText(folder);
}

// Checks run in order and stop at the first refusal, each with its own message. The order is:
// empty, relative, an existing non-folder, a missing folder (asks, then creates it with any
// missing parents), and a folder that cannot be written.
bool TfrmSetup::CheckSaveFolder(const QString& folder)
{
    // A name of spaces only counts as empty, but any other name is checked and stored untrimmed.
    if (folder.trimmed().isEmpty()) {
        ShowProgramMessage(tr("Zadejte adresář pro ukládání obrázků."), mkError);
        return false;
    }
    // "pictures" is refused; "/home/user/pictures" goes on to the next check.
    if (QDir::isRelativePath(folder)) {
        ShowProgramMessage(tr("Zadejte úplnou cestu k adresáři pro ukládání obrázků (začíná znakem /)."), mkError);
        return false;
    }
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        ShowProgramMessage(tr("\"%1\" je soubor, ne adresář. Zadejte adresář pro ukládání obrázků.").arg(folder), mkError);
        return false;
    }
    if (!info.exists()) {
        TQuestion question;
        question.Caption = QStringLiteral("Lumivo");
        question.Text = tr("Adresář \"%1\" neexistuje.\nChcete jej vytvořit?").arg(folder);
        question.Buttons = qbYesNo;
        question.DefaultButton = anYes;
        question.Icon = qiQuestion;
        if (AskQuestion(question) != anYes)
            return false;
        // mkpath also creates every missing folder above the last one.
        if (!QDir().mkpath(folder)) {
            ShowProgramMessage(tr("Adresář \"%1\" nelze vytvořit.").arg(folder), mkError);
            return false;
        }
    }
    // Runs for existing folders and newly created ones alike.
    if (!FolderIsWritable(folder)) {
        ShowProgramMessage(tr("Do adresáře \"%1\" nelze zapisovat. Zvolte jiný adresář.").arg(folder), mkError);
        return false;
    }
    return true;
}

// --- OK, Cancel, wizard ---

void TfrmSetup::btnOkClick()
{
    // Without Options there is nothing to store, and the dialog simply closes.
    if (!Options) {
        QDialog::accept();
        return;
    }
    // Everything is checked before anything is stored: a refused folder leaves the window open and the
    // options as they were. An unchanged folder was accepted before and is not asked about again, unless
    // captures are now to be saved into it.
    const QString folder = eFolder->text();
    const bool autoSave = cbAutoSave->isChecked();
    // Compared with the stored setting, not with the state of the box when the dialog opened.
    const bool autoSaveChanged = autoSave != platform::ReadAutoSave();
    // An unchanged folder with saving left unchanged, or turned off, skips the check; turning
    // saving on checks even the unchanged folder.
    if ((folder != Options->SaveFolder || (autoSave && autoSaveChanged)) && !CheckSaveFolder(folder))
        return;
    // A failed write keeps the dialog open with Options untouched, because nothing has been stored
    // yet.
    if (autoSaveChanged && !platform::WriteAutoSave(autoSave)) {
        ShowProgramMessage(tr("Nastavení automatického ukládání nelze uložit do souboru \"%1\".")
                               .arg(platform::ProgramSettingsFile()),
                           mkError);
        return;
    }
    Options->PicOnCard = cbPicOnCard->isChecked();
    Options->SaveFolder = folder;
    // -1, with no model ticked, keeps the camera type already stored.
    if (const int camera = CheckedCameraIndex(); camera >= 0)
        Options->CameraType = camera;
    if (HasLiveImageDevice() && StoreLiveImageState)
        StoreLiveImageState();
    // The dialog is closed before CameraTypeChanged runs, so that hook finds it already hidden.
    QDialog::accept();
    if (CameraTypeChanged)
        CameraTypeChanged();
}

void TfrmSetup::btnCancelClick()
{
    // The dialog closes first; the device is restored afterwards, while it is hidden.
    QDialog::reject();
    if (!HasLiveImageDevice() || !Options)
        return;
    // The device, its TV standard and input go back to what the options record.
    video::TVideoCapture& capture = *VideoCapture;
    // The device is compared by name, and restored to the first device of that name; a name no
    // longer in the list leaves the device as it is.
    if (cbDevices->currentText() != Options->CapSource) {
        const int index = capture.VideoCaptureDevices().indexOf(Options->CapSource);
        if (index >= 0)
            capture.SetVideoCaptureIndex(index);
    }
    // The hooks then read the picture controls and set the input again for the device now in use.
    if (ReadPictureControls)
        ReadPictureControls(false);
    if (ApplyVideoInput)
        ApplyVideoInput();
}

void TfrmSetup::btnWizardClick()
{
    // The program must be a regular file with the executable bit set before it is started.
    const QString wizard = platform::SetupWizardPath();
    const QFileInfo info(wizard);
    if (!info.isFile() || !info.isExecutable()) {
        ShowProgramMessage(tr("Průvodce nastavením nebyl nalezen:\n%1").arg(wizard), mkError);
        return;
    }
    // The set-up program may want the video device itself.
    const bool live = HasLiveImageDevice();
    // Devices are released only when a live-image device is present.
    if (live)
        VideoCapture->ReleaseDevices();
    // On a failed start, preview resumes only when the component wants it. After a successful
    // start the devices stay released.
    if (!StartWizard || !StartWizard({QStringLiteral("ZF")})) {
        if (live && VideoCapture->WantPreview())
            VideoCapture->StartPreview();
        ShowProgramMessage(tr("Průvodce nastavením nelze spustit:\n%1").arg(wizard), mkError);
    }
}

} // namespace lumivo::config
