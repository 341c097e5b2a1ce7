/*
 * Shows two stacked arrow buttons that step an integer position within [min, max] and mirror it as
 * text in an associated line edit. A click goes through Click, which clamps the value and calls
 * SetPosition. SetPosition notifies OnChanging before storing the value, then rewrites the edit
 * unless the change came from it.
 */
#include "imaging/ui/TUpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace lumivo::imaging {

TUpDown::TUpDown(QLineEdit* associate, int min, int max, int position, QWidget* parent)
    : QWidget(parent), m_associate(associate), m_min(min), m_max(max), m_position(position)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    UpButton = new QToolButton(this);
    UpButton->setArrowType(Qt::UpArrow);
    DownButton = new QToolButton(this);
    DownButton->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {UpButton, DownButton}) {
        // Auto-repeat makes a held button send repeated clicked signals, and having no focus
        // leaves the keyboard in the edit.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, 11);
        layout->addWidget(button);
    }
    connect(UpButton, &QToolButton::clicked, this, [this] { Click(1); });
    connect(DownButton, &QToolButton::clicked, this, [this] { Click(-1); });
    // The starting position is written as given, without clamping or calling OnChanging.
    if (m_associate)
        m_associate->setText(QString::number(m_position));
}

void TUpDown::SetPosition(int value, bool fromAssociate)
{
    // This clamps only to the 16-bit signed range, not to m_min and m_max, so a direct call can
    // store a value outside them.
    value = std::clamp(value, -32768, 32767);
    if (value == m_position)
        return;
    // OnChanging sees the new value while m_position still holds the old one.
    if (OnChanging)
        OnChanging(value);
    m_position = value;
    // When the value came from the edit, its text is not rewritten.
    if (m_associate && !fromAssociate)
        m_associate->setText(QString::number(value));
}

// With position 10 and max 10, the up button gives 10 again, so SetPosition returns without
// notifying.
void TUpDown::Click(int delta) { SetPosition(std::clamp(m_position + delta, m_min, m_max)); }

} // namespace lumivo::imaging
