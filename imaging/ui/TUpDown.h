#pragma once

#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace lumivo::imaging {

// A pair of spin arrows bound to an edit field (its associate): the position is a 16-bit signed value, the
// arrows step it by one within Min..Max, and the associate shows it as plain digits (no thousands separator).
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* associate, int min, int max, int position, QWidget* parent);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }

    // Sets the position (brought into the 16-bit range). A different value first calls OnChanging with the new
    // value, then is stored and shown in the associate, unless the change came from the associate's own text.
    void SetPosition(int value, bool fromAssociate = false);

    // Steps as the arrows do: by delta, kept inside Min..Max.
    void Click(int delta);

    // Called before the position changes, also when it is set from code.
    std::function<void(int newValue)> OnChanging;

    QToolButton* UpButton = nullptr;
    QToolButton* DownButton = nullptr;

private:
    QLineEdit* m_associate;
    int m_min;
    int m_max;
    int m_position;
};

} // namespace lumivo::imaging
