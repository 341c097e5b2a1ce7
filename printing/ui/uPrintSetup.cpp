/*
 * The modeless print setup dialog: the constructor builds the widgets and wires their signals, and
 * each show that is not spontaneous fills them from the options and the scale bar settings. While
 * it is open, typed text keeps each field's spin buttons in step, and with proportions on, the
 * width and height fields follow each other through the picture's size (PictureWidth and
 * PictureHeight must be set before showing). Ok and Print store the fields through ApplySettings.
 * Preview builds a job from the fields as shown and prints it on a printer of its own.
 */
#include "printing/ui/uPrintSetup.h"

#include "config/core/uOptions.h"
#include "imaging/ui/TUpDown.h"
#include "platform/core/Error.h"
#include "platform/core/ProgramMessage.h"
#include "platform/core/Rounding.h"
#include "printing/ui/Printer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace lumivo::printing {

namespace {

// Upper limit of the margin spin buttons, in the millimetres their labels show; kSizeMax limits
// the custom size spin buttons in the same way.
constexpr int kMarginMax = 100;
constexpr int kSizeMax = 1000;

// The bracket that joins the two size fields to the proportions box: a raised bevel line on the right of them.
class TBracket : public QWidget {
public:
    explicit TBracket(QWidget* parent) : QWidget(parent) { setFixedWidth(12); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The lines run at a quarter and at three quarters of the height, joined by an upright at
        // x; with the fixed width of 12 and a height of 40 that gives top 10, bottom 30, x 9.
        const int top = height() / 4;
        const int bottom = height() - height() / 4;
        const int x = width() - 3;
        // Two passes: the dark line, then the light one shifted one pixel right and down, so the
        // pair reads as a raised edge.
        for (auto [color, shift] : {std::pair{palette().color(QPalette::Dark), 0},
                                    std::pair{palette().color(QPalette::Light), 1}}) {
            painter.setPen(color);
            painter.drawLine(0, top + shift, x + shift, top + shift);
            painter.drawLine(x + shift, top + shift, x + shift, bottom + shift);
            painter.drawLine(0, bottom + shift, x + shift, bottom + shift);
        }
    }
};

// A boxed frame filled with one colour; the page preview uses a white one for the sheet and a grey
// one for the picture on it.
QFrame* Shape(QWidget* parent, const QColor& fill)
{
    auto* shape = new QFrame(parent);
    shape->setFrameShape(QFrame::Box);
    shape->setAutoFillBackground(true);
    QPalette palette = shape->palette();
    palette.setColor(QPalette::Window, fill);
    palette.setColor(QPalette::WindowText, Qt::black);
    shape->setPalette(palette);
    return shape;
}

} // namespace

