#pragma once

#include <QEvent>
#include <functional>

namespace lumivo {

// Private window messages of the main window, as custom event types with the same numbers.
constexpr int WM_ACTION_PROGRESS = 40000;
constexpr int WM_CONFIG_CHANGED = 40002;

// WM_ACTION_PROGRESS parameters: (1, percent) while working, (2, 0) once when finished.
constexpr int kProgressStep = 1;
constexpr int kProgressFinished = 2;

// A long picture operation reports through this; the window side turns it into a synchronous
// WM_ACTION_PROGRESS event. An empty function reports nowhere.
using ProgressSink = std::function<void(int wParam, int lParam)>;

class TWindowMessageEvent : public QEvent {
public:
    TWindowMessageEvent(int message, long long wParam = 0, long long lParam = 0)
        : QEvent(static_cast<QEvent::Type>(message)), WParam(wParam), LParam(lParam) {}
    long long WParam;
    long long LParam;
};

} // namespace lumivo
