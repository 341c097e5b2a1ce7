#pragma once

#include "video/core/FrameScaler.h"

#include <QImage>
#include <QWidget>
#include <functional>

namespace lumivo::camera {

// The live picture inside the camera panel's black area. It keeps the last frame as delivered (sharing its
// pixels, no copy) and scales it to its own size only while painting, smoothly, and only for the part that
// is exposed: the panel may place it partly outside the black area to crop the video's borders. The scaling
// is the program's own (one core, no painter threads), into 32-bit pixels that the painter then copies
// unscaled; a repaint of the same frame reuses them.
class TLiveView : public QWidget {
    Q_OBJECT

public:
    explicit TLiveView(QWidget* parent = nullptr);

    // Shows a frame (any QImage format; the video delivers BGR888). A null image shows black.
    void ShowFrame(const QImage& frame);
    // Back to black.
    void Clear();
    const QImage& Frame() const { return m_frame; }
    // Frames painted since creation (a repaint of the same frame counts again).
    qint64 PaintCount() const { return m_paints; }

    std::function<void()> OnDoubleClick;
    // Runs after each paint that drew a frame, with the frame's cacheKey; used to measure delivery.
    std::function<void(qint64 cacheKey)> OnPainted;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Scales the frame to target (device pixels) for part of it.
    void Rescale(QSize target, const QRect& part);

    QImage m_frame;
    qint64 m_paints = 0;
    video::FrameScaler m_scaler;
    QImage m_converted;      // the frame in a format the scaler reads, when it came in another
    qint64 m_convertedKey = 0;
    QImage m_scaled;         // m_scaledPart of the frame scaled to m_scaledTarget
    qint64 m_scaledKey = 0;  // cacheKey of the frame m_scaled shows; 0 for none
    QSize m_scaledTarget;
    QRect m_scaledPart;
};

} // namespace lumivo::camera
