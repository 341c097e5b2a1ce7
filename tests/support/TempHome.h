#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace lumivo::test {

// A fresh LUMIVO_HOME for one test; the previous value comes back when it goes out of scope.
class TTempHome {
public:
    TTempHome();
    ~TTempHome();
    TTempHome(const TTempHome&) = delete;
    TTempHome& operator=(const TTempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Writes bytes to a file inside the home; returns its full path.
    QString write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// Where new pictures go by default under the tests' environment: the test program's own pictures folder (see
// TestMain) with "Lumivo" appended.
QString DefaultPictures();

} // namespace lumivo::test
