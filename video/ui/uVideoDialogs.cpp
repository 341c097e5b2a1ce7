/*
 * Builds the dialogs that configure the live-picture device. CreateDeviceDialog picks a dialog
 * class by kind. Each dialog reads its widgets from TVideoCapture's device, writes every user
 * change straight to the device, and shows a failure in a hidden red label. It then rereads the
 * device, so the widgets show what the device actually holds. QSignalBlocker guards each reread,
 * so filling the widgets is not sent back to the device as writes.
 */
#include "video/ui/uVideoDialogs.h"

#include "video/core/VideoUtils.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace lumivo::video {

// The index of each name is its dialog kind, and TDialogKind's values point into this array: 3 is
// the capture filter, 4 the crossbar, 5 the tuner and 9 the capture pin.
const std::array<const char*, 14> DialogKindNames{
    "Video Format",   "Video Source",         "Video Display",  "Video Capture Filter", "Video Crossbar",
    "TV Tuner",       "Audio Capture Filter", "Audio Crossbar", "TV Audio",             "Video Capture Pin",
    "Video Preview Pin", "Audio Capture Pin", "Video Compressor", "Audio Compressor"};

namespace {

// The fixed context gives the free functions here a single translation context.
QString Tr(const char* text) { return QCoreApplication::translate("lumivo::video::DeviceDialogs", text); }

// The label starts hidden and is shown only by ShowError when a write fails.
QLabel* ErrorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::darkRed);
    label->setPalette(palette);
    label->hide();
    return label;
}

void ShowError(QLabel* label, bool ok, const QString& error)
{
    label->setVisible(!ok);
    // On success, the label's old error text is also cleared.
    label->setText(ok ? QString() : error);
}

// A close button under the content; the dialog is its own window.
void FinishLayout(QDialog* dialog, QVBoxLayout* layout, int kind)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttons->button(QDialogButtonBox::Close)->setText(Tr("&Zavřít"));
    // Close rejects the dialog, which ends the modal exec of the caller.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The title comes from DialogKindNames, so the kind must lie between 0 and 13.
    dialog->setWindowTitle(QString::fromLatin1(DialogKindNames[std::size_t(kind)]));
}

QString InputText(const TVideoInput& input)
{
    switch (input.PhysicalType) {
    case ptComposite: return Tr("%1 (kompozitní)").arg(input.Name);
    case ptSVideo: return Tr("%1 (S-Video)").arg(input.Name);
    case ptTuner: return Tr("%1 (tuner)").arg(input.Name);
    // Physical types without a suffix show only the input's own name.
    default: return input.Name;
    }
}

} // namespace

QDialog* CreateDeviceDialog(TVideoCapture& capture, int kind, QWidget* parent)
{
    // Returns null for a kind the device does not offer, and also for an offered kind that has no
    // class here. The caller owns the returned dialog.
    if (!capture.DialogOffered(kind))
        return nullptr;
    switch (kind) {
    case dkCaptureFilter: return new TfrmVideoControls(capture, parent);
    case dkCrossbar: return new TfrmVideoCrossbar(capture, parent);
    case dkTuner: return new TfrmVideoTuner(capture, parent);
    case dkCapturePin: return new TfrmVideoCapturePin(capture, parent);
    default: return nullptr;
    }
}

