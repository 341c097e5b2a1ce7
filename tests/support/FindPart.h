#pragma once

// Reaching a window's controls by their object names, and working them as a user does.
#include <QAbstractSlider>
#include <QComboBox>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace lumivo::test {

// The child of parent named name, of type T. A missing one fails the test and ends it.
template <typename T> T* Find(const QObject& parent, const char* name)
{
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " named " << name;
        throw std::runtime_error(std::string("missing part ") + name);
    }
    return found;
}

// Picks the entry of a list as the user does (which runs the list's handler, unlike setting it by program).
inline void Choose(QComboBox* box, int entry)
{
    box->setCurrentIndex(entry);
    emit box->activated(box->currentIndex());
}

// Picks the entry a list shows once more.
inline void ChooseAgain(QComboBox* box) { emit box->activated(box->currentIndex()); }

// Reports a slider's position as though it had just moved there.
inline void MovedTo(QAbstractSlider* slider) { emit slider->valueChanged(slider->value()); }

// Runs a timer's work as though its time had come.
inline void Fire(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection); }

} // namespace lumivo::test
