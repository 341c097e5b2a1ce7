// The main window's measuring tool, calibration of the picture shown and the scale bar over the view or burned
// into the picture.
#include "workspace/ui/uMain.h"

#include "camera/ui/uVeluraControl.h"
#include "imaging/core/Measure.h"
#include "imaging/core/ScaleBar.h"
#include "imaging/ui/uCalibrate.h"
#include "platform/core/ProgramMessage.h"
#include "workspace/ui/uMeasure.h"

#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>

#include <algorithm>

namespace lumivo::workspace {

namespace {

QChar DecimalPoint() { return QLocale::system().decimalPoint().at(0); }

} // namespace

QPointF TfrmTwain::ViewToPicture(QPoint pos) const
{
    if (IsPictureEmpty() || MainImage->width() <= 0 || MainImage->height() <= 0)
        return {};
    const double sx = double(m_document.Picture().width()) / double(MainImage->width());
    const double sy = double(m_document.Picture().height()) / double(MainImage->height());
    return QPointF(std::clamp(pos.x() * sx, 0.0, double(m_document.Picture().width())),
                   std::clamp(pos.y() * sy, 0.0, double(m_document.Picture().height())));
}

QPointF TfrmTwain::PictureToView(QPointF point) const
{
    if (IsPictureEmpty())
        return {};
    const double sx = double(MainImage->width()) / double(m_document.Picture().width());
    const double sy = double(MainImage->height()) / double(m_document.Picture().height());
    return QPointF(point.x() * sx, point.y() * sy);
}

void TfrmTwain::acEditMeasureExecute()
{
    acEditMeasure->setChecked(!acEditMeasure->isChecked());
    MeasureDragging = false;
    // One mouse tool at a time: measuring ends a selection tool that is waiting for its drag.
    if (acEditMeasure->isChecked() && acEditSelect->isChecked())
        acEditSelectExecute();
    ApplyCursorRule();
}

void TfrmTwain::ForgetMeasureLine()
{
    MeasureLine.reset();
    MeasureDragging = false;
    PaintBox1->update();
}

void TfrmTwain::DrawMeasureOverlay(QPainter& painter)
{
    if (IsPictureEmpty())
        return;
    if (MeasureLine) {
        const QLineF line(PictureToView(MeasureLine->p1()), PictureToView(MeasureLine->p2()));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // A dark edge under a light line keeps it visible on any picture.
        painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(line);
        painter.setPen(QPen(QColor(255, 220, 0), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(line);
        painter.restore();
    }
    if (acShowScaleBar->isChecked() && acShowScaleBar->isEnabled()) {
        // The bar stands in the corner of the part of the picture that is in sight, sized for the screen.
        const QRect sight(PaintBox1->mapFrom(ScrollBox1->viewport(), QPoint(0, 0)), ScrollBox1->viewport()->size());
        const QRect area = sight.intersected(PaintBox1->rect());
        if (area.isEmpty())
            return;
        const double umPerViewPixel =
            m_document.PixelSize().X * double(m_document.Picture().width()) / double(PaintBox1->width());
        const imaging::TScaleBarLayout layout = imaging::LayoutScaleBar(
            area.size(), umPerViewPixel, ScaleBarSettings.Corner, imaging::kScaleBarScreenUnit, DecimalPoint());
        painter.save();
        painter.translate(area.topLeft());
        imaging::DrawScaleBar(painter, layout, ScaleBarSettings.Black);
        painter.restore();
    }
}

void TfrmTwain::UpdateMeasureState()
{
    const bool calibrated = !IsPictureEmpty() && m_document.PixelSize().Calibrated();
    acShowScaleBar->setEnabled(calibrated);
    acEditBurnScaleBar->setEnabled(calibrated);
    if (m_frmMeasure)
        m_frmMeasure->ShowMeasurements(m_document.Measurements(), m_document.PixelSize());
    PaintBox1->update();
}

imaging::TfrmCalibrate* TfrmTwain::CalibrateDialog()
{
    if (!m_frmCalibrate)
        m_frmCalibrate = new imaging::TfrmCalibrate(this);
    return m_frmCalibrate;
}

void TfrmTwain::acEditCalibrateExecute()
{
    if (IsPictureEmpty())
        return;
    imaging::TfrmCalibrate* dialog = CalibrateDialog();
    dialog->SetMeasuredLine(MeasureLine, m_document.Picture().width());
    if (dialog->exec() != QDialog::Accepted || !dialog->Result().Calibrated())
        return;
    m_document.SetPixelSize(dialog->Result());
    // The objective may be new or changed: the panel's list shows it at once.
    if (m_windows.frmVeluraControl)
        m_windows.frmVeluraControl->RefreshObjectives();
    UpdateMeasureState();
    if (MeasureLine)
        sbStatus->showMessage(imaging::MeasurementStatusText({imaging::TMeasurement::Line, MeasureLine->p1(),
                                                              MeasureLine->p2(), {}},
                                                             m_document.PixelSize(), DecimalPoint()));
}

void TfrmTwain::acEditBurnScaleBarExecute()
{
    if (IsPictureEmpty() || CameraBusy || !m_document.PixelSize().Calibrated())
        return;
    const imaging::TScaleBarSettings settings = imaging::ReadScaleBarSettings();
    QImage burned = m_document.Picture(); // shared until the bar is painted, which detaches it
    if (!imaging::BurnScaleBar(burned, m_document.PixelSize(), settings.Corner, settings.Black, DecimalPoint())) {
        ShowProgramMessage(tr("Obrázek je pro měřítko příliš malý."), mkWarning);
        return;
    }
    BeginEdit(ekSnapshot); // refused, with nothing changed, when there is no room for the undo copy
    m_document.SetPicture(std::move(burned));
    UpdatePictureInfo();
    MainImage->update();
}

void TfrmTwain::acShowScaleBarExecute()
{
    acShowScaleBar->setChecked(!acShowScaleBar->isChecked());
    ScaleBarSettings = imaging::ReadScaleBarSettings();
    ScaleBarSettings.Shown = acShowScaleBar->isChecked();
    imaging::WriteScaleBarSettings(ScaleBarSettings); // not kept for the next run when the file cannot be written
    PaintBox1->update();
}

void TfrmTwain::acShowMeasurementsExecute()
{
    if (!m_frmMeasure)
        m_frmMeasure = new TfrmMeasure(this);
    m_frmMeasure->ShowMeasurements(m_document.Measurements(), m_document.PixelSize());
    m_frmMeasure->show();
    m_frmMeasure->raise();
}

} // namespace lumivo::workspace
