#pragma once

#include <QElapsedTimer>

namespace lumivo {

// Decides when a progress bar is worth painting at once. A long operation sends a step per row or column,
// thousands of them; the figure is kept at every step, but the bar is painted only when the shown
// percentage moves, at most every kMinPaintMs, the first time kMinPaintMs after the operation's first step,
// and at 100 once it has shown a figure: an operation shorter than that paints nothing (a paint right after
// a memory-bound kernel, with cold caches, measured 2 to 3 % of a 4 ms flip), and painting never costs more
// than a small part of the work however fast the work is.
class TProgressPacer {
public:
    static constexpr qint64 kMinPaintMs = 40;

    // Whether Step(percent) would paint now; the operation's first step starts its clock here as there.
    bool Due(int percent)
    {
        if (percent == m_shown)
            return false;
        if (!m_clock.isValid()) {
            m_clock.start();
            return false;
        }
        return m_clock.elapsed() >= kMinPaintMs || (percent == 100 && m_shown >= 0);
    }
    // True when the bar showing this percentage should be painted now.
    bool Step(int percent)
    {
        if (!Due(percent))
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
