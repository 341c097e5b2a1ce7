// The main window's links to the other windows of the program: the camera panel, the dialogs and the options.
#include "workspace/ui/uMain.h"

#include "platform/core/ProgramSettings.h"
#include "workspace/ui/WindowPlacement.h"

#include "camera/core/CameraController.h"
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
    if (camera::TfrmVeluraControl* panel = m_windows.frmVeluraControl)
        panel->setWindowIcon(windowIcon());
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

QWidget* TfrmTwain::ShownPanel() const
{
    return m_start.NoCamera ? nullptr : m_windows.frmVeluraControl.data();
}

void TfrmTwain::PlaceWindows()
{
    if (m_placement.Placed())
        return;
    if (TWindowPlacement::PreviewWasShown() != acShowPreview->isChecked())
        btnPreviewClick();
    m_placement.Place(*this, ShownPanel());
}

void TfrmTwain::FitFirstPlacesToFrames() { m_placement.FitFirstPlacesToFrames(*this, ShownPanel()); }

void TfrmTwain::SaveWindowPlaces()
{
    QWidget* panel = m_windows.frmVeluraControl;
    TWindowPlacement::Save(*this, acShowPreview->isChecked(), panel && panel->isVisible() ? panel : nullptr);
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
        panel->OnPictureCaptured = [this](const camera::TDownloadedPicture& picture) {
            Run([&] { TakeDownloadedPicture(picture); });
            return true;
        };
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
    const bool fullscreen = panel->FullscreenMode();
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
    setup->PictureWidth = m_document.Picture().width();
    setup->PictureHeight = m_document.Picture().height();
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
    job.Picture = m_document.Picture();
    job.FileName = m_document.Options().FileName;
    job.Printed = QDateTime::currentDateTime();
    job.PixelSize = m_document.PixelSize();
    const imaging::TScaleBarSettings bar = imaging::ReadScaleBarSettings();
    job.ScaleBar = bar.Printed;
    job.ScaleBarCorner = bar.Corner;
    job.ScaleBarBlack = bar.Black;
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
