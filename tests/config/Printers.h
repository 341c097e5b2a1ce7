#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

// Readable failure output for byte and text values.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
