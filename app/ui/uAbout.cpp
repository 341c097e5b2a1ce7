/*
 * Builds the about dialog: a fixed 317x244 window whose top 317x190 panel shows a picture painted
 * at run time, with two grey labels, a sunken rule and an Ok button that closes it. The build
 * number comes from the version note read back from the executable, which is the running program
 * unless a path is given. When the dialog loses activation while visible, changeEvent calls
 * FormDeactivate, which raises it again.
 */
#include "app/ui/uAbout.h"

#include "platform/core/uGetFileVersion.h"
#include "platform/ui/uAuxUtils.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>

namespace lumivo::app {
namespace {

// The about picture: a specimen under the eyepiece, drawn rather than shipped.
QPixmap AboutPicture()
{
    // The same size as Panel1 and Image1, so the picture fills the whole upper panel.
    QPixmap pixmap(317, 190);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 190);
    sky.setColorAt(0, QColor(250, 252, 255));
    sky.setColorAt(1, QColor(214, 226, 240));
    p.fillRect(pixmap.rect(), sky);
    // The field is a circle centred at (90,95) with radius 70, so it spans x 20..160 and y
    // 25..165, on the left of the picture.
    QRadialGradient field(90, 95, 70);
    field.setColorAt(0, QColor(255, 250, 220));
    field.setColorAt(0.8, QColor(200, 220, 190));
    field.setColorAt(1, QColor(60, 80, 70));
    p.setBrush(field);
    p.setPen(QPen(QColor(50, 60, 70), 3));
    p.drawEllipse(QPoint(90, 95), 70, 70);
    p.setPen(Qt::NoPen);
    const QColor cells[] = {QColor(120, 170, 90, 170), QColor(170, 110, 160, 150), QColor(90, 140, 170, 160)};
    for (int i = 0; i < 14; ++i) {
        p.setBrush(cells[i % 3]);
        // The modulo steps scatter the 14 cells inside the field: i=1 gives x=45+37=82 and
        // y=55+53=108. x stays within 45..134 and y within 55..134, with radii of 7..11 by 5..10.
        const int x = 45 + (i * 37) % 90;
        const int y = 55 + (i * 53) % 80;
        p.drawEllipse(QPoint(x, y), 7 + i % 5, 5 + (i * 3) % 6);
    }
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(30, 60, 110));
    // The title sits to the right of the field, clear of the circle.
    p.drawText(QRect(170, 40, 140, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lumivo"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(11);
    p.setFont(sub);
    p.setPen(QColor(70, 80, 95));
    // Uses the dialog's class as the translation context, so the subtitle is translated together
    // with the dialog's own tr texts.
    p.drawText(QRect(172, 88, 140, 36), Qt::AlignLeft | Qt::TextWordWrap, QCoreApplication::translate("lumivo::app::TfrmAbout", "Snímání a úprava obrázků"));
    return pixmap;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent, const QString& executable) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(tr("O programu:"));
    setFixedSize(317, 244);

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, 0, 317, 190);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(0, 0, 317, 190);
    Image1->setPixmap(AboutPicture());
    Label2 = new QLabel(tr("Verze: 1.0"), Panel1);
    Label2->move(184, 136);
    // This text is replaced once the version note has been read below.
    Label1 = new QLabel(QStringLiteral("Build: 0500"), Panel1);
    Label1->move(184, 152);
    for (QLabel* label : {Label1, Label2}) {
        QPalette grey = label->palette();
        grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
        label->setPalette(grey);
    }
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 196, 301, 4);
    Button1 = new QPushButton(tr("Ok"), this);
    Button1->setGeometry(120, 208, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // The build number is read once, at creation, from the executable's version note.
    platform::TFileVersion version;
    // An empty executable means the running program's own file.
    version.ReadFromFile(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable);
    Label1->setText(tr("Build: %1").arg(version.VersionBuild));
    // The label grows to fit the new build text, which can be wider than the first one.
    Label1->adjustSize();

    platform::InstallHelpKey(this);
}

void TfrmAbout::Button1Click() { close(); }

void TfrmAbout::FormDeactivate()
{
    // Only a visible dialog is raised, so one that is hidden stays hidden.
    if (isVisible())
        raise();
}

void TfrmAbout::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The base handler runs first. An ActivationChange that leaves the dialog inactive means it
    // has just lost activation.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

} // namespace lumivo::app
