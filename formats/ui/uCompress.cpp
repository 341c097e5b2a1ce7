/*
 * Runs the JPEG quality dialog, which is not modal. A slider from 10 to 100 sets the quality, and
 * the size button compresses the held 24-bit picture with its EXIF block and shows the byte count.
 * Closing calls OnOk after OK and OnCancel after any other close. SizeCalculated ties
 * CompressedPicture to the current picture and slider position: assigning a picture, moving the
 * slider or showing the dialog clears it, and EnsureCompressed recomputes on demand. The
 * m_closingOnOk flag, set around close() in Button1Click, is what lets done() tell an OK close
 * from every other close.
 */
#include "formats/ui/uCompress.h"

#include "formats/core/ExifCopy.h"
#include "formats/core/JPEG_IO.h"
#include "platform/core/ProgramMessage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace lumivo::formats {

TfrmCompress::TfrmCompress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCompress"));
    setWindowTitle(tr("Kvalita obrázku"));
    setModal(false);

    tbCompress = new QSlider(Qt::Horizontal, this);
    // Keys and page steps move in tens, but dragging can stop on any integer in the range, and
    // tbCompressChange shows that integer in Label4.
    tbCompress->setRange(10, 100);
    tbCompress->setSingleStep(10);
    tbCompress->setPageStep(10);
    tbCompress->setTickInterval(10);
    tbCompress->setTickPosition(QSlider::TicksAbove);
    tbCompress->setValue(95);

    Label1 = new QLabel(tr("Kompresní faktor:"), this);
    // Label4 takes the value directly because setValue(95) ran before the valueChanged connection
    // below, so tbCompressChange never saw it.
    Label4 = new QLabel(QString::number(tbCompress->value()), this);
    Label2 = new QLabel(tr("Nízká kvalita,  \nvysoká komprese"), this);
    Label3 = new QLabel(tr("Vysoká kvalita,  \nnízká komprese"), this);
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5 = new QLabel(tr("Výsledná velikost:"), this);
    lbSize = new QLabel(tr("není spočítána"), this);
    btnSize = new QPushButton(tr("S&počítat"), this);
    Button1 = new QPushButton(tr("&Ok"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(tr("&Storno"), this);

    auto* factor = new QHBoxLayout;
    factor->addWidget(Label1);
    factor->addWidget(Label4);
    factor->addStretch();
    auto* ends = new QHBoxLayout;
    ends->addWidget(Label2);
    ends->addStretch();
    ends->addWidget(Label3);
    auto* size = new QHBoxLayout;
    size->addWidget(Label5);
    size->addWidget(lbSize);
    size->addStretch();
    size->addWidget(btnSize);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(factor);
    layout->addLayout(ends);
    layout->addWidget(tbCompress);
    layout->addLayout(size);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(tbCompress, &QSlider::valueChanged, this, [this](int position) { tbCompressChange(position); });
    // The size and OK handlers run inside RunGuarded: btnSizeClick raises when compression fails,
    // and Button1Click runs OnOk.
    connect(btnSize, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSizeClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TfrmCompress::AssignPicture(const QImage& picture, const QByteArray& exif)
{
    SourceExif = exif;
    // The picture is converted only when its format differs from BGR888.
    SourcePicture = picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
    SetSizeCalculated(false);
}

void TfrmCompress::SetSizeCalculated(bool value)
{
    SizeCalculated = value;
    if (!value)
        lbSize->setText(tr("není spočítána"));
}

void TfrmCompress::btnSizeClick()
{
    if (SourcePicture.isNull())
        return;
    // The EXIF block is embedded before counting, so the size shown includes it.
    const QByteArray stream = EmbedExif(CompressPicture(SourcePicture, tbCompress->value()), SourceExif,
                                        SourcePicture.width(), SourcePicture.height());
    lbSize->setText(CompressedSizeText(stream.size(), QLocale::system().decimalPoint().at(0)));
    // The bytes and the flag are stored only after both calls have returned, so a raised failure
    // leaves the earlier bytes and size text in place.
    CompressedPicture = stream;
    SetSizeCalculated(true);
}

const QByteArray& TfrmCompress::EnsureCompressed()
{
    // Without a picture, btnSizeClick returns at once, so this returns the earlier, possibly
    // empty, CompressedPicture still marked as not calculated.
    if (!SizeCalculated)
        btnSizeClick();
    return CompressedPicture;
}

void TfrmCompress::tbCompressChange(int position)
{
    Label4->setText(QString::number(position));
    SetSizeCalculated(false);
}

void TfrmCompress::Button1Click()
{
    // The flag is set only while close() runs, and close() reaches done(), which then skips
    // OnCancel; OnOk follows once the dialog is closed.
    m_closingOnOk = true;
    close();
    m_closingOnOk = false;
    if (OnOk)
        OnOk(this);
}

void TfrmCompress::Button2Click() { close(); }

// Every way of closing ends here: Storno, Escape and the window's close button all reject the dialog.
void TfrmCompress::done(int result)
{
    QDialog::done(result);
    if (!m_closingOnOk && OnCancel)
        OnCancel(this);
}

void TfrmCompress::FormShow() { SetSizeCalculated(false); }

void TfrmCompress::FormDeactivate()
{
    // A modeless dialog that stays above the main window while it is open.
    if (isVisible())
        raise();
}

void TfrmCompress::showEvent(QShowEvent* event)
{
    // FormShow runs before the base show event, so each appearance shows "not calculated" even
    // when the picture is unchanged.
    FormShow();
    QDialog::showEvent(event);
}

void TfrmCompress::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        if (OnHelp)
            OnHelp();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmCompress::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
    QDialog::changeEvent(event);
}

} // namespace lumivo::formats
