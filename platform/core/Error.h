#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace lumivo {

// The one base error of the program: carries the message text shown to the user.
// Subtypes exist only where a catcher must tell them apart (EBitmapError, EGraphicFormat, EZephError,
// EOutOfMemory).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    explicit Error(const char* message) : std::runtime_error(message) {}

    QString text() const { return QString::fromUtf8(what()); }
};

// Memory for a picture or its working buffers could not be had. Raised by the picture readers, so that whoever
// opened the picture can tell the user it is too large instead of calling the file damaged.
class EOutOfMemory : public Error {
public:
    EOutOfMemory() : Error(QStringLiteral("Pro obrázek není dost paměti.")) {}
    using Error::Error;
};

} // namespace lumivo
