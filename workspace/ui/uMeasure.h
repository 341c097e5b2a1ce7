#pragma once

#include "imaging/core/Measure.h"

#include <QWidget>

#include <vector>

class QPushButton;
class QTableWidget;

namespace lumivo::workspace {

// "Měření": the measurements made on the picture in the editor, one row each, and "Kopírovat", which puts them
// on the clipboard as tab-separated text for a spreadsheet. A tool window over the main window.
class TfrmMeasure : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMeasure(QWidget* parent = nullptr);

    // Shows the measurements in the unit the pixel size gives.
    void ShowMeasurements(const std::vector<imaging::TMeasurement>& measurements, imaging::TPixelSize pixelSize);

    QTableWidget* lvMeasure = nullptr;
    QPushButton* btnCopy = nullptr;

    void btnCopyClick();

private:
    QString m_text; // the list as the clipboard takes it
};

} // namespace lumivo::workspace
