/*
 * Edits a new picture size, with width and height each held by a TUpDown bound to an edit field
 * and checked against 1..10000 on OK. When proportions are kept, a change to one spin button
 * computes the other from AspectRatio. KeepAspect is cleared during that nested change so the
 * second button does not recompute the first. Typed text reaches the spin buttons through
 * FieldChange, and leaving a field (eventFilter) checks that its text is an integer. OK repeats
 * both checks before it closes the dialog and calls OnOk. m_reported keeps one bad entry from
 * being reported twice.
 */
#include "imaging/ui/uResize.h"

#include "imaging/ui/TUpDown.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/Rounding.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace lumivo::imaging {

namespace {

// The accepted new size on each axis. The spin buttons have this range, but typed values are not
// held to it, so OK checks it again.
constexpr int kMinSize = 1;
constexpr int kMaxSize = 10000;

// The 16-bit position nearest to a real value, halves to even.
int RoundPosition(double value) { return RoundInt(std::clamp(value, -32768.0, 32767.0)); }

} // namespace

TfrmResize::TfrmResize(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmResize"));
    setWindowTitle(tr("Velikost obrázku"));
    setModal(false);

    GroupBox1 = new QGroupBox(tr("Původní velikost"), this);
    Label3 = new QLabel(tr("Šířka:"), GroupBox1);
    Label4 = new QLabel(tr("Výška:"), GroupBox1);
    Label7 = new QLabel(GroupBox1);
    Label8 = new QLabel(GroupBox1);
    Label9 = new QLabel(tr("obr. bodů"), GroupBox1);
    Label10 = new QLabel(tr("obr. bodů"), GroupBox1);
    for (QLabel* label : {Label7, Label8})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* original = new QGridLayout(GroupBox1);
    original->addWidget(Label3, 0, 0);
    original->addWidget(Label7, 0, 1);
    original->addWidget(Label9, 0, 2);
    original->addWidget(Label4, 1, 0);
    original->addWidget(Label8, 1, 1);
    original->addWidget(Label10, 1, 2);

    GroupBox2 = new QGroupBox(tr("Nová velikost"), this);
    Label5 = new QLabel(tr("Šířka:"), GroupBox2);
    Label6 = new QLabel(tr("Výška:"), GroupBox2);
    Label11 = new QLabel(tr("obr. bodů"), GroupBox2);
    Label12 = new QLabel(tr("obr. bodů"), GroupBox2);
    eWidth = new QLineEdit(GroupBox2);
    eHeight = new QLineEdit(GroupBox2);
    // Both start at 1. SetPictureSize sets the real sizes before the dialog is shown.
    UpDown3 = new TUpDown(eWidth, kMinSize, kMaxSize, 1, GroupBox2);
    UpDown4 = new TUpDown(eHeight, kMinSize, kMaxSize, 1, GroupBox2);
    cbAspectRatio = new QCheckBox(tr("zachovat proporce"), GroupBox2);
    cbAspectRatio->setChecked(true);
    auto* sizes = new QGridLayout(GroupBox2);
    sizes->addWidget(Label5, 0, 0);
    sizes->addWidget(eWidth, 0, 1);
    sizes->addWidget(UpDown3, 0, 2);
    sizes->addWidget(Label11, 0, 3);
    sizes->addWidget(Label6, 1, 0);
    sizes->addWidget(eHeight, 1, 1);
    sizes->addWidget(UpDown4, 1, 2);
    sizes->addWidget(Label12, 1, 3);
    sizes->addWidget(cbAspectRatio, 2, 0, 1, 4);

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
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);

    // clicked fires only on user clicks, unlike toggled, so setChecked from code does not change
    // KeepAspect.
    connect(cbAspectRatio, &QCheckBox::clicked, this, [this] { cbAspectRatioClick(); });
    UpDown3->OnChanging = [this](int value) { UpDown3Changing(value); };
    UpDown4->OnChanging = [this](int value) { UpDown4Changing(value); };
    // textEdited fires only for user typing, not when a spin button writes its position into the
    // field, so showing a value does not feed back into it.
    connect(eWidth, &QLineEdit::textEdited, this, [this] { eWidthChange(); });
    connect(eHeight, &QLineEdit::textEdited, this, [this] { eHeightChange(); });
    eWidth->installEventFilter(this);
    eHeight->installEventFilter(this);
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    // Puts KeepAspect in line with the checkbox, which starts checked.
    FormCreate();
}

void TfrmResize::SetPictureSize(int width, int height)
{
    Label7->setText(QString::number(width));
    Label8->setText(QString::number(height));
    // Example: a 1600 x 1200 picture gives AspectRatio 1.3333.
    AspectRatio = static_cast<double>(width) / static_cast<double>(height);
    // KeepAspect is off while both sizes are set, so each takes the given value rather than one
    // recomputed from the other. The previous state is restored afterwards.
    bool keep = KeepAspect;
    KeepAspect = false;
    UpDown3->SetPosition(width);
    UpDown4->SetPosition(height);
    KeepAspect = keep;
}

