/*
 * Runs the adjustment dialog, whose five rows each pair a slider with a TUpDown spin button and a
 * read-only field, and redraws the adjusted preview whenever a slider moves. A slider change calls
 * its spin button's SetPosition, and the spin button's OnChanging sets the slider, so the two stay
 * equal whichever one the user moves. The values read back are the spin-button positions.
 * SetSample fills both previews, and each later UpdatePreview rebuilds DestPicture from
 * OrigPicture.
 */
#include "imaging/ui/uAdjust.h"

#include "imaging/core/imageProcess.h"
#include "imaging/ui/TUpDown.h"
#include "platform/core/ProgramMessage.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lumivo::imaging {

namespace {

// Every slider and spin button spans -kRange..kRange, so each value has 511 positions with 0 in
// the middle.
constexpr int kRange = 255;
// A tick every 15 steps: the 510 units from -255 to 255 give 34 intervals.
constexpr int kTick = 15;

// The label is 4 pixels larger than the sample in each direction, which leaves room for the
// 2-pixel sunken frame on both sides.
QLabel* PreviewLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(kSampleWidth + 4, kSampleHeight + 4);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(2);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// autoFillBackground is needed for the label to paint the Window colour set in its palette.
QLabel* ColourSquare(const QColor& colour, QWidget* parent)
{
    auto* square = new QLabel(parent);
    square->setFixedSize(12, 12);
    square->setAutoFillBackground(true);
    QPalette palette = square->palette();
    palette.setColor(QPalette::Window, colour);
    square->setPalette(palette);
    square->setFrameStyle(QFrame::Box | QFrame::Plain);
    return square;
}

} // namespace

