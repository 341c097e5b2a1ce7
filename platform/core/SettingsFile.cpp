/*
 * Reads a settings file whole, but only when it is a regular file. Every failure becomes a
 * lumivo::Error with a Czech text naming the file. Each read looks at the name three times: lstat
 * to tell a missing file from an error, stat to follow links and reject anything that is not a
 * regular file before it is opened, and fstat on the opened descriptor to catch a swap in between.
 * TDescriptor closes the descriptor on every exit, thrown ones included.
 */
#include "platform/core/SettingsFile.h"

#include "platform/core/Error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivo::platform {

namespace {

[[noreturn]] void RaiseReadError(const QString& fileName, const QString& reason)
{
    throw Error(QStringLiteral("Konfigurační soubor \"%1\" nelze přečíst: %2").arg(fileName, reason));
}

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString LinkFault(int error)
{
    return error == ELOOP ? QStringLiteral("odkazy na soubor vedou v kruhu.")
                          : QStringLiteral("odkaz vede na soubor, který neexistuje.");
}

// Owns one POSIX descriptor; a negative value means a failed open and is not closed.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : m_fd(fd) {}
    ~TDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

QString SettingsFileTooLarge(const QString& fileName, qint64 size)
{
    // Whole megabytes, rounded down: 20,000,000 bytes shows as 19.
    return QStringLiteral("Konfigurační soubor \"%1\" je příliš velký (%2 MB), program jej nečte.")
        .arg(fileName)
        .arg(size / (1024 * 1024));
}

bool SettingsFileExists(const QString& fileName)
{
    struct stat st {};
    // lstat does not follow links, so a link that leads nowhere still counts as present.
    return ::lstat(QFile::encodeName(fileName).constData(), &st) == 0;
}

bool IsUnusableSettingsFile(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    // A missing name is not unusable; a name present but failing stat, such as a dangling or
    // looping link, is.
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode);
}

std::optional<QByteArray> ReadSettingsFile(const QString& fileName, qint64 maxBytes)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        // ENOTDIR, meaning a component of the path is a file, is treated as "nothing there", like
        // ENOENT.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        RaiseReadError(fileName, SystemErrorText(errno));
    }
    // Remembered so that stat and open failures on a link are reported as link faults instead of a
    // bare system error.
    const bool link = S_ISLNK(st.st_mode);
    // Looked at before opening, so that no device is ever opened; the opened descriptor is checked again below.
    if (::stat(path.constData(), &st) != 0)
        RaiseReadError(fileName, link ? LinkFault(errno) : SystemErrorText(errno));
    if (!S_ISREG(st.st_mode))
        RaiseReadError(fileName, QStringLiteral("není to obyčejný soubor."));

    // O_NONBLOCK: a pipe put in the file's place between the two looks must not hold the open.
    const TDescriptor fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        // errno is saved first, because building the text could change it.
        RaiseReadError(fileName, link && (error == ENOENT || error == ELOOP) ? LinkFault(error) : SystemErrorText(error));
    }
    if (::fstat(fd.get(), &st) != 0)
        RaiseReadError(fileName, SystemErrorText(errno));
    if (!S_ISREG(st.st_mode))
        RaiseReadError(fileName, QStringLiteral("není to obyčejný soubor."));
    // The reported size is checked first, so an oversized file is refused before any byte is read.
    if (st.st_size > maxBytes)
        throw Error(SettingsFileTooLarge(fileName, st.st_size));

    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is simply retried.
            if (errno == EINTR)
                continue;
            RaiseReadError(fileName, SystemErrorText(errno));
        }
        if (n == 0)
            break;
        // A file that grows while it is read is held to the same limit.
        if (data.size() + n > maxBytes)
            throw Error(SettingsFileTooLarge(fileName, data.size() + n));
        data.append(buffer, n);
    }
    return data;
}

} // namespace lumivo::platform