TfrmPrintSetup::TfrmPrintSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrintSetup"));
    setWindowTitle(tr("Nastavení tisku"));
    setModal(false);

    Label1 = new QLabel(tr("Nastavení tisku stránky"), this);
    cbSelectZoom = new QComboBox(this);
    cbSelectZoom->addItems({tr("Přizpůsobit velikost"), tr("Původní velikost"), tr("Vlastní velikost")});
    Label1->setBuddy(cbSelectZoom);

    GroupBox3 = new QGroupBox(tr("Orientace stránky"), this);
    rbPortrait = new QRadioButton(tr("na výšku"), GroupBox3);
    rbLanscape = new QRadioButton(tr("na šířku"), GroupBox3);
    rbPortrait->setChecked(true);
    auto* orientation = new QVBoxLayout(GroupBox3);
    orientation->addWidget(rbPortrait);
    orientation->addWidget(rbLanscape);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Shape1 = Shape(Panel1, Qt::white);
    Shape2 = Shape(Panel1, QColor(192, 192, 192));
    // The picture shape keeps this position and height; UpdatePagePreview changes only its width.
    Shape2->setGeometry(8, 8, 89, 65);

    GroupBox1 = new QGroupBox(tr("Okraje"), this);
    auto* margins = new QGridLayout(GroupBox1);
    // Each margin takes four grid columns from column: label, field, spin buttons (0 to
    // kMarginMax, starting at 0) and the mm label. Top and left share row 0, bottom and right row
    // 1.
    auto marginField = [this, margins](QLineEdit*& field, imaging::TUpDown*& upDown, QLabel*& label, const QString& text,
                                       int row, int column) {
        label = new QLabel(text, GroupBox1);
        field = new QLineEdit(GroupBox1);
        upDown = new imaging::TUpDown(field, 0, kMarginMax, 0, GroupBox1);
        label->setBuddy(field);
        margins->addWidget(label, row, column);
        margins->addWidget(field, row, column + 1);
        margins->addWidget(upDown, row, column + 2);
        margins->addWidget(new QLabel(tr("mm"), GroupBox1), row, column + 3);
    };
    marginField(eTop, UpDown3, lblTop, tr("Horní:"), 0, 0);
    marginField(eLeft, UpDown4, lblLeft, tr("Levý:"), 0, 4);
    marginField(eRight, UpDown5, lblRight, tr("Pravý:"), 1, 4);
    marginField(eBottom, UpDown6, lblBottom, tr("Spodní:"), 1, 0);
    // Column 3 holds the mm labels of the left pair of fields; the minimum width keeps a gap
    // before the right pair.
    margins->setColumnMinimumWidth(3, 24);

    GroupBox2 = new QGroupBox(tr("Informace"), this);
    cbImageName = new QCheckBox(tr("Jméno obrázku"), GroupBox2);
    cbDateTime = new QCheckBox(tr("Datum a čas"), GroupBox2);
    auto* information = new QVBoxLayout(GroupBox2);
    information->addWidget(cbImageName);
    information->addWidget(cbDateTime);
    cbScaleBar = new QCheckBox(tr("Měřítko"), GroupBox2);
    cbScaleBar->setObjectName(QStringLiteral("cbScaleBar"));
    cbScaleBar->setToolTip(tr("Přidat měřítko ke kalibrovanému obrázku"));
    information->addWidget(cbScaleBar);

    GroupBox4 = new QGroupBox(tr("Vlastní velikost"), this);
    lblWidth = new QLabel(tr("Šířka"), GroupBox4);
    lblHeight = new QLabel(tr("Výška"), GroupBox4);
    eWidth = new QLineEdit(GroupBox4);
    eHeight = new QLineEdit(GroupBox4);
    UpDown1 = new imaging::TUpDown(eWidth, 0, kSizeMax, 0, GroupBox4);
    UpDown2 = new imaging::TUpDown(eHeight, 0, kSizeMax, 0, GroupBox4);
    lblWidth->setBuddy(eWidth);
    lblHeight->setBuddy(eHeight);
    // The box has no text of its own; the label in column 6 serves as its text, and both span the
    // two rows beside the bracket.
    cbAspectRatio = new QCheckBox(GroupBox4);
    cbAspectRatio->setChecked(true);
    Bevel = new TBracket(GroupBox4);
    lblAspectRatio = new QLabel(tr("Zachovat proporce"), GroupBox4);
    auto* custom = new QGridLayout(GroupBox4);
    custom->addWidget(lblWidth, 0, 0);
    custom->addWidget(eWidth, 0, 1);
    custom->addWidget(UpDown1, 0, 2);
    custom->addWidget(new QLabel(tr("mm"), GroupBox4), 0, 3);
    custom->addWidget(lblHeight, 1, 0);
    custom->addWidget(eHeight, 1, 1);
    custom->addWidget(UpDown2, 1, 2);
    custom->addWidget(new QLabel(tr("mm"), GroupBox4), 1, 3);
    custom->addWidget(Bevel, 0, 4, 2, 1);
    custom->addWidget(cbAspectRatio, 0, 5, 2, 1);
    custom->addWidget(lblAspectRatio, 0, 6, 2, 1);
    custom->setColumnStretch(7, 1);

    // All six number fields share one width (five digits plus room), the digit filter in
    // eventFilter, and FieldChanged on every text change.
    for (QLineEdit* field : {eTop, eLeft, eRight, eBottom, eWidth, eHeight}) {
        field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
        field->setAlignment(Qt::AlignRight);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this, field] { FieldChanged(field); });
    }

    Button1 = new QPushButton(tr("Tisk..."), this);
    btnPreview = new QPushButton(tr("Náhled..."), this);
    Button3 = new QPushButton(tr("Ok"), this);
    Button3->setDefault(true);
    Button2 = new QPushButton(tr("Storno"), this);
    // Only Ok stays a default button, so Enter in a field, which the key filter lets through, ends
    // in Ok.
    for (QPushButton* button : {Button1, btnPreview, Button2})
        button->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(cbSelectZoom);
    left->addWidget(GroupBox3);
    left->addWidget(Panel1, 0, Qt::AlignHCenter);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(GroupBox1);
    right->addWidget(GroupBox2);
    right->addWidget(GroupBox4);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPreview);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    // The dialog keeps the size its content asks for (nothing in it grows), so a window manager offers no
    // maximise button for it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // activated fires only on the user's choice, not on setCurrentIndex, so FormShow calls
    // cbSelectZoomChange itself after setting the index.
    connect(cbSelectZoom, &QComboBox::activated, this, [this] { cbSelectZoomChange(); });
    // Both orientation buttons only redraw the page preview; the orientation reaches the printer
    // in ApplySettings.
    connect(rbPortrait, &QRadioButton::clicked, this, [this] { rbPortraitClick(); });
    connect(rbLanscape, &QRadioButton::clicked, this, [this] { rbPortraitClick(); });
    // Checking the box, by hand or from the options, links the height to the width at once.
    connect(cbAspectRatio, &QCheckBox::toggled, this, [this] { cbAspectRatioClick(); });
    // Ok, Print and Preview can raise lumivo::Error from a field that is no number, so they run
    // through RunGuarded; Cancel only closes.
    connect(Button3, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button3Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnPreviewClick(); }); });

    // Sizes the page preview for the defaults set above: portrait and fit to page.
    FormCreate();
}

