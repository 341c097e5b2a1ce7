#pragma once

#include "video/core/VideoCapture.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace lumivo::video {

// The advanced settings of the live-picture device: the configuration dialogs the device offers, and the
// settings that suit the program's cameras. Created once, shown modelessly by the settings dialog.
class TfrmGraphConfig : public QDialog {
    Q_OBJECT

public:
    explicit TfrmGraphConfig(QWidget* parent = nullptr);

    QLabel* Label1;
    QListWidget* lbDialogs;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnSetup;
    QLabel* lbHeading;
    QLabel* lbBullet1;
    QLabel* lbBullet2;

    // The component the dialog works on (the camera panel's); set before showing. Not owned.
    TVideoCapture* VideoCapture = nullptr;
    // Runs on every close (the camera panel reads the device's TV standard back).
    std::function<void()> OnClose;
    // F1: the program's help.
    std::function<void()> OnHelp = [] {};
    // Shows a device dialog; by default modally. Tests replace it.
    std::function<void(QDialog*)> ShowDeviceDialog = [](QDialog* dialog) { dialog->exec(); };

    void FormShow();
    void lbDialogsDblClick();
    void btnOkClick();
    void btnCancelClick();
    void FormDeactivate();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_closeReported = false;
};

} // namespace lumivo::video
