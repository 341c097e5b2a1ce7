#include "workspace/ui/uMain.h"

#include <QPainter>

namespace lumivo::workspace {

void TfrmTwain::SetSelection(const TRectI& rect)
{
    SelectionRect = rect;
    const bool any = !rect.IsEmpty();
    acEditCrop->setEnabled(any);
    acEditCopy->setEnabled(any);
}

TRectI TfrmTwain::NormalizeRect(const TRectI& r)
{
    return TRectI{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                  std::max(r.Top, r.Bottom)};
}

void TfrmTwain::DrawSelectionFrame(QPainter&, const TRectI&) {}

TRectI TfrmTwain::SelectionInPicture() const { return TRectI{}; }

void TfrmTwain::PaintBox1Paint() { PaintBox1->update(); }

void TfrmTwain::PaintBox1MouseDown(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {}

void TfrmTwain::PaintBox1MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {}

void TfrmTwain::PaintBox1MouseUp(Qt::MouseButton, Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) {}

void TfrmTwain::PaintBox1DblClick()
{
    PaintBox1Paint();
    SetSelection(TRectI{});
}

void TfrmTwain::acEditSelectExecute() {}

void TfrmTwain::acEditSelectAllExecute() {}

void TfrmTwain::SelectionEscape() {}

} // namespace lumivo::workspace
