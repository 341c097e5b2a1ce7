#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumivo::imaging {

class TUpDown;

// The modeless resize dialog: the picture's size, the new size and "zachovat proporce". The main window
// reads the new size from UpDown3 (width) and UpDown4 (height) when OnOk arrives.
class TfrmResize : public QDialog {
    Q_OBJECT
public:
    explicit TfrmResize(QWidget* parent = nullptr);

    // The proportions are kept; also stops the two size fields from updating each other in a loop.
    bool KeepAspect = true;
    // Original width / original height, set by the main window before showing.
    double AspectRatio = 1.0;
    // Called after OK with the dialog as the sender.
    std::function<void(QObject* sender)> OnOk;
    // Called on F1.
    std::function<void()> OnHelp;

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLineEdit* eWidth = nullptr;
    QLineEdit* eHeight = nullptr;
    TUpDown* UpDown3 = nullptr;
    TUpDown* UpDown4 = nullptr;
    QCheckBox* cbAspectRatio = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // What the main window does before showing the dialog: the original size into Label7 and Label8, the
    // ratio, and both new sizes set to it without one recomputing the other.
    void SetPictureSize(int width, int height);

    void FormCreate();
    void cbAspectRatioClick();
    void UpDown3Changing(int newWidth);
    void UpDown4Changing(int newHeight);
    void eWidthChange();
    void eHeightChange();
    // Return false when the text was not an integer (the message was shown and the field has the focus).
    bool eWidthExit();
    bool eHeightExit();
    void btnOkClick();
    void btnCancelClick();
    void FormKeyDown(QKeyEvent* event);
    void FormDeactivate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FieldChange(QLineEdit* field, TUpDown* upDown);
    bool FieldExit(QLineEdit* field, TUpDown* upDown);

    QLineEdit* m_reported = nullptr; // the field whose non-integer text was last reported
};

} // namespace lumivo::imaging
