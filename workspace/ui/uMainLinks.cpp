// The main window's links to the other windows of the program: the camera panel, the dialogs and the options.
#include "workspace/ui/AppWindows.h"
#include "workspace/ui/uMain.h"

#include "platform/core/ProgramSettings.h"
#include "workspace/core/ViewZoom.h"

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

camera::TfrmVeluraControl* Panel()
{
    return qobject_cast<camera::TfrmVeluraControl*>(AppWindows().frmVeluraControl.data());
}

printing::TfrmPrintSetup* PrintSetup()
{
    return qobject_cast<printing::TfrmPrintSetup*>(AppWindows().frmPrintSetup.data());
}

// The wait cursor for as long as a print job is being made.
struct TWaitCursor {
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace

void TfrmTwain::ConnectDialogCallbacks()
{
    if (camera::TfrmVeluraControl* panel = Panel()) {
        DownloadedBytes = panel->PictureStream;
        panel->setWindowIcon(windowIcon());
    }
    if (auto* resize = qobject_cast<imaging::TfrmResize*>(AppWindows().frmResize.data())) {
        resize->OnOk = [this](QObject*) { Run([this] { ApplyResize(); }); };
        resize->OnHelp = [] { platform::ShowHelpContents(); };
    }
    if (auto* adjust = qobject_cast<imaging::TfrmAdjust*>(AppWindows().frmAdjust.data())) {
        adjust->OnOk = [this](QObject*) { Run([this] { ApplyAdjustment(); }); };
        adjust->OnHelp = [] { platform::ShowHelpContents(); };
    }
    if (printing::TfrmPrintSetup* setup = PrintSetup()) {
        setup->OnPrint = [this](QObject*) { Run([this] { btnPrintClick(); }); };
        setup->OnHelp = [] { platform::ShowHelpContents(); };
        setup->OnPreviewJob = [this] { return PrintJobOfPicture(); };
    }
    // Both file dialogs start in the save folder; each then keeps the last folder used in it for the run.
    if (config::Options) {
        dlgSave->setDirectory(config::Options->SaveFolder);
        OpenDialog->setDirectory(config::Options->SaveFolder);
    }
}

// The places of the last run when there are any; else the panel at the right edge of the screen and the main
// window beside it, so the panel never covers the picture. The panel stays above the main window as its tool
// window does, also under a window manager.
void TfrmTwain::PlaceWindows(QWidget* panel)
{
    const auto settings = platform::OpenProgramSettings();
    if (settings->value(QStringLiteral("Windows/Preview"), false).toBool() != acShowPreview->isChecked())
        btnPreviewClick();
    const QByteArray mainPlace = settings->value(QStringLiteral("Windows/Main")).toByteArray();
    const QByteArray panelPlace = settings->value(QStringLiteral("Windows/Panel")).toByteArray();
    const bool restored = !mainPlace.isEmpty() && restoreGeometry(mainPlace);
    if (!panel) {
        if (restored)
            show();
        else
            showMaximized();
        return;
    }
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1600, 1000);
    const TWindowPlaces places = PlaceBeside(available, panel->size().expandedTo(panel->minimumSizeHint()), 400);
    // The places are the windows' outer edges; the frames the window manager adds are known once one is shown.
    show();
    const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    if (!restored) {
        move(places.Main.topLeft());
        resize(places.Main.size().shrunkBy(frame));
    }
    if (panelPlace.isEmpty() || !panel->restoreGeometry(panelPlace)) {
        panel->move(places.Panel.topLeft());
        panel->resize(places.Panel.size().shrunkBy(frame));
    }
    panel->winId();
    if (panel->windowHandle() && windowHandle())
        panel->windowHandle()->setTransientParent(windowHandle());
}

void TfrmTwain::SaveWindowPlaces()
{
    const auto settings = platform::OpenProgramSettings();
    settings->setValue(QStringLiteral("Windows/Main"), saveGeometry());
    settings->setValue(QStringLiteral("Windows/Preview"), acShowPreview->isChecked());
    if (QWidget* panel = AppWindows().frmVeluraControl; panel && panel->isVisible())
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
    camera::TfrmVeluraControl* panel = Panel();
    const bool panelShown = !(!CommandLine.isEmpty() && CommandLine.first().toUpper() == QLatin1String("-NOCAMERA"));
    PlaceWindows(panelShown ? AppWindows().frmVeluraControl.data() : nullptr);
    QCoreApplication::processEvents();
    if (panel)
        panel->OnPictureCaptured = [this](QObject* sender) { Run([this, sender] { TakeDownloadedPicture(sender); }); };
    if (panel)
        panel->OnBeforeCapture = [this] {
            bool allowed = false;
            Run([&] { allowed = ConfirmReplacePicture(); });
            return allowed;
        };
    // A lone "-NOCAMERA" names no picture; a picture that cannot be opened is reported and the start goes on.
    if (!CommandLine.isEmpty() && CommandLine.last().toUpper() != QLatin1String("-NOCAMERA")) {
        const QString file = CommandLine.last();
        Run([&] { OpenPicture(file); });
    }
    if (!CommandLine.isEmpty() && CommandLine.first().toUpper() == QLatin1String("-NOCAMERA"))
        return;
    if (panel)
        Run([panel] { panel->ShowPanel(); });
    else if (QWidget* other = AppWindows().frmVeluraControl)
        other->show();
}

void TfrmTwain::HandleConfigChanged()
{
    // Another program (the set-up program) changed the configuration: load it again.
    if (config::Options)
        config::Options->Reload();
    // The reload left a fresh live-image record: the panel sets its device up again from config.xml, so
    // the recorded values are not saved over with zeros.
    if (camera::TfrmVeluraControl* panel = Panel(); panel && panel->isVisible() && !panel->NoVideoDevice)
        Run([panel] { panel->InitLiveVideo(); });
    // The settings window shows the reloaded options, also while it is open: its show handler runs directly,
    // since showing a window that is already shown does not run it again.
    if (auto* setup = qobject_cast<config::TfrmSetup*>(AppWindows().frmSetup.data()))
        setup->FormShow();
}

void TfrmTwain::acCaptureExecute()
{
    QWidget* panel = AppWindows().frmVeluraControl;
    if (!panel)
        return;
    camera::TfrmVeluraControl* velura = Panel();
    const bool fullscreen = velura && velura->acFullscreen && velura->acFullscreen->isChecked();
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
    printing::TfrmPrintSetup* setup = PrintSetup();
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
