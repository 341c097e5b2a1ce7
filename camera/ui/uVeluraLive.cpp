// The camera panel's live picture: fitting it into the black area, the border zoom, full-screen mode, and
// the device set-up recorded in config.xml. The rules themselves live in camera/core/LiveImage.
#include "camera/core/LiveImage.h"
#include "camera/ui/uVeluraControl.h"
#include "config/core/uOptions.h"

#include <QAction>
#include <QFrame>
#include <QSlider>
#include <QTabWidget>
#include <QToolBar>

namespace lumivo::camera {

QSize TfrmVeluraControl::CapturePictureSize() const { return {}; }

QStringList TfrmVeluraControl::DeviceConfigPairs() const { return {}; }

void TfrmVeluraControl::RestartPreview() {}

void TfrmVeluraControl::SaveLiveImageSettings(const QString& fileName)
{
    if (NoVideoDevice)
        return;
    WriteLiveImageSettings(fileName, Opt().LiveImage, DeviceConfigPairs());
}

void TfrmVeluraControl::tbBorderZoomChange()
{
    Opt().LiveImage.BorderZoom = tbBorderZoom->value();
    pnlVideoResize();
}

void TfrmVeluraControl::pnlVideoResize()
{
    const QSize picture = CapturePictureSize();
    if (picture.isEmpty() || pnlVideo->height() <= 0)
        return;
    const TVideoPlacement p =
        FitLiveVideo(picture.width(), picture.height(), pnlVideo->width(), pnlVideo->height(), Opt().LiveImage.BorderZoom);
    CapView->setGeometry(p.Left, p.Top, p.Width, p.Height);
}

void TfrmVeluraControl::acFullscreenExecute()
{
    if (NoVideoDevice)
        return;
    TogglingFullscreen = true;
    acFullscreen->setChecked(!acFullscreen->isChecked());
    const bool full = acFullscreen->isChecked();
    CoolBar2->setVisible(!full);
    pcControl->setVisible(!full);
    pnlFullscreenCapture->setVisible(full);
    if (full) {
        NormalBounds = geometry();
        // Changing the frame re-creates the window; showing it again brings it up maximised and on top.
        setWindowFlag(Qt::FramelessWindowHint, true);
        showMaximized();
        raise();
        pnlFullscreenCapture->move(pnlFullscreenCapture->x(), 0);
        pnlFullscreenCapture->raise();
        PlaceFullscreenProgress();
        acFullscreen->setToolTip(tr("Návrat do normálního zobrazení"));
        acFullscreen->setShortcut(QKeySequence(Qt::Key_Escape));
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        showNormal();
        setGeometry(NormalBounds);
        acFullscreen->setToolTip(tr("Zobrazit živý obraz přes celou obrazovku"));
        acFullscreen->setShortcut(QKeySequence());
    }
    RestartPreview();
    update();
    TogglingFullscreen = false;
}

} // namespace lumivo::camera
