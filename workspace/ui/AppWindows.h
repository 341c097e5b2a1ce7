#pragma once

#include <QPointer>
#include <QWidget>

namespace lumivo::workspace {

// Every window of the program, created once at start-up in this order and living for the whole run.
// The main window reaches the others through here; a window not built into the program stays null.
struct TAppWindows {
    QPointer<QWidget> frmTwain;
    QPointer<QWidget> frmAdjust;
    QPointer<QWidget> frmResize;
    QPointer<QWidget> frmSetup;
    QPointer<QWidget> frmProgress;
    QPointer<QWidget> frmAbout;
    QPointer<QWidget> frmPrintSetup;
    QPointer<QWidget> frmInfo;
    QPointer<QWidget> frmCompress;
    QPointer<QWidget> frmGraphConfig;
    QPointer<QWidget> frmVeluraControl;
};

TAppWindows& AppWindows();

} // namespace lumivo::workspace
