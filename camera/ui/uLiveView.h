#pragma once

#include "imaging/core/Calibration.h"
#include "imaging/core/ScaleBar.h"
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

    // The scale bar over the picture, at the same size on screen whatever the picture's size: shown while the
    // settings say so and the objective is calibrated. The frame covers the objective's whole field, so its
    // pixel size follows from the frame's width.
    void SetScaleBar(const imaging::TObjective& objective, const imaging::TScaleBarSettings& settings);
    // The bar over the frame shown now, in this widget's coordinates, inside the part of it its parent shows;
    // not Valid while no bar is shown.
    imaging::TScaleBarLayout ScaleBarLayout() const;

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
    imaging::TObjective m_objective;
    imaging::TScaleBarSettings m_scaleBar;
    video::FrameScaler m_scaler;
    QImage m_converted;      // the frame in a format the scaler reads, when it came in another
    qint64 m_convertedKey = 0;
    QImage m_scaled;         // m_scaledPart of the frame scaled to m_scaledTarget
    qint64 m_scaledKey = 0;  // cacheKey of the frame m_scaled shows; 0 for none
    QSize m_scaledTarget;
    QRect m_scaledPart;
};

} // namespace lumivo::camera
