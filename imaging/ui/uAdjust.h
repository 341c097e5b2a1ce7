#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;

namespace lumivo::imaging {

class TUpDown;

// The modeless adjustment dialog: brightness and contrast on the first page, red, green and blue offsets on
// the second, each -255..255, with the centre cut-out of the picture shown as it is and as adjusted.
// The values the main window applies are the spin buttons' positions.
class TfrmAdjust : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAdjust(QWidget* parent = nullptr);

    // Called on OK with the dialog as the sender, before the dialog closes.
    std::function<void(QObject* sender)> OnOk;
    // Called on F1.
    std::function<void()> OnHelp;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QSlider* tbBrightness = nullptr;
    QSlider* tbContrast = nullptr;
    QSlider* tbHue = nullptr;        // red
    QSlider* tbSaturation = nullptr; // green
    QSlider* tbLuminance = nullptr;  // blue
    TUpDown* udBrightness = nullptr;
    TUpDown* udContrast = nullptr;
    TUpDown* udHue = nullptr;
    TUpDown* udSaturation = nullptr;
    TUpDown* udLuminance = nullptr;
    QLineEdit* eBrightness = nullptr;
    QLineEdit* eContrast = nullptr;
    QLineEdit* eHue = nullptr;
    QLineEdit* eSaturation = nullptr;
    QLineEdit* eLuminance = nullptr;
    QLabel* imOrig = nullptr;
    QLabel* imDest = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // The two preview pictures (24-bit, 180 x 140 as the main window cuts them).
    QImage OrigPicture;
    QImage DestPicture;

    int Brightness() const;
    int Contrast() const;
    int Red() const;
    int Green() const;
    int Blue() const;

    // The main window hands over its cut-out: both previews take it.
    void SetSample(const QImage& sample);

    void FormShow();
    void UpdatePreview();
    void tbBrightnessChange();
    void tbContrastChange();
    void tbHueChange();
    void tbSaturationChange();
    void tbLuminanceChange();
    void udBrightnessChangingEx(int newValue);
    void udContrastChangingEx(int newValue);
    void udHueChangingEx(int newValue);
    void udSaturationChangingEx(int newValue);
    void udLuminanceChangingEx(int newValue);
    void btnOkClick();
    void btnCancelClick();
    void FormKeyDown(QKeyEvent* event);
    void FormDeactivate();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace lumivo::imaging
