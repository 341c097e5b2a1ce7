#pragma once

#include "imaging/core/Calibration.h"

#include <QDialog>
#include <QLineF>

#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace lumivo::imaging {

// "Kalibrace": the pixel size of the picture shown, from a line measured along a known length (a stage
// micrometer) or typed in as it is, stored under an objective's name for the pictures to come. Refusals come as
// warnings through the program's message presenter and leave the dialog open.
class TfrmCalibrate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCalibrate(QWidget* parent = nullptr);

    // What the main window gives before showing: the measured line in picture pixels (none: the user is asked to
    // draw one, and only a typed pixel size can be used) and the picture's width, the width the objective's
    // pixel size refers to.
    void SetMeasuredLine(std::optional<QLineF> line, int pictureWidth);

    // After OK: the pixel size the picture is to carry.
    TPixelSize Result() const { return m_result; }

    QRadioButton* rbLine = nullptr;
    QLabel* lblLine = nullptr;
    QDoubleSpinBox* edLength = nullptr;
    QComboBox* cbUnit = nullptr;
    QRadioButton* rbTyped = nullptr;
    QDoubleSpinBox* edPixelSize = nullptr;
    QComboBox* cbObjective = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // Computes the pixel size, stores the objective and closes the dialog; a refusal is shown and the dialog
    // stays open.
    void btnOkClick();

private:
    void UpdateControls();

    std::optional<QLineF> m_line;
    int m_pictureWidth = 0;
    TPixelSize m_result;
};

} // namespace lumivo::imaging