TfrmVideoControls::TfrmVideoControls(TVideoCapture& capture, QWidget* parent)
    : QDialog(parent), m_capture(capture)
{
    auto* layout = new QVBoxLayout(this);
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(area);
    auto* form = new QFormLayout(inner);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    // The standard chooser here too: the hint of the settings dialog sends the user to this dialog for PAL.
    lbStandard = new QLabel(tr("TV norma:"), inner);
    cbStandards = new QComboBox(inner);
    form->addRow(lbStandard, cbStandards);
    connect(cbStandards, &QComboBox::activated, this, &TfrmVideoControls::cbStandardsChange);
    VideoDevice* device = capture.Device();
    // Without a device the loop has no controls, and the dialog shows only the standard chooser
    // and the defaults button.
    for (const TVideoControl& control : device ? device->Controls() : std::vector<TVideoControl>{}) {
        TRow row;
        row.Control = control;
        // The lambdas capture the row's position rather than a pointer into Rows, so they stay
        // valid while later push_backs grow the vector.
        const std::size_t index = Rows.size();
        QWidget* field = nullptr;
        switch (control.Kind) {
        case TVideoControl::ckBoolean:
            row.Check = new QCheckBox(inner);
            connect(row.Check, &QCheckBox::toggled, this, [this, index](bool on) { ControlChange(index, on ? 1 : 0); });
            field = row.Check;
            break;
        case TVideoControl::ckMenu:
            row.Menu = new QComboBox(inner);
            for (const auto& [value, text] : control.MenuItems)
                row.Menu->addItem(text, value);
            connect(row.Menu, &QComboBox::activated, this,
                    [this, index](int item) { ControlChange(index, Rows[index].Menu->itemData(item).toInt()); });
            field = row.Menu;
            break;
        case TVideoControl::ckButton:
            row.Button = new QPushButton(tr("Provést"), inner);
            // A button control is triggered by writing 1.
            connect(row.Button, &QPushButton::clicked, this, [this, index] { ControlChange(index, 1); });
            field = row.Button;
            break;
        case TVideoControl::ckInteger:
        case TVideoControl::ckOther: {
            auto* box = new QWidget(inner);
            auto* line = new QHBoxLayout(box);
            line->setContentsMargins(0, 0, 0, 0);
            row.Slider = new QSlider(Qt::Horizontal, box);
            row.Spin = new QSpinBox(box);
            for (auto* range : {static_cast<QAbstractSlider*>(row.Slider)}) {
                range->setRange(control.Minimum, control.Maximum);
                range->setSingleStep(control.Step);
                // The page step is a tenth of the range, or at least one step; for 0 to 255 with
                // step 1, that is 25.
                range->setPageStep(std::max(control.Step, (control.Maximum - control.Minimum) / 10));
            }
            row.Spin->setRange(control.Minimum, control.Maximum);
            row.Spin->setSingleStep(control.Step);
            row.Slider->setMinimumWidth(200);
            line->addWidget(row.Slider, 1);
            line->addWidget(row.Spin);
            connect(row.Slider, &QSlider::valueChanged, this, [this, index](int value) { ControlChange(index, value); });
            // The slider and the spin box both write to the device. The reread in ControlChange
            // then moves the other widget to the same value.
            connect(row.Spin, &QSpinBox::valueChanged, this, [this, index](int value) { ControlChange(index, value); });
            field = box;
            break;
        }
        }
        row.Field = field;
        field->setEnabled(!control.ReadOnly);
        form->addRow(control.Name + QLatin1Char(':'), field);
        Rows.push_back(row);
    }
    area->setWidget(inner);
    layout->addWidget(area, 1);
    lbError = ErrorLabel(this);
    layout->addWidget(lbError);
    btnDefaults = new QPushButton(tr("Původní hodnoty"), this);
    connect(btnDefaults, &QPushButton::clicked, this, &TfrmVideoControls::btnDefaultsClick);
    auto* line = new QHBoxLayout;
    line->addWidget(btnDefaults);
    line->addStretch(1);
    layout->addLayout(line);
    FinishLayout(this, layout, dkCaptureFilter);
    // Fills the widgets with the current values and flags only after every row exists.
    ReadValues();
}

void TfrmVideoControls::ReadValues()
{
    VideoDevice* device = m_capture.Device();
    {
        const QSignalBlocker blocker(cbStandards);
        cbStandards->clear();
        for (const auto& [name, value] : GetTVStandardList(m_capture))
            cbStandards->addItem(name.trimmed(), value);
        // If the device's standard is not in the list, findData gives -1 and nothing is selected.
        cbStandards->setCurrentIndex(cbStandards->findData(GetTVStandard(m_capture)));
        cbStandards->setVisible(cbStandards->count() > 0);
        // The chooser and its label are hidden when the input reports no standards.
        lbStandard->setVisible(cbStandards->count() > 0);
    }
    for (TRow& row : Rows) {
        // Flags change with other controls (an automatic mode greys out its manual value): ask again.
        if (device && row.Field) {
            const std::optional<TVideoControl> now = device->QueryControl(row.Control.Id);
            // A control the device no longer reports is also treated as read-only.
            row.Control.ReadOnly = !now || now->ReadOnly;
            row.Field->setEnabled(!row.Control.ReadOnly);
        }
        // When the device gives no value, the control's default is shown.
        const int value = device ? device->Control(row.Control.Id).value_or(row.Control.Default) : row.Control.Default;
        // Values from the device must not echo back as writes.
        const QSignalBlocker a(row.Slider), b(row.Spin), c(row.Check), d(row.Menu);
        if (row.Slider)
            row.Slider->setValue(value);
        if (row.Spin)
            row.Spin->setValue(value);
        if (row.Check)
            row.Check->setChecked(value != 0);
        if (row.Menu)
            row.Menu->setCurrentIndex(row.Menu->findData(value));
    }
}

