#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace lumivo {

// The one base error of the program: carries the message text shown to the user.
// Subtypes exist only where a catcher must tell them apart (EBitmapError, EGraphicFormat, EZephError).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    explicit Error(const char* message) : std::runtime_error(message) {}

    QString text() const { return QString::fromUtf8(what()); }
};

} // namespace lumivo
