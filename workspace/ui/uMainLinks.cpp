// The main window's links to the other windows of the program: the camera panel, the dialogs and the options.
#include "workspace/ui/AppWindows.h"
#include "workspace/ui/uMain.h"

#include "platform/core/ProgramMessage.h"

#include <QApplication>

namespace lumivo::workspace {

void TfrmTwain::ConnectDialogCallbacks() {}

void TfrmTwain::FormActivate()
{
    if (!FirstActivation) {
        RaiseFrontWindows();
        return;
    }
    showMaximized();
    QCoreApplication::processEvents();
    // A lone "-NOCAMERA" names no picture; a picture that cannot be opened is reported and the start goes on.
    if (!CommandLine.isEmpty() && CommandLine.last().toUpper() != QLatin1String("-NOCAMERA")) {
        const QString file = CommandLine.last();
        Run([&] { OpenPicture(file); });
    }
    if (!CommandLine.isEmpty() && CommandLine.first().toUpper() == QLatin1String("-NOCAMERA")) {
        FirstActivation = false;
        return;
    }
    if (QWidget* panel = AppWindows().frmVeluraControl)
        panel->show();
    FirstActivation = false;
}

void TfrmTwain::HandleConfigChanged() {}

void TfrmTwain::acCaptureExecute()
{
    if (QWidget* panel = AppWindows().frmVeluraControl) {
        panel->setWindowState(Qt::WindowNoState);
        if (panel->isVisible())
            panel->raise();
        else
            panel->show();
    }
}

void TfrmTwain::acFilePrintSetupExecute()
{
    if (QWidget* setup = AppWindows().frmPrintSetup)
        setup->show();
}

} // namespace lumivo::workspace