void TfrmVideoControls::ControlChange(std::size_t row, int value)
{
    VideoDevice* device = m_capture.Device();
    // An index past the rows, or a missing device, writes nothing.
    if (row >= Rows.size() || !device)
        return;
    const bool ok = device->SetControl(Rows[row].Control.Id, value);
    ShowError(lbError, ok, device->LastError());
    // The reread runs even after a failure, so the widgets go back to the value the device kept.
    ReadValues();
}

void TfrmVideoControls::cbStandardsChange(int item)
{
    if (item < 0)
        return;
    const bool ok = SetTVStandard(m_capture, cbStandards->itemData(item).toInt());
    // Without a device, the error text is empty.
    ShowError(lbError, ok, m_capture.Device() ? m_capture.Device()->LastError() : QString());
    ReadValues();
}

void TfrmVideoControls::btnDefaultsClick()
{
    VideoDevice* device = m_capture.Device();
    if (!device)
        return;
    bool ok = true;
    // In list order, asking each time: an automatic control put back on greys out its manual partner.
    for (const TRow& row : Rows) {
        const std::optional<TVideoControl> now = device->QueryControl(row.Control.Id);
        if (now && !now->ReadOnly && row.Control.Kind != TVideoControl::ckButton)
            ok = device->SetControl(row.Control.Id, row.Control.Default) && ok;
    }
    ShowError(lbError, ok, device->LastError());
    ReadValues();
}

TfrmVideoCrossbar::TfrmVideoCrossbar(TVideoCapture& capture, QWidget* parent)
    : QDialog(parent), m_capture(capture)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cbInputs = new QComboBox(this);
    VideoDevice* device = capture.Device();
    if (device) {
        for (const TVideoInput& input : device->Inputs())
            cbInputs->addItem(InputText(input), input.Index);
        // Selects the input the device is using, or nothing if it is not in the list.
        cbInputs->setCurrentIndex(cbInputs->findData(device->CurrentInput()));
    }
    connect(cbInputs, &QComboBox::activated, this, &TfrmVideoCrossbar::cbInputsChange);
    form->addRow(tr("Vstup:"), cbInputs);
    layout->addLayout(form);
    lbError = ErrorLabel(this);
    layout->addWidget(lbError);
    layout->addStretch(1);
    FinishLayout(this, layout, dkCrossbar);
}

void TfrmVideoCrossbar::cbInputsChange(int item)
{
    VideoDevice* device = m_capture.Device();
    if (!device || item < 0)
        return;
    const bool ok = device->SetInput(cbInputs->itemData(item).toInt());
    ShowError(lbError, ok, device->LastError());
    // A refused switch puts the combo back on the input the device is still using, without sending
    // another change.
    const QSignalBlocker blocker(cbInputs);
    cbInputs->setCurrentIndex(cbInputs->findData(device->CurrentInput()));
    // The capture is notified even when the switch failed.
    m_capture.NotifyDeviceChanged();
}

TfrmVideoCapturePin::TfrmVideoCapturePin(TVideoCapture& capture, QWidget* parent)
    : QDialog(parent), m_capture(capture)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cbFormats = new QComboBox(this);
    cbSizes = new QComboBox(this);
    cbRates = new QComboBox(this);
    cbStandards = new QComboBox(this);
    form->addRow(tr("Formát obrazu:"), cbFormats);
    form->addRow(tr("Velikost:"), cbSizes);
    form->addRow(tr("Snímková frekvence:"), cbRates);
    lbStandard = new QLabel(tr("TV norma:"), this);
    form->addRow(lbStandard, cbStandards);
    layout->addLayout(form);
    lbError = ErrorLabel(this);
    layout->addWidget(lbError);
    layout->addStretch(1);
    connect(cbFormats, &QComboBox::activated, this, &TfrmVideoCapturePin::cbFormatsChange);
    connect(cbSizes, &QComboBox::activated, this, &TfrmVideoCapturePin::cbSizesChange);
    connect(cbRates, &QComboBox::activated, this, &TfrmVideoCapturePin::cbRatesChange);
    connect(cbStandards, &QComboBox::activated, this, &TfrmVideoCapturePin::cbStandardsChange);
    FinishLayout(this, layout, dkCapturePin);
    ReadDevice();
}

