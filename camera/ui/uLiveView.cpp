/*
 * Paints the most recent frame stretched over the whole widget, with an optional scale bar on top.
 * ShowFrame only stores the frame. paintEvent decides whether Rescale must run, keyed by the
 * frame's cacheKey, the target size in device pixels and the part already scaled, so repaints of
 * an unchanged frame reuse m_scaled. Frames in formats the scaler does not take are converted once
 * to RGB32 and kept in m_converted.
 */
#include "camera/ui/uLiveView.h"

#include <QLocale>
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
    m_converted = QImage();
    // Zero keys mark both caches empty, so the next frame is converted and scaled afresh.
    m_convertedKey = 0;
    m_scaledKey = 0;
    update();
}

void TLiveView::SetScaleBar(const imaging::TObjective& objective, const imaging::TScaleBarSettings& settings)
{
    // An unchanged setting causes no repaint.
    if (objective == m_objective && settings == m_scaleBar)
        return;
    m_objective = objective;
    m_scaleBar = settings;
    update();
}

imaging::TScaleBarLayout TLiveView::ScaleBarLayout() const
{
    if (!m_scaleBar.Shown || m_frame.isNull() || width() <= 0)
        return {};
    const imaging::TPixelSize frame = m_objective.PixelSizeAt(m_frame.width());
    if (!frame.Calibrated())
        return {};
    // The panel may place the view partly outside its black area to crop the video's borders: the bar stays in
    // the part that shows.
    QRect visible = rect();
    if (const QWidget* area = parentWidget())
        visible &= QRect(mapFrom(area, QPoint(0, 0)), area->size());
    // The frame's per-pixel size times frame pixels per view pixel. For example, X = 0.5 in a
    // 1280-wide frame shown 640 wide gives 1.0 per view pixel.
    const double umPerViewPixel = frame.X * m_frame.width() / width();
    const QString point = QLocale::system().decimalPoint();
    imaging::TScaleBarLayout layout =
        imaging::LayoutScaleBar(visible.size(), umPerViewPixel, m_scaleBar.Corner, imaging::kScaleBarScreenUnit,
                                point.isEmpty() ? QLatin1Char('.') : point.front());
    // The layout was computed for the visible size alone; these shifts move it into widget
    // coordinates.
    layout.Bar.translate(visible.topLeft());
    layout.LabelBox.translate(visible.topLeft());
    layout.LabelOrigin += visible.topLeft();
    return layout;
}

void TLiveView::Rescale(QSize target, const QRect& part)
{
    video::TScaleSource source;
    const QImage* frame = &m_frame;
    switch (m_frame.format()) {
    case QImage::Format_BGR888: source.Pixels = video::TScalePixels::Bgr24; break;
    case QImage::Format_RGB888: source.Pixels = video::TScalePixels::Rgb24; break;
    case QImage::Format_RGB32: source.Pixels = video::TScalePixels::Bgrx32; break;
    default:
        // Converted only when the frame has changed since the last conversion.
        if (m_convertedKey != m_frame.cacheKey()) {
            m_converted = m_frame.convertToFormat(QImage::Format_RGB32);
            m_convertedKey = m_frame.cacheKey();
        }
        frame = &m_converted;
        source.Pixels = video::TScalePixels::Bgrx32;
        break;
    }
    source.Bits = frame->constBits();
    source.Width = frame->width();
    source.Height = frame->height();
    source.Pitch = frame->bytesPerLine();
    // m_scaled holds only the scaled part and is reallocated only when the part's size changes.
    if (m_scaled.size() != part.size())
        m_scaled = QImage(part.size(), QImage::Format_RGB32);
    if (m_scaled.isNull() || !m_scaler.Scale(source, target, part, m_scaled.bits(), m_scaled.bytesPerLine())) {
        // A zero key makes paintEvent fill black and try again on the next paint.
        m_scaledKey = 0;
        return;
    }
    m_scaledKey = m_frame.cacheKey();
    m_scaledTarget = target;
    m_scaledPart = part;
}

void TLiveView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect exposed = event->rect() & rect();
    if (m_frame.isNull() || exposed.isEmpty()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    // In device pixels: the whole picture's size and the exposed part of it. Only that part is scaled.
    const qreal ratio = devicePixelRatioF();
    const QSize target(qRound(width() * ratio), qRound(height() * ratio));
    // Example: a 640-wide view at ratio 1.5 gives a 960-wide target, and an exposed rect
    // (10,10,100,100) becomes part (15,15,150,150), clipped to the target.
    const QRect part =
        QRectF(exposed.x() * ratio, exposed.y() * ratio, exposed.width() * ratio, exposed.height() * ratio).toAlignedRect() &
        QRect(QPoint(0, 0), target);
    // Rescales for a new frame, a new target size, or an exposed part that lies outside the part
    // already scaled.
    if (m_scaledKey == 0 || m_scaledKey != m_frame.cacheKey() || m_scaledTarget != target || !m_scaledPart.contains(part))
        Rescale(target, part);
    if (m_scaledKey == 0) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    // Position of the part inside m_scaled, whose origin is m_scaledPart's top-left corner.
    const QRect from = part.translated(-m_scaledPart.topLeft());
    // At ratio 1 the pixels are copied one to one; otherwise the device-pixel rect is mapped back
    // to logical coordinates.
    if (ratio == 1.0)
        painter.drawImage(part.topLeft(), m_scaled, from);
    else
        painter.drawImage(QRectF(part.x() / ratio, part.y() / ratio, part.width() / ratio, part.height() / ratio), m_scaled,
                          QRectF(from));
    const imaging::TScaleBarLayout bar = ScaleBarLayout();
    if (bar.Valid())
        imaging::DrawScaleBar(painter, bar, m_scaleBar.Black);
    ++m_paints;
    // Reports which frame was just put on screen.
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
