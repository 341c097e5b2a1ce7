#pragma once

#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace lumivo::camera {

// The small borderless progress window of a capture and of a profile application. Created once at
// start-up; shown only while one of them runs, and kept above the camera panel meanwhile.
class TfrmProgress : public QWidget {
    Q_OBJECT

public:
    explicit TfrmProgress(QWidget* parent = nullptr);

    QFrame* pnlProgress = nullptr;
    QLabel* Label1 = nullptr;      // replaced by the caller before showing
    QProgressBar* pbScan = nullptr;
    QPushButton* btnCancel = nullptr; // "Přerušit", shown only while a capture can be stopped
    std::function<void()> OnCancel;

    // Advances pbScan by one step (it stops at its maximum); the bar repaints at once.
    void StepIt();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace lumivo::camera
