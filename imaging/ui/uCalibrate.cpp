/*
 * Works out a picture's pixel size in one of two ways: from a measured line and its known length
 * in µm or mm, or from a size typed in µm. That size is stored under an objective name.
 * SetMeasuredLine prepares the dialog before it is shown: it clears the previous result, enables
 * the line choice only when a line exists, and picks the matching radio button. On OK, the
 * computed size and the picture width go to StoreObjective. Any lumivo::Error raised on the way is
 * shown as a warning, and Result() is set and the dialog accepted only when the store succeeds.
 */
#include "imaging/ui/uCalibrate.h"

#include "platform/core/Error.h"
#include "platform/core/ProgramMessage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace lumivo::imaging {

TfrmCalibrate::TfrmCalibrate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCalibrate"));
    setWindowTitle(tr("Kalibrace"));

    rbLine = new QRadioButton(tr("Změřená čára má známou délku"), this);
    lblLine = new QLabel(this);
    lblLine->setWordWrap(true);
    edLength = new QDoubleSpinBox(this);
    edLength->setDecimals(3);
    edLength->setRange(0, 1e6);
    edLength->setValue(100);
    cbUnit = new QComboBox(this);
    cbUnit->addItems({tr("µm"), tr("mm")});
    rbTyped = new QRadioButton(tr("Velikost obrazového bodu je známá"), this);
    edPixelSize = new QDoubleSpinBox(this);
    edPixelSize->setDecimals(5);
    edPixelSize->setRange(0, 1e6);
    edPixelSize->setSuffix(QStringLiteral(" µm"));
    edPixelSize->setValue(1);
    cbObjective = new QComboBox(this);
    cbObjective->setEditable(true);
    cbObjective->setInsertPolicy(QComboBox::NoInsert);
    // Only calibrated objectives are offered. The box is editable with NoInsert, so a new name can
    // be typed without it being added to the list.
    for (const TObjective& objective : ReadObjectives()) {
        if (objective.Calibrated())
            cbObjective->addItem(objective.Name);
    }
    const TObjective current = ReadCurrentObjective();
    // A current objective that is not calibrated leaves the name empty.
    cbObjective->setCurrentText(current.Calibrated() ? current.Name : QString());

    auto* lineBox = new QGroupBox(this);
    auto* lineForm = new QFormLayout(lineBox);
    lineForm->addRow(rbLine);
    lineForm->addRow(lblLine);
    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(edLength, 1);
    lengthRow->addWidget(cbUnit);
    lineForm->addRow(tr("Známá délka:"), lengthRow);
    lineForm->addRow(rbTyped);
    lineForm->addRow(tr("Velikost bodu:"), edPixelSize);

    auto* buttons = new QDialogButtonBox(this);
    btnOk = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(tr("Storno"), QDialogButtonBox::RejectRole);
    btnOk->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(tr("Objektiv:"), cbObjective);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lineBox);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(rbLine, &QRadioButton::toggled, this, [this] { UpdateControls(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog starts with no line, so only the typed size is available until the main window
    // supplies one.
    SetMeasuredLine(std::nullopt, 0);
}

void TfrmCalibrate::SetMeasuredLine(std::optional<QLineF> line, int pictureWidth)
{
    m_line = line;
    m_pictureWidth = pictureWidth;
    // Cleared on every call, so a result from an earlier calibration is not read back after a
    // cancel.
    m_result = {};
    rbLine->setEnabled(line.has_value());
    if (line) {
        lblLine->setText(tr("Délka čáry: %1 obr. bodů").arg(QLocale().toString(line->length(), 'f', 1)));
        rbLine->setChecked(true);
    } else {
        lblLine->setText(tr("Nakreslete nejprve nástrojem Měřit čáru podél známé délky (například po stupnici "
                            "objektivového mikrometru), nebo zadejte velikost obrazového bodu."));
        rbTyped->setChecked(true);
    }
    // Called directly because setChecked on a button that is already checked emits no toggled
    // signal.
    UpdateControls();
}

void TfrmCalibrate::UpdateControls()
{
    const bool fromLine = rbLine->isChecked();
    edLength->setEnabled(fromLine);
    cbUnit->setEnabled(fromLine);
    edPixelSize->setEnabled(!fromLine);
}

void TfrmCalibrate::btnOkClick()
{
    try {
        TPixelSize pixelSize;
        // The line mode is used only when a line is actually present. In every other case the
        // typed size is taken.
        if (rbLine->isChecked() && m_line) {
            // Unit index 1 means millimetres; anything else, including no selection, means
            // micrometres.
            const TLengthUnit unit = cbUnit->currentIndex() == 1 ? TLengthUnit::Millimetre : TLengthUnit::Micrometre;
            pixelSize = PixelSizeFromLine(m_line->p1(), m_line->p2(), edLength->value(), unit);
        } else {
            pixelSize = PixelSizeTyped(edPixelSize->value());
        }
        const QString name = cbObjective->currentText().trimmed();
        // The objective keeps only the X pixel size, together with the width of the picture it was
        // measured on.
        if (!StoreObjective(TObjective{name, pixelSize.X, m_pictureWidth}))
            throw lumivo::Error(tr("Objektiv nelze uložit: soubor nastavení programu nelze zapsat."));
        // The result is set only after the store has succeeded, so a failed OK leaves Result()
        // empty.
        m_result = pixelSize;
        accept();
    } catch (const lumivo::Error& e) {
        ShowProgramMessage(e.text(), mkWarning);
    }
}

} // namespace lumivo::imaging
