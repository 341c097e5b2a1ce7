#pragma once

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QSlider;

namespace lumivo::formats {

// The JPEG quality dialog: holds the picture to be written, lets the user pick a quality, computes
// the compressed bytes and their size on request, and on OK hands over to the main window, which
// writes exactly CompressedPicture to TargetFileName. Created once, shown modelessly.
class TfrmCompress : public QDialog {
    Q_OBJECT

public:
    explicit TfrmCompress(QWidget* parent = nullptr);

    QSlider* tbCompress;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* lbSize;
    QPushButton* btnSize;
    QPushButton* Button1;
    QPushButton* Button2;

    // The picture to compress (24-bit); the main window assigns it before showing the dialog.
    QImage SourcePicture;
    // EXIF tags written into the compressed bytes (counted in the size shown); empty for none.
    QByteArray SourceExif;
    // The bytes of the last size computation; empty until the first one, kept after closing.
    QByteArray CompressedPicture;
    QString TargetFileName;
    // True while CompressedPicture belongs to the current picture and slider position.
    bool SizeCalculated = false;
    // Called after the dialog has closed on OK.
    std::function<void(QObject* sender)> OnOk;
    // Called after the dialog has closed any other way (Storno, Escape, the window's close button).
    std::function<void(QObject* sender)> OnCancel;
    // F1: the program's help.
    std::function<void()> OnHelp = [] {};

    // Assigns the picture (converted to 24 bits) with the EXIF block to carry, and marks the size as not computed.
    void AssignPicture(const QImage& picture, const QByteArray& exif = {});
    void SetSizeCalculated(bool value);
    // The size computation at the slider's quality. Nothing happens without a picture. A failure
    // raises and changes neither the size text nor CompressedPicture.
    void btnSizeClick();
    // CompressedPicture for the current quality, computed first when it is not yet.
    const QByteArray& EnsureCompressed();

    void tbCompressChange(int position);
    void Button1Click();
    void Button2Click();
    void FormShow();
    void FormDeactivate();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_closingOnOk = false;
};

} // namespace lumivo::formats
