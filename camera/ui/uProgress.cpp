#include "camera/ui/uProgress.h"

#include <QEvent>
#include <algorithm>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace lumivo::camera {

TfrmProgress::TfrmProgress(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetFixedSize); // 376 x 39, or what a larger font needs
    pnlProgress = new QFrame(this);
    pnlProgress->setMinimumSize(376, 39);
    pnlProgress->setFrameShape(QFrame::Panel);
    pnlProgress->setFrameShadow(QFrame::Raised);
    outer->addWidget(pnlProgress);
    auto* inner = new QVBoxLayout(pnlProgress);
    inner->setContentsMargins(6, 2, 6, 3);
    inner->setSpacing(1);
    Label1 = new QLabel(tr("Capturing image"), pnlProgress);
    pbScan = new QProgressBar(pnlProgress);
    pbScan->setRange(0, 5);
    pbScan->setTextVisible(false);
    pbScan->setFixedHeight(12);
    btnCancel = new QPushButton(tr("Přerušit"), pnlProgress);
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (OnCancel)
            OnCancel();
    });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pbScan, 1);
    row->addWidget(btnCancel);
    inner->addWidget(Label1);
    inner->addLayout(row);
    adjustSize(); // the layout's fixed size now, so the window is centred at the size it shows
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmProgress::StepIt()
{
    // A step of a few-step bar makes the bar repaint itself at once: no second painting here.
    pbScan->setValue(std::min(pbScan->value() + 1, pbScan->maximum()));
}

void TfrmProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    pbScan->setValue(0);
}

// Losing activation while shown brings the window to the front again, so it stays above the panel.
void TfrmProgress::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        raise();
        activateWindow();
    }
}

} // namespace lumivo::camera
