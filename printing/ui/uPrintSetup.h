#pragma once

#include "printing/core/PrintJob.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace lumivo::imaging {
class TUpDown;
}

namespace lumivo::printing {

// Items of cbSelectZoom, in their order.
enum TZoomItem { ziFit = 0, ziOriginal = 1, ziCustom = 2 };

// The modeless print setup dialog: the print mode, the page orientation (handed straight to the printer), the
// margins, the annotation lines and the custom size, with a small page preview. The settings live in the
// options; the main window prints with them.
class TfrmPrintSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrintSetup(QWidget* parent = nullptr);

    // The current picture's size in pixels, set by the main window before it shows the dialog.
    int PictureWidth = 0;
    int PictureHeight = 0;
    // Set while one size field updates the other.
    bool UpdatingSize = false;
    // The main window's print command, called after "Tisk..." with the dialog as the sender.
    std::function<void(QObject* sender)> OnPrint;
    // Called on F1.
    std::function<void()> OnHelp;
    // The picture and its name for the print preview; the dialog adds the settings it shows.
    std::function<TPrintJob()> OnPreviewJob;

    QLabel* Label1 = nullptr;
    QComboBox* cbSelectZoom = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QRadioButton* rbPortrait = nullptr;
    QRadioButton* rbLanscape = nullptr;
    QFrame* Panel1 = nullptr;
    QFrame* Shape1 = nullptr;
    QFrame* Shape2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* lblTop = nullptr;
    QLabel* lblLeft = nullptr;
    QLabel* lblRight = nullptr;
    QLabel* lblBottom = nullptr;
    QLineEdit* eTop = nullptr;
    QLineEdit* eLeft = nullptr;
    QLineEdit* eRight = nullptr;
    QLineEdit* eBottom = nullptr;
    imaging::TUpDown* UpDown3 = nullptr;
    imaging::TUpDown* UpDown4 = nullptr;
    imaging::TUpDown* UpDown5 = nullptr;
    imaging::TUpDown* UpDown6 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* cbImageName = nullptr;
    QCheckBox* cbDateTime = nullptr;
    QCheckBox* cbScaleBar = nullptr; // kept in lumivo.ini with the scale bar's other settings
    QGroupBox* GroupBox4 = nullptr;
    QLabel* lblWidth = nullptr;
    QLabel* lblHeight = nullptr;
    QLineEdit* eWidth = nullptr;
    QLineEdit* eHeight = nullptr;
    imaging::TUpDown* UpDown1 = nullptr;
    imaging::TUpDown* UpDown2 = nullptr;
    QCheckBox* cbAspectRatio = nullptr;
    QWidget* Bevel = nullptr;
    QLabel* lblAspectRatio = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button2 = nullptr;

    void FormCreate();
    void FormShow();
    void cbSelectZoomChange();
    void rbPortraitClick();
    // True when the key may reach the field: the digits, backspace and Enter, and keys that type nothing.
    static bool eLeftKeyPress(const QKeyEvent& event);
    void eWidthChange();
    void eHeightChange();
    void cbAspectRatioClick();
    void UpdatePagePreview();
    // Stores the dialog's settings in the options and the orientation in the printer, in that order; a field
    // that is not a number raises lumivo::Error with what was taken before it already stored.
    void ApplySettings();
    void Button3Click();
    void Button1Click();
    void Button2Click();
    // Shows the page as it would print with the settings in the dialog, without storing them.
    void btnPreviewClick();
    void FormKeyDown(QKeyEvent* event);
    void FormDeactivate();

    // The settings the dialog shows, as a print reads them. Raises lumivo::Error for a field that is no number.
    TPrintSettings SettingsShown() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Sets a field's text and runs its change handler once, also when the text was already there.
    void SetFieldText(QLineEdit* field, const QString& text);
    void FieldChanged(QLineEdit* field);
    // The height or width of the other field, from this one's value through the picture's proportions.
    void LinkSize(QLineEdit* from, QLineEdit* to, int toPictureSide, int fromPictureSide);
};

} // namespace lumivo::printing