void TfrmVideoCapturePin::ReadDevice()
{
    VideoDevice* device = m_capture.Device();
    const QSignalBlocker a(cbFormats), b(cbSizes), c(cbRates), d(cbStandards);
    cbFormats->clear();
    cbSizes->clear();
    cbRates->clear();
    cbStandards->clear();
    if (!device)
        return;
    m_modes = device->Modes();
    const std::optional<TCaptureFormat> format = device->Format();
    // Formats get one entry per fourcc, labelled with the bit count of the first mode found for
    // that fourcc.
    for (const TVideoMode& mode : m_modes)
        if (cbFormats->findData(mode.Fourcc) < 0)
            cbFormats->addItem(QStringLiteral("%1 (%2 bitů)").arg(FourccText(mode.Fourcc)).arg(mode.BitCount), mode.Fourcc);
    if (format) {
        cbFormats->setCurrentIndex(cbFormats->findData(format->Fourcc));
        for (const TVideoMode& mode : m_modes)
            if (mode.Fourcc == format->Fourcc)
                cbSizes->addItem(QStringLiteral("%1 × %2").arg(mode.Width).arg(mode.Height), QSize(mode.Width, mode.Height));
        // A current size that no listed mode has is appended, so the combo can still show it.
        int current = cbSizes->findData(QSize(format->Width, format->Height));
        if (current < 0) {
            cbSizes->addItem(QStringLiteral("%1 × %2").arg(format->Width).arg(format->Height), QSize(format->Width, format->Height));
            current = cbSizes->count() - 1;
        }
        cbSizes->setCurrentIndex(current);
        // Only the current format and size are used to ask the device for frame intervals.
        const TVideoMode mode{format->Fourcc, format->Width, format->Height, format->BitCount};
        for (const auto& [num, den] : device->FrameIntervals(mode)) {
            if (num <= 0 || den <= 0)
                continue; // an interval with a zero part says nothing: the rate is unknown
            // The interval is num/den seconds per frame, so the rate is den/num; 1/25 gives 25
            // frames per second.
            const double fps = double(den) / double(num);
            // Whole rates show no decimals, for example 25; others show two, for example
            // 30000/1001 shows 29.97.
            cbRates->addItem(QStringLiteral("%1 sn/s").arg(fps, 0, 'f', std::fabs(fps - std::round(fps)) < 1e-6 ? 0 : 2),
                             QPoint(num, den));
            // The interval is turned into units of 10^7 per second and matched within 10 of
            // TimePerFrame; 1/25 gives 400000.
            if (format->TimePerFrame > 0 && std::llabs(std::int64_t(num) * 10000000 / den - format->TimePerFrame) < 10)
                cbRates->setCurrentIndex(cbRates->count() - 1);
        }
    }
    // The placeholder has no interval data and is only shown.
    if (cbRates->count() == 0)
        cbRates->addItem(tr("neznámá"));
    // With one entry or none, there is nothing to choose, so the rate list is disabled.
    cbRates->setEnabled(cbRates->count() > 1);
    const QList<QPair<QString, int>> standards = GetTVStandardList(m_capture);
    for (const auto& [name, value] : standards)
        cbStandards->addItem(name.trimmed(), value);
    cbStandards->setCurrentIndex(cbStandards->findData(GetTVStandard(m_capture)));
    cbStandards->setVisible(!standards.isEmpty());
    lbStandard->setVisible(!standards.isEmpty());
}

