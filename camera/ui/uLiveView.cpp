#include "camera/ui/uLiveView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace lumivo::camera {

TLiveView::TLiveView(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted by paintEvent: no background fill by Qt first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    resize(640, 480);
}

void TLiveView::ShowFrame(const QImage& frame)
{
    m_frame = frame;
    update();
}

void TLiveView::Clear()
{
    m_frame = QImage();
    update();
}

void TLiveView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    if (m_frame.isNull() || width() <= 0 || height() <= 0) {
        painter.fillRect(exposed, Qt::black);
        return;
    }
    // The exposed part of the widget and the part of the frame that lands there: only that much is scaled.
    const double sx = static_cast<double>(m_frame.width()) / width();
    const double sy = static_cast<double>(m_frame.height()) / height();
    const QRectF source(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx, exposed.height() * sy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(exposed), m_frame, source);
    ++m_paints;
    if (OnPainted)
        OnPainted(m_frame.cacheKey());
}

void TLiveView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (OnDoubleClick)
        OnDoubleClick();
    event->accept();
}

} // namespace lumivo::camera