void TfrmPrintSetup::FormCreate() { UpdatePagePreview(); }

void TfrmPrintSetup::showEvent(QShowEvent* event)
{
    // A window coming back from the task bar is not shown afresh.
    if (!event->spontaneous())
        RunGuarded([this] { FormShow(); });
    QDialog::showEvent(event);
}

void TfrmPrintSetup::FormShow()
{
    // Fit is set first and the scale bar box is read from its own settings, so without options the
    // dialog shows fit mode and every other control keeps what it had.
    cbSelectZoom->setCurrentIndex(ziFit);
    cbScaleBar->setChecked(imaging::ReadScaleBarSettings().Printed);
    const config::TOptions* options = config::Options;
    if (!options) {
        cbSelectZoomChange();
        return;
    }
    cbImageName->setChecked(options->PrintOptions.Contains(config::PrintImageName));
    cbDateTime->setChecked(options->PrintOptions.Contains(config::PrintDateTime));
    // Fit wins when the stored options hold both fit and custom size; neither flag means original
    // size.
    if (options->PrintOptions.Contains(config::PrintFitToPage))
        cbSelectZoom->setCurrentIndex(ziFit);
    else if (options->PrintOptions.Contains(config::PrintCustomSize))
        cbSelectZoom->setCurrentIndex(ziCustom);
    else
        cbSelectZoom->setCurrentIndex(ziOriginal);
    // The proportions box takes its stored state before the size fields are filled: a size stored without
    // proportions shows as stored, one stored with them is linked to the current picture as it is filled.
    cbAspectRatio->setChecked(options->Aspect);
    // SetFieldText also runs the change handler when the text is already there, so each spin
    // button and the size link follow the stored value either way.
    SetFieldText(eLeft, QString::number(options->Margins.Left));
    SetFieldText(eRight, QString::number(options->Margins.Right));
    SetFieldText(eTop, QString::number(options->Margins.Top));
    SetFieldText(eBottom, QString::number(options->Margins.Bottom));
    // With proportions on, the width first sets the height, then the stored height sets the width
    // back: picture 200 x 100, stored 150 x 90, gives 150 → 75, then 90 → 180, so the stored
    // height decides both.
    SetFieldText(eWidth, QString::number(options->PrintWidth));
    SetFieldText(eHeight, QString::number(options->PrintHeight));
    cbSelectZoomChange();
}

void TfrmPrintSetup::cbSelectZoomChange()
{
    UpdatePagePreview();
    // The custom size controls and their group are enabled only in custom mode.
    const bool custom = cbSelectZoom->currentIndex() == ziCustom;
    for (QWidget* control : std::initializer_list<QWidget*>{eWidth, eHeight, UpDown1, UpDown2, cbAspectRatio, GroupBox4})
        control->setEnabled(custom);
}

void TfrmPrintSetup::rbPortraitClick() { UpdatePagePreview(); }

bool TfrmPrintSetup::eLeftKeyPress(const QKeyEvent& event)
{
    // Listed keys pass whatever they type; Backspace, Return and Enter are the ones the header
    // names.
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Keys that move or delete without typing a character, and leaving the field or the dialog.
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return true;
    default:
        break;
    }
    // Keys that type nothing, such as arrows and modifiers, pass; text must be exactly one digit,
    // so a minus sign or a letter is refused.
    const QString text = event.text();
    if (text.isEmpty())
        return true;
    return text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9');
}

void TfrmPrintSetup::SetFieldText(QLineEdit* field, const QString& text)
{
    // setText with unchanged text emits no textChanged, so the handler is called here by hand.
    if (field->text() == text) {
        FieldChanged(field);
        return;
    }
    field->setText(text);
}

