/*
 * Finds or makes a private per-user runtime folder and holds an exclusive, non-blocking flock on a
 * named file in it for as long as a TInstanceMutex lives. If the folder cannot be made or checked,
 * the file cannot be opened, or another process already holds the lock, the object keeps fd -1.
 */
#include "platform/core/InstanceGuard.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivo::platform {

QString RuntimeFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder = base.isEmpty() ? QStringLiteral("/tmp/lumivo-%1").arg(getuid()) : base + QStringLiteral("/lumivo");
    const QByteArray path = QFile::encodeName(folder);
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // A folder under /tmp must be ours and private, or someone else could plant sockets in it.
    struct stat st {};
    // lstat rather than stat, so a link planted under the folder's name is refused instead of
    // followed.
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return {};
    if ((st.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        return {};
    return folder;
}

TInstanceMutex::TInstanceMutex(const QString& name)
{
    const QString folder = RuntimeFolder();
    if (folder.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    // LOCK_NB makes a held lock fail at once instead of waiting for the other copy to exit.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return;
    }
    m_fd = fd;
}

TInstanceMutex::~TInstanceMutex()
{
    if (m_fd >= 0)
        close(m_fd); // closing releases the lock
}

} // namespace lumivo::platform