TfrmAdjust::TfrmAdjust(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAdjust"));
    setWindowTitle(tr("Upravit"));
    setModal(false);

    PageControl1 = new QTabWidget(this);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    PageControl1->addTab(TabSheet1, tr("Jas/Kontrast"));
    PageControl1->addTab(TabSheet2, tr("Červená/Zelená/Modrá"));

    // One row per value: [colour square] label, slider, read-only value field, spin arrows.
    auto addRow = [](QWidget* page, QGridLayout* grid, int row, const QString& text, const QColor* colour,
                     QSlider*& slider, QLineEdit*& field, TUpDown*& upDown) {
        if (colour)
            grid->addWidget(ColourSquare(*colour, page), row, 0);
        grid->addWidget(new QLabel(text, page), row, 1);
        slider = new QSlider(Qt::Horizontal, page);
        slider->setRange(-kRange, kRange);
        slider->setTickInterval(kTick);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setValue(0);
        slider->setMinimumWidth(255);
        grid->addWidget(slider, row, 2);
        field = new QLineEdit(page);
        field->setReadOnly(true);
        field->setFixedWidth(48);
        field->setAlignment(Qt::AlignRight);
        grid->addWidget(field, row, 3);
        // The field is read-only, so a row's value changes only through its slider or its arrows,
        // both held to -255..255.
        upDown = new TUpDown(field, -kRange, kRange, 0, page);
        grid->addWidget(upDown, row, 4);
    };
    auto* grid1 = new QGridLayout(TabSheet1);
    addRow(TabSheet1, grid1, 0, tr("Jas"), nullptr, tbBrightness, eBrightness, udBrightness);
    addRow(TabSheet1, grid1, 1, tr("Kontrast"), nullptr, tbContrast, eContrast, udContrast);
    grid1->setRowStretch(2, 1);
    auto* grid2 = new QGridLayout(TabSheet2);
    const QColor red(Qt::red), lime(0, 255, 0), blue(Qt::blue);
    // The red, green and blue rows use the members named hue, saturation and luminance.
    addRow(TabSheet2, grid2, 0, tr("Červená"), &red, tbHue, eHue, udHue);
    addRow(TabSheet2, grid2, 1, tr("Zelená"), &lime, tbSaturation, eSaturation, udSaturation);
    addRow(TabSheet2, grid2, 2, tr("Modrá"), &blue, tbLuminance, eLuminance, udLuminance);

    imOrig = PreviewLabel(this);
    imDest = PreviewLabel(this);
    auto* previews = new QHBoxLayout;
    previews->addWidget(imOrig);
    previews->addWidget(imDest);

    btnOk = new QPushButton(tr("&Ok"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(tr("&Storno"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    // The dialog keeps the size its content asks for (nothing in it grows), so a window manager offers no
    // maximise button for it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(PageControl1);
    layout->addLayout(previews);
    layout->addLayout(buttons);

    // Each slider's valueChanged updates its spin button and then the preview.
    connect(tbBrightness, &QSlider::valueChanged, this, [this] { tbBrightnessChange(); });
    connect(tbContrast, &QSlider::valueChanged, this, [this] { tbContrastChange(); });
    connect(tbHue, &QSlider::valueChanged, this, [this] { tbHueChange(); });
    connect(tbSaturation, &QSlider::valueChanged, this, [this] { tbSaturationChange(); });
    connect(tbLuminance, &QSlider::valueChanged, this, [this] { tbLuminanceChange(); });
    // Each spin button's OnChanging sets its slider, which sends valueChanged only if the value
    // differs.
    udBrightness->OnChanging = [this](int v) { udBrightnessChangingEx(v); };
    udContrast->OnChanging = [this](int v) { udContrastChangingEx(v); };
    udHue->OnChanging = [this](int v) { udHueChangingEx(v); };
    udSaturation->OnChanging = [this](int v) { udSaturationChangingEx(v); };
    udLuminance->OnChanging = [this](int v) { udLuminanceChangingEx(v); };
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Every getter reads a spin button's position, not the slider. Red, Green and Blue come from
// udHue, udSaturation and udLuminance.
int TfrmAdjust::Brightness() const { return udBrightness->Position(); }
int TfrmAdjust::Contrast() const { return udContrast->Position(); }
int TfrmAdjust::Red() const { return udHue->Position(); }
int TfrmAdjust::Green() const { return udSaturation->Position(); }
int TfrmAdjust::Blue() const { return udLuminance->Position(); }

// The destination preview starts as an unadjusted copy of the converted sample and changes only
// when UpdatePreview runs.
void TfrmAdjust::SetSample(const QImage& sample)
{
    OrigPicture = sample;
    MakeBgr888(OrigPicture);
    DestPicture = OrigPicture.copy();
    imOrig->setPixmap(QPixmap::fromImage(OrigPicture));
    imDest->setPixmap(QPixmap::fromImage(DestPicture));
}

// SetPosition(0) on a row that is not at 0 updates its slider through OnChanging, and that slider
// change redraws the preview.
void TfrmAdjust::FormShow()
{
    for (TUpDown* upDown : {udBrightness, udContrast, udHue, udSaturation, udLuminance})
        upDown->SetPosition(0);
    // The previews may have been replaced while every value already stood at 0.
    UpdatePreview();
}

// With no sample set this does nothing. Otherwise the channel offsets and brightness go from
// OrigPicture into DestPicture, and contrast is then applied to DestPicture in place, so contrast
// acts on the already shifted colours.
void TfrmAdjust::UpdatePreview()
{
    if (OrigPicture.isNull())
        return;
    // The sample may have changed size since DestPicture was last allocated, so a new image of the
    // right size is made first.
    if (DestPicture.size() != OrigPicture.size())
        DestPicture = QImage(OrigPicture.size(), QImage::Format_BGR888);
    ShiftChannels(DestPicture, OrigPicture, Blue(), Green(), Red(), Brightness());
    ApplyContrast(DestPicture, DestPicture, Contrast(), true, true, true);
    imDest->setPixmap(QPixmap::fromImage(DestPicture));
}

// The spin button is updated before the preview, so Brightness() already returns the slider's new
// value when UpdatePreview reads it.
void TfrmAdjust::tbBrightnessChange()
{
    udBrightness->SetPosition(tbBrightness->value());
    UpdatePreview();
}

void TfrmAdjust::tbContrastChange()
{
    udContrast->SetPosition(tbContrast->value());
    UpdatePreview();
}

void TfrmAdjust::tbHueChange()
{
    udHue->SetPosition(tbHue->value());
    UpdatePreview();
}

void TfrmAdjust::tbSaturationChange()
{
    udSaturation->SetPosition(tbSaturation->value());
    UpdatePreview();
}

void TfrmAdjust::tbLuminanceChange()
{
    udLuminance->SetPosition(tbLuminance->value());
    UpdatePreview();
}

// A slider that already has the value reports no change, which ends the mirroring.
void TfrmAdjust::udBrightnessChangingEx(int newValue) { tbBrightness->setValue(newValue); }
void TfrmAdjust::udContrastChangingEx(int newValue) { tbContrast->setValue(newValue); }
void TfrmAdjust::udHueChangingEx(int newValue) { tbHue->setValue(newValue); }
void TfrmAdjust::udSaturationChangingEx(int newValue) { tbSaturation->setValue(newValue); }
void TfrmAdjust::udLuminanceChangingEx(int newValue) { tbLuminance->setValue(newValue); }

// OnOk runs while the dialog is still open, so the handler can read the positions before close().
void TfrmAdjust::btnOkClick()
{
    if (OnOk)
        OnOk(this);
    close();
}

void TfrmAdjust::btnCancelClick() { close(); }

// Only F1 is handled here, and only when a help handler is set; keyPressEvent passes every key on
// afterwards.
void TfrmAdjust::FormKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && OnHelp)
        OnHelp();
}

// When the dialog loses activation while shown, it is raised again, so the modeless dialog stays
// visible above its siblings.
void TfrmAdjust::FormDeactivate()
{
    if (isVisible())
        raise();
}

// The base handler runs first. Only a show requested by the program resets the values.
void TfrmAdjust::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) // not when the window system merely restores it
        FormShow();
}

// FormKeyDown sees every key before the standard dialog handling (Enter, Escape).
void TfrmAdjust::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event);
    QDialog::keyPressEvent(event);
}

// Activation moving away from this window counts as deactivation, and the handler then raises it
// again.
void TfrmAdjust::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

} // namespace lumivo::imaging
