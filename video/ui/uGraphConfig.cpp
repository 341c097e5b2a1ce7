/*
 * Builds and runs the modeless advanced-settings dialog of the live-picture device. On each
 * showing, FormShow lists the configuration dialogs that the attached TVideoCapture offers.
 * Double-clicking a list row, or pressing the setup button, builds that dialog through
 * CreateDeviceDialog and shows it through ShowDeviceDialog. OK, Cancel and Escape all restart the
 * preview and close the dialog. hideEvent then reports the close once per showing through OnClose,
 * using m_closeReported, which showEvent resets.
 */
#include "video/ui/uGraphConfig.h"

#include "video/ui/uVideoDialogs.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <memory>

namespace lumivo::video {

namespace {

// A bullet: a middle dot in front of the text, the text wrapping beside it.
QLabel* Bullet(QWidget* parent, QVBoxLayout* layout, const QString& text)
{
    // The label gets stretch 1, so the text takes the remaining width and wraps there while the
    // dot stays narrow and aligned to the top.
    auto* line = new QHBoxLayout;
    auto* dot = new QLabel(QStringLiteral("·"), parent);
    QFont symbol(QStringLiteral("Symbol"));
    symbol.setBold(true);
    dot->setFont(symbol);
    dot->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    line->addWidget(dot);
    line->addWidget(label, 1);
    layout->addLayout(line);
    return label;
}

} // namespace

TfrmGraphConfig::TfrmGraphConfig(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGraphConfig"));
    setWindowTitle(tr("Rozšířené nastavení"));
    auto* layout = new QVBoxLayout(this);

    Label1 = new QLabel(tr("Nastavení"), this);
    lbDialogs = new QListWidget(this);
    lbDialogs->setMinimumSize(220, 150);
    Label1->setBuddy(lbDialogs);

    btnOk = new QPushButton(tr("&Ok"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(tr("&Storno"), this);
    btnSetup = new QPushButton(tr("Zobrazit dialog"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addSpacing(12);
    buttons->addWidget(btnSetup);
    buttons->addStretch(1);

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(lbDialogs, 1);
    top->addLayout(left, 1);
    top->addLayout(buttons);
    layout->addLayout(top, 1);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);
    lbHeading = new QLabel(tr("Doporučená nastavení pro fotoaparáty ALTAVIA VELURA:"), this);
    QFont bold = lbHeading->font();
    bold.setBold(true);
    lbHeading->setFont(bold);
    lbHeading->setWordWrap(true);
    layout->addWidget(lbHeading);
    lbBullet1 = Bullet(this, layout, tr("V dialogu Video Capture filter vyberte video normu PAL (PAL-B)"));
    lbBullet2 = Bullet(this, layout, tr("V dialogu video Crossbar zvolte kompozitní vstup (Composite In)"));
    setMinimumWidth(420);
    // A fixed dialog frame: no resizing beyond what the texts need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A double-click and the setup button both open the selected dialog through the same method.
    connect(lbDialogs, &QListWidget::itemDoubleClicked, this, [this] { lbDialogsDblClick(); });
    connect(btnSetup, &QPushButton::clicked, this, &TfrmGraphConfig::lbDialogsDblClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmGraphConfig::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmGraphConfig::btnCancelClick);
}

void TfrmGraphConfig::FormShow()
{
    lbDialogs->clear();
    // With no component attached, the list stays empty.
    if (!VideoCapture)
        return;
    for (int kind = 0; kind < int(DialogKindNames.size()); ++kind) {
        if (!VideoCapture->DialogOffered(kind))
            continue;
        auto* item = new QListWidgetItem(QString::fromLatin1(DialogKindNames[std::size_t(kind)]), lbDialogs);
        // The row stores the kind index because rows skip kinds that are not offered: if only
        // kinds 3, 4 and 9 are offered, rows 0, 1 and 2 carry 3, 4 and 9.
        item->setData(Qt::UserRole, kind);
    }
}

void TfrmGraphConfig::lbDialogsDblClick()
{
    QListWidgetItem* item = lbDialogs->currentItem();
    if (!VideoCapture || lbDialogs->count() == 0 || !item || !item->isSelected())
        return;
    // The unique_ptr deletes the device dialog as soon as ShowDeviceDialog returns, so a
    // replacement for it must be done with the pointer by then.
    std::unique_ptr<QDialog> dialog(CreateDeviceDialog(*VideoCapture, item->data(Qt::UserRole).toInt(), this));
    if (dialog)
        ShowDeviceDialog(dialog.get());
    // Brings this dialog back to the front after the device dialog closes.
    raise();
    activateWindow();
}

void TfrmGraphConfig::btnOkClick()
{
    if (VideoCapture)
        VideoCapture->StartPreview();
    close();
}

// Cancel does what OK does: changes made in the device's dialogs are already on the device.
void TfrmGraphConfig::btnCancelClick() { btnOkClick(); }

void TfrmGraphConfig::FormDeactivate()
{
    // Keeps the visible dialog above other windows when it loses activation.
    if (isVisible())
        raise();
}

void TfrmGraphConfig::showEvent(QShowEvent* event)
{
    // Resetting the flag lets OnClose fire once for each showing.
    m_closeReported = false;
    FormShow();
    if (const QScreen* screen = this->screen()) {
        // The size is fixed before centring so that rect() holds the final size; for a screen
        // centre of (960, 540) and a rect centre of (210, 150), the dialog moves to (750, 390).
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

// Every way of closing (OK, Cancel, Escape, the window's close button) ends here once.
void TfrmGraphConfig::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Hides that the window system starts itself are spontaneous and are not reported as a close.
    if (!m_closeReported && !event->spontaneous()) {
        m_closeReported = true;
        if (OnClose)
            OnClose();
    }
}

void TfrmGraphConfig::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OnHelp();
        return;
    }
    // Escape is taken over so that it also restarts the preview, instead of the plain reject it
    // would otherwise give.
    if (event->key() == Qt::Key_Escape) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmGraphConfig::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
    QDialog::changeEvent(event);
}

} // namespace lumivo::video
