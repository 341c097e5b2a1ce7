// The main window's links to the other windows of the program: the camera panel, the dialogs and the options.
#include "workspace/ui/uMain.h"

#include "platform/core/ProgramSettings.h"
#include "workspace/core/WindowPlaces.h"

#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"
#include "config/ui/uSetup.h"
#include "imaging/ui/uAdjust.h"
#include "imaging/ui/uResize.h"
#include "platform/core/ProgramMessage.h"
#include "platform/ui/uAuxUtils.h"
#include "printing/ui/Printer.h"
#include "printing/ui/uPrintSetup.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QDateTime>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace lumivo::workspace {
namespace {

// The wait cursor for as long as a print job is being made.
struct TWaitCursor {
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

void TfrmTwain::LinkWindows(const TWindowLinks& windows) { m_windows = windows; }

void TfrmTwain::TakeCameraPanel(std::unique_ptr<camera::TfrmVeluraControl> panel)
{
    panel->setParent(this, Qt::Tool);
    m_windows.frmVeluraControl = panel.release();
}

void TfrmTwain::ConnectDialogCallbacks()
{
    if (camera::TfrmVeluraControl* panel = m_windows.frmVeluraControl) {
        DownloadedBytes = panel->PictureStream;
        panel->setWindowIcon(windowIcon());
    }
    if (imaging::TfrmResize* resize = m_windows.frmResize) {
        resize->OnOk = [this](QObject*) { Run([this] { ApplyResize(); }); };
        resize->OnHelp = [] { platform::ShowHelpContents(); };
    }
    if (imaging::TfrmAdjust* adjust = m_windows.frmAdjust) {
        adjust->OnOk = [this](QObject*) { Run([this] { ApplyAdjustment(); }); };
        adjust->OnHelp = [] { platform::ShowHelpContents(); };
    }
    if (printing::TfrmPrintSetup* setup = m_windows.frmPrintSetup) {
        setup->OnPrint = [this](QObject*) { Run([this] { btnPrintClick(); }); };
        setup->OnHelp = [] { platform::ShowHelpContents(); };
        setup->OnPreviewJob = [this] { return PrintJobOfPicture(); };
    }
    // Each file dialog starts in the folder last used in it, also in an earlier run, else in the save folder.
    if (config::Options) {
        dlgSave->setDirectory(platform::FileDialogFolder(platform::TFileDialogKind::Save, config::Options->SaveFolder));
        OpenDialog->setDirectory(platform::FileDialogFolder(platform::TFileDialogKind::Open, config::Options->SaveFolder));
    }
}

namespace {

// Narrower than this, the main window's tool bar and picture are of little use.
constexpr int kMinimumMainWidth = 400;
// The camera panel scrolls its controls; below this it shows too little of them to be of use.
constexpr QSize kMinimumPanelSize(320, 240);

// What the window manager adds around a window; nothing before it is shown or without a window manager.
QMargins FrameOf(const QWidget& window)
{
    const QRect inner = window.geometry();
    const QRect outer = window.frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QSize Grown(const QSize& size, const QMargins& frame)
{
    return size + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

// The outer places side by side on the screen's available area, each window with the given frame.
TWindowPlaces FirstPlaces(const QWidget& main, const QWidget& panel, const QMargins& frame)
{
    const QScreen* screen = main.screen() ? main.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    // The panel's own wish, or its size for a window without a layout.
    const QSize wanted = panel.sizeHint().expandedTo(panel.size());
    const QSize minimum = panel.minimumSizeHint().expandedTo(kMinimumPanelSize);
    return PlaceBeside(available, Grown(wanted, frame), Grown(minimum, frame), kMinimumMainWidth);
}

// Moves a window's frame to the outer place and gives the window what is left inside the frame. A window not
// yet shown takes the place as its frame's; a shown one whose frame has not come yet, as its own.
void PutAt(QWidget& window, const QRect& outer, const QMargins& frame)
{
    const bool frameToCome = window.isVisible() && FrameOf(window).isNull();
    window.move(frameToCome ? outer.topLeft() + QPoint(frame.left(), frame.top()) : outer.topLeft());
    window.resize(outer.size().shrunkBy(frame).expandedTo(QSize(1, 1)));
}

} // namespace

QWidget* TfrmTwain::ShownPanel() const
{
    return m_start.NoCamera ? nullptr : m_windows.frmVeluraControl.data();
}

// Places given before a window is first shown are where its frame goes: the window manager keeps them.
void TfrmTwain::PlaceWindows()
{
    if (m_placed)
        return;
    m_placed = true;
    const auto settings = platform::OpenProgramSettings();
    if (settings->value(QStringLiteral("Windows/Preview"), false).toBool() != acShowPreview->isChecked())
        btnPreviewClick();
    const QByteArray mainPlace = settings->value(QStringLiteral("Windows/Main")).toByteArray();
    const QByteArray panelPlace = settings->value(QStringLiteral("Windows/Panel")).toByteArray();
    const bool restored = !mainPlace.isEmpty() && restoreGeometry(mainPlace);
    QWidget* panel = ShownPanel();
    if (!panel) {
        if (!restored)
            setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const bool panelRestored = !panelPlace.isEmpty() && panel->restoreGeometry(panelPlace);
    // The frames are not known yet: FitFirstPlacesToFrames corrects the sizes once they are.
    const TWindowPlaces places = FirstPlaces(*this, *panel, FrameOf(*this));
    m_mainAtFirstPlace = !restored;
    m_panelAtFirstPlace = !panelRestored;
    if (m_mainAtFirstPlace)
        PutAt(*this, places.Main, FrameOf(*this));
    if (m_panelAtFirstPlace)
        PutAt(*panel, places.Panel, FrameOf(*panel));
}

void TfrmTwain::FitFirstPlacesToFrames()
{
    QWidget* panel = ShownPanel();
    if (!panel || (!m_mainAtFirstPlace && !m_panelAtFirstPlace))
        return;
    // The panel's frame is taken to be the main window's: the window manager may not have framed it yet.
    const QMargins frame = FrameOf(*this);
    const TWindowPlaces places = FirstPlaces(*this, *panel, frame);
    if (m_mainAtFirstPlace)
        PutAt(*this, places.Main, frame);
    if (m_panelAtFirstPlace)
        PutAt(*panel, places.Panel, frame);
    m_mainAtFirstPlace = false;
    m_panelAtFirstPlace = false;
}

void TfrmTwain::SaveWindowPlaces()
{
    const auto settings = platform::OpenProgramSettings();
    settings->setValue(QStringLiteral("Windows/Main"), saveGeometry());
    settings->setValue(QStringLiteral("Windows/Preview"), acShowPreview->isChecked());
    if (QWidget* panel = m_windows.frmVeluraControl; panel && panel->isVisible())
        settings->setValue(QStringLiteral("Windows/Panel"), panel->saveGeometry());
    platform::SyncProgramSettings(*settings);
}

void TfrmTwain::FormActivate()
{
    if (!FirstActivation) {
        RaiseFrontWindows();
        return;
    }
    // Showing runs the message loop, which may deliver this activation again: it must find the work begun.
    FirstActivation = false;
    camera::TfrmVeluraControl* panel = m_windows.frmVeluraControl;
    PlaceWindows();
    show();
    if (panel)
        panel->OnPictureCaptured = [this](QObject* sender) { Run([this, sender] { TakeDownloadedPicture(sender); }); };
    if (panel)
        connect(&panel->Controller(), &camera::CameraController::StateChanged, this, [this](camera::TCameraState state) {
            SetCameraBusy(state == camera::TCameraState::Capturing || state == camera::TCameraState::Downloading);
        });
    if (panel)
        panel->OnBeforeCapture = [this] {
            bool allowed = false;
            Run([&] { allowed = ConfirmReplacePicture(); });
            return allowed;
        };
    // A picture that cannot be opened is reported and the start goes on.
    if (!m_start.PictureFile.isEmpty())
        Run([this] { OpenPicture(m_start.PictureFile); });
    if (m_start.NoCamera)
        return;
    if (panel)
        Run([panel] { panel->ShowPanel(); });
    // Connected, the panel asks for the room its camera's controls need once its layouts have settled (a layout
    // request travels up one parent per pass of the event loop); the main window's frame is known by now.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents();
    FitFirstPlacesToFrames();
}

void TfrmTwain::HandleConfigChanged()
{
    // Another program (the set-up program) changed the configuration: load it again.
    if (config::Options)
        config::Options->Reload();
    // The reload left a fresh live-image record: the panel sets its device up again from config.xml, so
    // the recorded values are not saved over with zeros.
    if (camera::TfrmVeluraControl* panel = m_windows.frmVeluraControl; panel && panel->isVisible() && !panel->NoVideoDevice)
        Run([panel] { panel->InitLiveVideo(); });
    // The settings window shows the reloaded options, also while it is open: its show handler runs directly,
    // since showing a window that is already shown does not run it again.
    if (config::TfrmSetup* setup = m_windows.frmSetup)
        setup->FormShow();
}

void TfrmTwain::acCaptureExecute()
{
    camera::TfrmVeluraControl* panel = m_windows.frmVeluraControl;
    if (!panel)
        return;
    const bool fullscreen = panel->acFullscreen && panel->acFullscreen->isChecked();
    panel->setWindowState(fullscreen ? Qt::WindowMaximized : Qt::WindowNoState);
    if (panel->isVisible()) {
        panel->raise();
        panel->activateWindow();
    } else {
        panel->show();
    }
}

void TfrmTwain::acFilePrintSetupExecute()
{
    printing::TfrmPrintSetup* setup = m_windows.frmPrintSetup;
    if (!setup)
        return;
    setup->PictureWidth = Picture.width();
    setup->PictureHeight = Picture.height();
    if (setup->isVisible()) {
        setup->raise();
        setup->activateWindow();
    } else {
        setup->show();
    }
}

printing::TPrintJob TfrmTwain::PrintJobOfPicture() const
{
    printing::TPrintJob job;
    job.Picture = Picture;
    job.FileName = PictureOptions->FileName;
    job.Printed = QDateTime::currentDateTime();
    if (const config::TOptions* options = config::Options)
        job.Settings = {options->PrintOptions, options->Margins, options->PrintWidth, options->PrintHeight};
    return job;
}

void TfrmTwain::btnPrintClick()
{
    if (IsPictureEmpty())
        return;
    if (!PrintDialog) {
        PrintDialog = printing::CreatePrintDialog(this);
        FrontWindows.append(PrintDialog);
    }
    if (!printing::RunPrintDialog(*PrintDialog))
        return;
    TWaitCursor wait;
    // The copies chosen in the print dialog are pages of the job, one per copy, with the printer making one copy.
    printing::PrintOnPrinter(printing::Printer(), PrintJobOfPicture());
}

} // namespace lumivo::workspace
