/*
 * Gives each test its own LUMIVO_HOME: the constructor saves the old value and points the variable
 * at a fresh temporary folder, and the destructor puts the old value back. The helpers read and
 * write files inside that folder while the object lives.
 */
#include "tests/support/TempHome.h"

#include <QFile>
#include <QStandardPaths>
#include <stdexcept>

namespace lumivo::test {

TTempHome::TTempHome() : m_previous(qgetenv("LUMIVO_HOME"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    qputenv("LUMIVO_HOME", m_dir.path().toLocal8Bit());
}

TTempHome::~TTempHome() { qputenv("LUMIVO_HOME", m_previous); }

QString TTempHome::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
    return f.fileName();
}

QByteArray TTempHome::read(const QString& name) const
{
    QFile f(file(name));
    // A missing or unreadable file reads as empty bytes, so a test can compare contents without
    // checking first that the file exists.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString DefaultPictures()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Lumivo");
}

} // namespace lumivo::test