void TfrmVideoCapturePin::ApplyMode(std::uint32_t fourcc, int width, int height)
{
    VideoDevice* device = m_capture.Device();
    if (!device)
        return;
    const bool ok = device->SetFormat(fourcc, width, height);
    ShowError(lbError, ok, device->LastError());
    // The capture is notified and the lists are rebuilt even when the write failed, and m_modes is
    // refreshed with them.
    m_capture.NotifyDeviceChanged();
    ReadDevice();
}

void TfrmVideoCapturePin::cbFormatsChange(int item)
{
    if (item < 0)
        return;
    const std::uint32_t fourcc = cbFormats->itemData(item).toUInt();
    // Keep the size when the new format has it, else take the format's first.
    const QSize size = cbSizes->currentData().toSize();
    const TVideoMode* first = nullptr;
    for (const TVideoMode& mode : m_modes) {
        if (mode.Fourcc != fourcc)
            continue;
        if (!first)
            first = &mode;
        if (QSize(mode.Width, mode.Height) == size)
            first = &mode;
    }
    if (first)
        ApplyMode(fourcc, first->Width, first->Height);
}

void TfrmVideoCapturePin::cbSizesChange(int item)
{
    if (item < 0)
        return;
    const QSize size = cbSizes->itemData(item).toSize();
    // A size change keeps the format that is currently selected.
    ApplyMode(cbFormats->currentData().toUInt(), size.width(), size.height());
}

void TfrmVideoCapturePin::cbRatesChange(int item)
{
    VideoDevice* device = m_capture.Device();
    if (!device || item < 0)
        return;
    // The interval comes back out of the (num, den) pair that ReadDevice stored.
    const QPoint interval = cbRates->itemData(item).toPoint();
    const bool ok = device->SetFrameInterval(interval.x(), interval.y());
    ShowError(lbError, ok, device->LastError());
    ReadDevice();
}

void TfrmVideoCapturePin::cbStandardsChange(int item)
{
    if (item < 0)
        return;
    const bool ok = SetTVStandard(m_capture, cbStandards->itemData(item).toInt());
    ShowError(lbError, ok, m_capture.Device() ? m_capture.Device()->LastError() : QString());
    ReadDevice();
}

TfrmVideoTuner::TfrmVideoTuner(TVideoCapture& capture, QWidget* parent)
    : QDialog(parent), m_capture(capture)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    seFrequency = new QDoubleSpinBox(this);
    seFrequency->setDecimals(4);
    seFrequency->setSuffix(QStringLiteral(" MHz"));
    VideoDevice* device = capture.Device();
    const std::optional<TTuner> tuner = device ? device->Tuner() : std::nullopt;
    m_lowUnits = tuner && tuner->LowUnits;
    const double unit = m_lowUnits ? 16000.0 : 16.0; // 62.5 Hz or 62.5 kHz steps
    if (tuner) {
        // The range is converted from device units into MHz; RangeLow 704 with the high unit (16)
        // gives 44 MHz.
        seFrequency->setRange(tuner->RangeLow / unit, tuner->RangeHigh / unit);
        // In both unit modes the step works out to 0.0625 MHz: 1000/16000 or 1/16.
        seFrequency->setSingleStep(1.0 / unit * (m_lowUnits ? 1000 : 1));
        // When the current frequency cannot be read, the low end of the range is shown.
        seFrequency->setValue(device->Frequency().value_or(tuner->RangeLow) / unit);
        form->addRow(tr("Tuner:"), new QLabel(tuner->Name, this));
    }
    form->addRow(tr("Frekvence:"), seFrequency);
    layout->addLayout(form);
    lbError = ErrorLabel(this);
    layout->addWidget(lbError);
    layout->addStretch(1);
    // The signal is connected after setValue, so the start value is not written back to the
    // device.
    connect(seFrequency, &QDoubleSpinBox::valueChanged, this, &TfrmVideoTuner::seFrequencyChange);
    FinishLayout(this, layout, dkTuner);
}

void TfrmVideoTuner::seFrequencyChange(double megahertz)
{
    VideoDevice* device = m_capture.Device();
    if (!device)
        return;
    const double unit = m_lowUnits ? 16000.0 : 16.0;
    // MHz are turned back into device units and rounded; 100.0625 MHz with unit 16 gives 1601.
    const bool ok = device->SetFrequency(std::uint32_t(std::lround(megahertz * unit)));
    ShowError(lbError, ok, device->LastError());
}

} // namespace lumivo::video
