#pragma once

#include <QElapsedTimer>

namespace lumivo {

// Decides when a progress bar is worth painting at once. A long operation sends a step per row or column,
// thousands of them; the figure is kept at every step, but the bar is painted only when the shown
// percentage moves and at most every kMinPaintMs (always at 100), so that painting never costs more than a
// small part of the work however fast the work is.
class TProgressPacer {
public:
    static constexpr qint64 kMinPaintMs = 40;

    // True when the bar showing this percentage should be painted now.
    bool Step(int percent)
    {
        if (percent == m_shown)
            return false;
        if (percent != 100 && m_clock.isValid() && m_clock.elapsed() < kMinPaintMs)
            return false;
        m_shown = percent;
        m_clock.start();
        return true;
    }
    // The operation ended: the next one starts painting afresh.
    void Finished()
    {
        m_shown = -1;
        m_clock.invalidate();
    }

private:
    int m_shown = -1;
    QElapsedTimer m_clock;
};

} // namespace lumivo