void TfrmPrintSetup::FieldChanged(QLineEdit* field)
{
    // The spin buttons step on from what the field shows.
    const std::pair<QLineEdit*, imaging::TUpDown*> pairs[] = {{eTop, UpDown3},   {eLeft, UpDown4},  {eRight, UpDown5},
                                                              {eBottom, UpDown6}, {eWidth, UpDown1}, {eHeight, UpDown2}};
    // Only the spin button paired with the changed field moves: an empty field sets it to 0, text
    // that is no number leaves it where it was.
    for (auto [edit, upDown] : pairs) {
        bool ok = false;
        const int value = edit->text().toInt(&ok);
        if (edit == field && (ok || edit->text().isEmpty()))
            upDown->SetPosition(ok ? value : 0, true);
    }
    // Only the two size fields link to each other; margins have no partner.
    if (field == eWidth)
        eWidthChange();
    else if (field == eHeight)
        eHeightChange();
}

void TfrmPrintSetup::LinkSize(QLineEdit* from, QLineEdit* to, int toPictureSide, int fromPictureSide)
{
    // The guard stops the field being written from bouncing its value back, and a picture size of
    // 0 (not yet set) links nothing.
    if (!cbAspectRatio->isChecked() || UpdatingSize || fromPictureSide <= 0 || toPictureSide <= 0)
        return;
    // An empty field links to 0; text that is no number leaves the other field alone. Reading as
    // long long lets values past int still link.
    bool ok = from->text().isEmpty();
    const long long value = ok ? 0 : from->text().toLongLong(&ok);
    if (!ok)
        return;
    // Picture 400 x 300 with width 120 gives 120 * 300 / 400 = 90; the clamp keeps the result
    // between 0 and INT_MAX.
    const double linked = std::clamp(double(value) * toPictureSide / fromPictureSide, 0.0, double(INT_MAX));
    UpdatingSize = true;
    to->setText(QString::number(RoundHalfEven(linked)));
    UpdatingSize = false;
}

void TfrmPrintSetup::eWidthChange() { LinkSize(eWidth, eHeight, PictureHeight, PictureWidth); }

void TfrmPrintSetup::eHeightChange() { LinkSize(eHeight, eWidth, PictureWidth, PictureHeight); }

// Checking the box fits the height to the width; unchecking calls the same, but LinkSize returns
// early then.
void TfrmPrintSetup::cbAspectRatioClick() { eWidthChange(); }

void TfrmPrintSetup::UpdatePagePreview()
{
    // Portrait sheet 105 x 137, landscape 135 x 105; the white shape then covers the whole panel.
    if (rbPortrait->isChecked())
        Panel1->setFixedSize(105, 137);
    else
        Panel1->setFixedSize(135, 105);
    Shape1->setGeometry(0, 0, Panel1->width(), Panel1->height());
    // Fit makes the picture 15 narrower than the sheet (90 in portrait, 120 in landscape),
    // original makes it 65 wide, and custom leaves the width last set.
    switch (cbSelectZoom->currentIndex()) {
    case ziFit:
        Shape2->resize(Shape1->width() - 15, Shape2->height());
        break;
    case ziOriginal:
        Shape2->resize(65, Shape2->height());
        break;
    default:
        break;
    }
}

namespace {

// The integer in a field, or the error that names its text (the field then has the focus).
int FieldValue(QLineEdit* field)
{
    // An empty field fails too, since toInt reports no number for it.
    bool ok = false;
    const int value = field->text().toInt(&ok);
    if (!ok) {
        field->setFocus();
        throw Error(QCoreApplication::translate("lumivo::printing::TfrmPrintSetup", "„%1“ není platné celé číslo.")
                        .arg(field->text()));
    }
    return value;
}

} // namespace

TPrintSettings TfrmPrintSetup::SettingsShown() const
{
    TPrintSettings settings;
    // Original size sets neither flag, as in ApplySettings.
    if (cbSelectZoom->currentIndex() == ziFit)
        settings.Options.Include(config::PrintFitToPage);
    if (cbSelectZoom->currentIndex() == ziCustom)
        settings.Options.Include(config::PrintCustomSize);
    if (cbImageName->isChecked())
        settings.Options.Include(config::PrintImageName);
    if (cbDateTime->isChecked())
        settings.Options.Include(config::PrintDateTime);
    // The margins are read left, top, right, bottom here; the first field that is no number stops
    // the whole read.
    settings.Margins = {FieldValue(eLeft), FieldValue(eTop), FieldValue(eRight), FieldValue(eBottom)};
    settings.PrintWidth = FieldValue(eWidth);
    settings.PrintHeight = FieldValue(eHeight);
    return settings;
}

