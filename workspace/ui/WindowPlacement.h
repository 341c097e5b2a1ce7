#pragma once

#include <QRect>

class QWidget;

namespace lumivo::workspace {

// Where the main window and the camera panel stand: before their first showing, the places of the last run
// (lumivo.ini), else the first places with the panel beside the main window; once the window manager has
// framed them, the first places again so both fit the screen with their frames; at the end of a run, the places
// kept for the next one. Places given before a window is first shown are where its frame goes: the window
// manager keeps them.
class TWindowPlacement {
public:
    // Whether the last run showed the main window's preview panel (false when no run kept it).
    static bool PreviewWasShown();

    // Before the first showing: the last run's places, else the first places. Without a panel, a main window
    // with no kept place is maximised. Runs once; later calls do nothing.
    void Place(QWidget& main, QWidget* panel);
    bool Placed() const { return m_placed; }

    // Once the main window is shown: the first places again, now with the window manager's frames known, so both
    // windows with their frames fit the screen. Places taken from the last run stay as they are.
    void FitFirstPlacesToFrames(QWidget& main, QWidget* panel);

    // Keeps the places and the preview choice for the next run; the panel's place only when one is given.
    static void Save(const QWidget& main, bool previewShown, const QWidget* panel);

private:
    bool m_placed = false;
    bool m_mainAtFirstPlace = false;  // placed by Place, not taken from the last run
    bool m_panelAtFirstPlace = false; // the same for the panel
};

} // namespace lumivo::workspace