void TfrmResize::FormCreate() { KeepAspect = true; }

void TfrmResize::cbAspectRatioClick() { KeepAspect = cbAspectRatio->isChecked(); }

// OnChanging runs before the width is stored. Setting the height calls UpDown4Changing, which
// returns at once because KeepAspect is false. Example: 1600 x 1200, new width 800 gives 800 /
// 1.3333 = 600.
void TfrmResize::UpDown3Changing(int newWidth)
{
    if (!KeepAspect)
        return;
    KeepAspect = false;
    UpDown4->SetPosition(RoundPosition(newWidth * (1.0 / AspectRatio)));
    KeepAspect = true;
}

void TfrmResize::UpDown4Changing(int newHeight)
{
    if (!KeepAspect)
        return;
    KeepAspect = false;
    UpDown3->SetPosition(RoundPosition(newHeight * AspectRatio));
    KeepAspect = true;
}

// Empty text sets the position to 0 without rewriting the field, so the user can keep typing. Text
// that is not an integer leaves the position unchanged.
void TfrmResize::FieldChange(QLineEdit* field, TUpDown* upDown)
{
    const QString text = field->text();
    if (text.isEmpty()) {
        upDown->SetPosition(0, true);
        return;
    }
    bool ok = false;
    int value = text.toInt(&ok);
    if (ok)
        upDown->SetPosition(value, true);
}

// Empty text counts as valid here. On a bad entry the field is remembered, the error is shown and
// the focus goes back to the field. On a good one the position is synced from the text.
bool TfrmResize::FieldExit(QLineEdit* field, TUpDown* upDown)
{
    const QString text = field->text();
    bool ok = text.isEmpty();
    if (!ok)
        text.toInt(&ok);
    if (!ok) {
        m_reported = field;
        ShowProgramMessage(tr("Zadejte celé číslo"), mkError);
        field->setFocus();
        return false;
    }
    FieldChange(field, upDown);
    return true;
}

// Typing clears the remembered report, so leaving the field again is checked and reported afresh.
void TfrmResize::eWidthChange()
{
    m_reported = nullptr;
    FieldChange(eWidth, UpDown3);
}

void TfrmResize::eHeightChange()
{
    m_reported = nullptr;
    FieldChange(eHeight, UpDown4);
}
bool TfrmResize::eWidthExit() { return FieldExit(eWidth, UpDown3); }
bool TfrmResize::eHeightExit() { return FieldExit(eHeight, UpDown4); }

void TfrmResize::btnOkClick()
{
    // An emptied or out-of-range size would reach the resampler as a picture it cannot make: refuse it here,
    // with the dialog still open and the field to correct focused.
    for (auto [field, upDown] : {std::pair{eWidth, UpDown3}, std::pair{eHeight, UpDown4}}) {
        bool integer = field->text().isEmpty();
        if (!integer)
            field->text().toInt(&integer);
        if (integer)
            continue;
        // Pressing OK moved the focus out of the field, which has just said so: say it only once.
        if (m_reported == field)
            field->setFocus();
        else
            FieldExit(field, upDown);
        return;
    }
    // A field emptied to 0, or a typed value such as 20000, passes the integer check but is caught
    // here.
    for (auto [field, upDown] : {std::pair{eWidth, UpDown3}, std::pair{eHeight, UpDown4}}) {
        int value = upDown->Position();
        if (value < kMinSize || value > kMaxSize) {
            ShowProgramMessage(tr("Zadejte šířku i výšku od 1 do 10000 obr. bodů."), mkError);
            field->setFocus();
            return;
        }
    }
    // The dialog is closed before OnOk runs.
    close();
    if (OnOk)
        OnOk(this);
}

void TfrmResize::btnCancelClick() { close(); }

void TfrmResize::FormKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && OnHelp)
        OnHelp();
}

void TfrmResize::FormDeactivate()
{
    if (isVisible())
        raise();
}

bool TfrmResize::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving a field for another control of the dialog checks its text. Focus lost to another window, to a
    // menu or to the dialog closing is not leaving the field; the message box itself takes the focus, so a
    // check already running is not started again.
    if (event->type() == QEvent::FocusOut && (watched == eWidth || watched == eHeight)) {
        // A function static, so the re-entry guard is shared by both fields and by every instance
        // of the dialog.
        static bool checking = false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (!checking && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && isVisible()) {
            checking = true;
            if (watched == eWidth)
                eWidthExit();
            else
                eHeightExit();
            checking = false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmResize::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event);
    // Escape goes to btnCancelClick, which only closes, instead of QDialog's own handling.
    // FormKeyDown has already seen the key.
    if (event->key() == Qt::Key_Escape) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmResize::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Same rule as the adjustment dialog: losing activation while visible raises the dialog again.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

} // namespace lumivo::imaging
