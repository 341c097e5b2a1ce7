#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace lumivo::camera {
class TfrmProgress;
class TfrmVeluraControl;
}
namespace lumivo::config {
class TfrmSetup;
}
namespace lumivo::formats {
class TfrmCompress;
}
namespace lumivo::imaging {
class TfrmAdjust;
class TfrmResize;
}
namespace lumivo::printing {
class TfrmPrintSetup;
}
namespace lumivo::video {
class TfrmGraphConfig;
}

namespace lumivo::workspace {

class TfrmInfo;

// The other windows of the run, as start-up made them, handed to the main window. A window not made stays null
// (the information and JPEG quality windows are then made by the main window on first use).
struct TWindowLinks {
    QPointer<imaging::TfrmAdjust> frmAdjust{};
    QPointer<imaging::TfrmResize> frmResize{};
    QPointer<config::TfrmSetup> frmSetup{};
    QPointer<camera::TfrmProgress> frmProgress{};
    QPointer<QWidget> frmAbout{}; // only shown
    QPointer<printing::TfrmPrintSetup> frmPrintSetup{};
    QPointer<TfrmInfo> frmInfo{};
    QPointer<formats::TfrmCompress> frmCompress{};
    QPointer<video::TfrmGraphConfig> frmGraphConfig{};
    QPointer<camera::TfrmVeluraControl> frmVeluraControl{};
};

// What the command line asks of the main window's first activation.
struct TStartRequest {
    bool NoCamera = false; // the camera panel stays closed
    QString PictureFile{}; // opened first; empty for none
};

} // namespace lumivo::workspace
