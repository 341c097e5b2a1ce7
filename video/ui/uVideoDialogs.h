#pragma once

#include "video/core/VideoCapture.h"

#include <QDialog>
#include <QString>
#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace lumivo::video {

// The configuration dialog kinds in list order, by the names the advanced settings list shows.
extern const std::array<const char*, 14> DialogKindNames;
enum TDialogKind : int { dkCaptureFilter = 3, dkCrossbar = 4, dkTuner = 5, dkCapturePin = 9 };

// The dialog of a kind the current device offers, built from the device (null for a kind it does not
// offer). Every change goes to the device at once and shows in the live picture.
QDialog* CreateDeviceDialog(TVideoCapture& capture, int kind, QWidget* parent = nullptr);

// "Video Capture Filter": the TV standard (where the input has standards) and every control the device
// reports; a control the device marks inactive (its automatic partner is on) is greyed out, and the marks
// are read again after every change.
class TfrmVideoControls : public QDialog {
    Q_OBJECT
public:
    TfrmVideoControls(TVideoCapture& capture, QWidget* parent = nullptr);
    struct TRow {
        TVideoControl Control;
        QSlider* Slider = nullptr;
        QSpinBox* Spin = nullptr;
        QCheckBox* Check = nullptr;
        QComboBox* Menu = nullptr;
        QPushButton* Button = nullptr;
        QWidget* Field = nullptr; // what is greyed out while the control is inactive
    };
    std::vector<TRow> Rows;
    QLabel* lbStandard = nullptr;
    QComboBox* cbStandards = nullptr;
    QPushButton* btnDefaults = nullptr;
    QLabel* lbError = nullptr;
    // Puts a value on the device and shows what it holds afterwards.
    void ControlChange(std::size_t row, int value);
    void cbStandardsChange(int item);
    void btnDefaultsClick();
    void ReadValues();

private:
    TVideoCapture& m_capture;
};

// "Video Crossbar": the input chooser.
class TfrmVideoCrossbar : public QDialog {
    Q_OBJECT
public:
    TfrmVideoCrossbar(TVideoCapture& capture, QWidget* parent = nullptr);
    QComboBox* cbInputs = nullptr;
    QLabel* lbError = nullptr;
    void cbInputsChange(int item);

private:
    TVideoCapture& m_capture;
};

// "Video Capture Pin": pixel format, size, frame rate and TV standard.
class TfrmVideoCapturePin : public QDialog {
    Q_OBJECT
public:
    TfrmVideoCapturePin(TVideoCapture& capture, QWidget* parent = nullptr);
    QComboBox* cbFormats = nullptr;
    QComboBox* cbSizes = nullptr;
    QComboBox* cbRates = nullptr;
    QComboBox* cbStandards = nullptr;
    QLabel* lbStandard = nullptr;
    QLabel* lbError = nullptr;
    void cbFormatsChange(int item);
    void cbSizesChange(int item);
    void cbRatesChange(int item);
    void cbStandardsChange(int item);
    // Fills the lists from the device as it is now.
    void ReadDevice();

private:
    void ApplyMode(std::uint32_t fourcc, int width, int height);
    TVideoCapture& m_capture;
    std::vector<TVideoMode> m_modes;
};

// "TV Tuner": the frequency.
class TfrmVideoTuner : public QDialog {
    Q_OBJECT
public:
    TfrmVideoTuner(TVideoCapture& capture, QWidget* parent = nullptr);
    QDoubleSpinBox* seFrequency = nullptr; // MHz
    QLabel* lbError = nullptr;
    void seFrequencyChange(double megahertz);

private:
    TVideoCapture& m_capture;
    bool m_lowUnits = false;
};

} // namespace lumivo::video