void TfrmPrintSetup::ApplySettings()
{
    // The scale bar choice is stored apart from the options, before them, so it is kept even when
    // there are no options.
    imaging::TScaleBarSettings bar = imaging::ReadScaleBarSettings();
    if (bar.Printed != cbScaleBar->isChecked()) {
        bar.Printed = cbScaleBar->isChecked();
        imaging::WriteScaleBarSettings(bar); // a file that cannot be written only means the choice is not kept
    }
    config::TOptions* options = config::Options;
    if (!options)
        return;
    config::TPrintOptions set;
    if (cbSelectZoom->currentIndex() == ziFit)
        set.Include(config::PrintFitToPage);
    if (cbSelectZoom->currentIndex() == ziCustom)
        set.Include(config::PrintCustomSize);
    if (cbImageName->isChecked())
        set.Include(config::PrintImageName);
    if (cbDateTime->isChecked())
        set.Include(config::PrintDateTime);
    options->PrintOptions = set;
    // The orientation goes to the program's printer before any field is read, so a field that is
    // no number still leaves it and the print options changed.
    Printer().setPageOrientation(rbLanscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Each value is stored as it is read: a field that is no number stops the rest.
    options->Margins.Left = FieldValue(eLeft);
    options->Margins.Right = FieldValue(eRight);
    options->Margins.Top = FieldValue(eTop);
    options->Margins.Bottom = FieldValue(eBottom);
    options->PrintWidth = FieldValue(eWidth);
    options->PrintHeight = FieldValue(eHeight);
    options->Aspect = cbAspectRatio->isChecked();
}

void TfrmPrintSetup::Button3Click()
{
    ApplySettings();
    close();
}

void TfrmPrintSetup::Button1Click()
{
    // Stored and closed before the main window's print command runs; a field that is no number
    // raises here, so the dialog stays open and nothing prints.
    ApplySettings();
    close();
    if (OnPrint)
        OnPrint(this);
}

void TfrmPrintSetup::Button2Click() { close(); }

void TfrmPrintSetup::btnPreviewClick()
{
    // Without OnPreviewJob the job holds no picture; SettingsShown can raise before any printer is
    // made, so then no preview opens.
    TPrintJob job = OnPreviewJob ? OnPreviewJob() : TPrintJob{};
    job.Settings = SettingsShown();
    job.ScaleBar = cbScaleBar->isChecked();
    job.Printed = QDateTime::currentDateTime();
    job.Copies = 1;
    // The preview's own printer: the chosen printer's page with the orientation shown here, so looking at the
    // page changes nothing until the settings are taken.
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setPrinterName(Printer().printerName());
    printer->setPageLayout(Printer().pageLayout());
    printer->setPageOrientation(rbLanscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    auto* preview = new QPrintPreviewDialog(printer, this);
    preview->setObjectName(QStringLiteral("PrintPreview"));
    preview->setWindowTitle(tr("Náhled tisku"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &QObject::destroyed, this, [printer] { delete printer; });
    // The job is captured by value, so each repaint of the preview prints the same copy, with the
    // time fixed when the preview was opened.
    connect(preview, &QPrintPreviewDialog::paintRequested, this, [job](QPrinter* target) {
        RunGuarded([&] { PrintPicture(*target, job); });
    });
    // open shows the preview window-modal and returns at once.
    preview->open();
}

void TfrmPrintSetup::FormKeyDown(QKeyEvent* event)
{
    // F1 calls the help only when OnHelp is set; keyPressEvent still passes every key on to
    // QDialog.
    if (event->key() == Qt::Key_F1 && OnHelp)
        OnHelp();
}

void TfrmPrintSetup::FormDeactivate()
{
    // Losing activation while visible raises the dialog again, so the modeless dialog stays above
    // other windows.
    if (isVisible())
        raise();
}

bool TfrmPrintSetup::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the six number fields are checked; a refused key is swallowed by
    // returning true.
    if (event->type() == QEvent::KeyPress) {
        for (QLineEdit* field : {eTop, eLeft, eRight, eBottom, eWidth, eHeight}) {
            if (watched == field && !eLeftKeyPress(*static_cast<QKeyEvent*>(event)))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPrintSetup::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event);
    QDialog::keyPressEvent(event);
}

void TfrmPrintSetup::changeEvent(QEvent* event)
{
    // The base class handles the change first; a deactivation then goes to FormDeactivate.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

} // namespace lumivo::printing
