// The view's two mouse tools: the one-shot rectangle selection and panning with the left button.
#include "workspace/ui/uMain.h"

#include "imaging/core/Measure.h"
#include "platform/core/Rounding.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>

namespace lumivo::workspace {

namespace {

// Off while a pan step moves the scroll bars: moving the picture under the mouse must not feed a second step.
bool PanMoveHandling = true;

QChar DecimalPoint() { return QLocale::system().decimalPoint().at(0); }

QRect PictureRect(const TRectI& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

} // namespace

void TfrmTwain::SetSelection(const TRectI& rect)
{
    SelectionRect = rect;
    const bool any = !rect.IsEmpty();
    acEditCrop->setEnabled(any);
    acEditCopy->setEnabled(any);
    // The size panel shows the selection's size in picture pixels while there is one, else the picture's.
    if (IsPictureEmpty())
        return;
    if (any) {
        const TRectI inPicture = NormalizeRect(SelectionInPicture());
        sbPanels[2]->setText(tr("Výběr: %1 x %2").arg(inPicture.Right - inPicture.Left).arg(inPicture.Bottom - inPicture.Top));
        sbStatus->showMessage(imaging::MeasurementStatusText(
            {imaging::TMeasurement::Selection, {}, {}, PictureRect(inPicture)}, m_document.PixelSize(), DecimalPoint()));
    } else {
        sbPanels[2]->setText(QStringLiteral("%1 x %2").arg(m_document.Picture().width()).arg(m_document.Picture().height()));
    }
}

TRectI TfrmTwain::NormalizeRect(const TRectI& r)
{
    return TRectI{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                  std::max(r.Top, r.Bottom)};
}

// The frame inverts what lies under it (black pen, not-xor), so it stays visible on any picture and drawing it
// twice on the same surface gives back the pixels it covered.
void TfrmTwain::DrawSelectionFrame(QPainter& painter, const TRectI& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black, 2, Qt::DashDotLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    // One path, so the corners are not inverted twice where two sides meet.
    QPainterPath outline;
    outline.moveTo(rect.Left, rect.Top);
    outline.lineTo(rect.Left, rect.Bottom);
    outline.lineTo(rect.Right, rect.Bottom);
    outline.lineTo(rect.Right, rect.Top);
    outline.closeSubpath();
    painter.drawPath(outline);
    painter.restore();
}

TRectI TfrmTwain::SelectionInPicture() const
{
    const TRectI r = NormalizeRect(SelectionRect);
    if (MainImage->width() <= 0 || MainImage->height() <= 0 || IsPictureEmpty())
        return TRectI{};
    const double sx = double(m_document.Picture().width()) / double(MainImage->width());
    const double sy = double(m_document.Picture().height()) / double(MainImage->height());
    return TRectI{RoundInt(r.Left * sx), RoundInt(r.Top * sy), RoundInt(r.Right * sx), RoundInt(r.Bottom * sy)};
}

// The paint box is repainted whole from the current selection, which both removes the old frame and draws the
// new one; the frame itself is drawn by the paint box's OnPaint.
void TfrmTwain::PaintBox1Paint() { PaintBox1->update(); }

void TfrmTwain::PaintBox1MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                                   QPoint pos)
{
    if (button != Qt::LeftButton && !buttons.testFlag(Qt::LeftButton))
        return;
    if (acEditMeasure->isChecked() && !IsPictureEmpty()) {
        const QPointF start = ViewToPicture(pos);
        MeasureLine = QLineF(start, start);
        MeasureDragging = true;
        PaintBox1->update();
        return;
    }
    if (acEditSelect->isChecked()) {
        PaintBox1Paint();
        SetSelection(TRectI{pos.x(), pos.y(), pos.x(), pos.y()});
        PaintBox1Paint();
    } else {
        PanOrigin = PaintBox1->mapToGlobal(pos);
    }
}

void TfrmTwain::PaintBox1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint pos)
{
    if (!buttons.testFlag(Qt::LeftButton))
        return;
    if (MeasureDragging && MeasureLine) {
        MeasureLine->setP2(ViewToPicture(pos));
        sbStatus->showMessage(imaging::MeasurementStatusText(
            {imaging::TMeasurement::Line, MeasureLine->p1(), MeasureLine->p2(), {}}, m_document.PixelSize(),
            DecimalPoint()));
        PaintBox1->update();
        return;
    }
    if (acEditSelect->isChecked()) {
        PaintBox1Paint();
        const int x = std::clamp(pos.x(), 0, PaintBox1->width());
        const int y = std::clamp(pos.y(), 0, PaintBox1->height());
        SetSelection(TRectI{SelectionRect.Left, SelectionRect.Top, x, y});
        PaintBox1Paint();
        return;
    }
    if (PanOrigin.isNull() || !PanMoveHandling)
        return;
    PanMoveHandling = false;
    const QPoint p = PaintBox1->mapToGlobal(pos);
    QScrollBar* vertical = ScrollBox1->verticalScrollBar();
    QScrollBar* horizontal = ScrollBox1->horizontalScrollBar();
    vertical->setValue(vertical->value() - (p.y() - PanOrigin.y()));
    horizontal->setValue(horizontal->value() - (p.x() - PanOrigin.x()));
    PanOrigin = p;
    PanMoveHandling = true;
}

void TfrmTwain::PaintBox1MouseUp(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)
{
    PanOrigin = QPoint(0, 0);
    if (MeasureDragging) {
        MeasureDragging = false;
        // A click without a drag measures nothing and leaves nothing drawn.
        if (!MeasureLine || MeasureLine->p1() == MeasureLine->p2()) {
            ForgetMeasureLine();
            return;
        }
        m_document.AddMeasurement({imaging::TMeasurement::Line, MeasureLine->p1(), MeasureLine->p2(), {}});
        UpdateMeasureState();
        return;
    }
    if (acEditSelect->isChecked()) {
        if (!SelectionRect.IsEmpty()) {
            m_document.AddMeasurement(
                {imaging::TMeasurement::Selection, {}, {}, PictureRect(NormalizeRect(SelectionInPicture()))});
            UpdateMeasureState();
        }
        // One-shot: the tool ends with the rectangle kept (the handler would clear it).
        acEditSelect->setChecked(false);
        ApplyCursorRule();
    }
}

void TfrmTwain::PaintBox1DblClick()
{
    PaintBox1Paint();
    SetSelection(TRectI{});
}

void TfrmTwain::acEditSelectExecute()
{
    acEditSelect->setChecked(!acEditSelect->isChecked());
    if (acEditSelect->isChecked() && acEditMeasure->isChecked())
        acEditMeasureExecute(); // one mouse tool at a time
    ApplyCursorRule();
    if (!acEditSelect->isChecked()) {
        PaintBox1Paint();
        SetSelection(TRectI{});
        PaintBox1Paint();
    }
}

void TfrmTwain::acEditSelectAllExecute()
{
    SetSelection(TRectI{0, 0, MainImage->width(), MainImage->height()});
    PaintBox1->update();
}

void TfrmTwain::SelectionEscape()
{
    if (acEditMeasure->isChecked())
        acEditMeasureExecute();
    if (acEditSelect->isChecked())
        acEditSelectExecute();
    if (!SelectionRect.IsEmpty()) {
        PaintBox1Paint();
        SetSelection(TRectI{});
        PaintBox1Paint();
    }
}

} // namespace lumivo::workspace
