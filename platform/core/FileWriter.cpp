#include "platform/core/FileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivo::platform {

namespace {

TFileWriteCalls& Calls()
{
    static TFileWriteCalls calls = SystemFileWriteCalls();
    return calls;
}

QString Tr(const char* text) { return QCoreApplication::translate("lumivo::platform::Files", text); }

// A name component longer than this cannot exist on the file systems the program writes to.
constexpr qsizetype kNameMax = 255;

// Raised inside this file with the errno; the caller decides which name the message gives.
struct TSystemFailure {
    int Error;
};

[[noreturn]] void Fail(int error) { throw TSystemFailure{error}; }

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// Creates an empty temporary file in folder with the given permissions (0666 less the umask when 0): a short
// hidden name, so that a target whose name is near the length limit still gets one.
int CreateTemporary(const QByteArray& folder, mode_t mode, QByteArray& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = folder + "/.lumivo-" + QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 36);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? mode : 0666);
        if (fd >= 0) {
            // The umask may have taken bits the file it replaces had.
            if (mode && ::fchmod(fd, mode) != 0) {
                const int error = errno;
                Calls().close(fd);
                ::unlink(path.constData());
                Fail(error);
            }
            return fd;
        }
        if (errno != EEXIST)
            Fail(errno);
    }
    Fail(EEXIST);
}

// Writes every byte, flushes the file to disk and closes it; any failure removes the file.
void WriteSyncClose(int fd, const QByteArray& path, const QByteArray& bytes)
{
    const TFileWriteCalls& calls = Calls();
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = calls.write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing without an error would loop for ever: the disk gives no room.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= n;
    }
    if (!error && calls.fsync(fd) != 0)
        error = errno;
    if (calls.close(fd) != 0 && !error)
        error = errno;
    if (error) {
        ::unlink(path.constData());
        Fail(error);
    }
}

// Makes a rename in folder last: without this a power cut may bring back the old name.
void SyncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd); // some file systems cannot sync a folder; the file itself is already on disk
    ::close(fd);
}

struct TResolvedTarget {
    QByteArray Path;
    mode_t Mode = 0; // 0 for a file that does not exist yet
};

// The file a write to fileName replaces, or the reason it may not: a link is followed, a folder, a device or a
// file without its owner's write permission is refused.
TResolvedTarget ResolveTarget(const QString& fileName)
{
    TResolvedTarget target{QFile::encodeName(fileName)};
    if (target.Path.isEmpty())
        throw EFileWriteError(fileName, FileErrorText(ENOENT), ENOENT);
    struct stat link {};
    if (::lstat(target.Path.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        const QString resolved = QFileInfo(fileName).canonicalFilePath();
        if (resolved.isEmpty())
            throw EFileWriteError(fileName, Tr("odkaz vede na soubor, který neexistuje."));
        target.Path = QFile::encodeName(resolved);
    }
    if (NameOf(target.Path).size() > kNameMax)
        throw EFileWriteError(fileName, FileErrorText(ENAMETOOLONG), ENAMETOOLONG);
    struct stat old {};
    if (::stat(target.Path.constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            throw EFileWriteError(fileName, FileErrorText(EISDIR), EISDIR);
        if (!S_ISREG(old.st_mode))
            throw EFileWriteError(fileName, Tr("není to soubor."));
        // The owner's write bit stands for the read-only attribute; root would otherwise write past it.
        if (!(old.st_mode & S_IWUSR) || ::access(target.Path.constData(), W_OK) != 0)
            throw EFileWriteError(fileName, Tr("soubor je jen pro čtení."));
        target.Mode = old.st_mode & 07777;
    }
    return target;
}

} // namespace

TFileWriteCalls SystemFileWriteCalls()
{
    TFileWriteCalls calls;
    calls.write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
    calls.fsync = [](int fd) { return ::fsync(fd); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    return calls;
}

const TFileWriteCalls& FileWriteCalls() { return Calls(); }

TFileWriteCalls SetFileWriteCalls(TFileWriteCalls calls)
{
    std::swap(Calls(), calls);
    return calls;
}

QString FileErrorText(int error)
{
    switch (error) {
    case ENOSPC: return Tr("Na disku není místo.");
    case EDQUOT: return Tr("Byla překročena kvóta místa na disku.");
    case EACCES:
    case EPERM: return Tr("Přístup byl odepřen.");
    case EROFS: return Tr("Disk je určen jen pro čtení.");
    case EISDIR: return Tr("Na místě souboru je složka.");
    case ENAMETOOLONG: return Tr("Název souboru je příliš dlouhý.");
    case ENOENT: return Tr("Složka neexistuje.");
    case ENOTDIR: return Tr("Cesta vede přes soubor, který není složka.");
    case EIO: return Tr("Chyba při zápisu na zařízení.");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

EFileWriteError::EFileWriteError(const QString& path, const QString& reason, int systemError)
    : EFileWriteError(Tr("Soubor \"%1\" nelze uložit: %2").arg(path, reason), path, reason, systemError)
{
}

EFileWriteError::EFileWriteError(const QString& text, const QString& path, const QString& reason, int systemError)
    : Error(text), m_path(path), m_reason(reason), m_error(systemError)
{
}

EFileWriteError EFileWriteError::InFolder(const QString& folder, const QString& name, const QString& reason,
                                          int systemError)
{
    const QString shownFolder = QDir::toNativeSeparators(folder);
    return EFileWriteError(Tr("Soubor \"%1\" nelze uložit do složky %2: %3").arg(name, shownFolder, reason),
                           QDir(folder).filePath(name), reason, systemError);
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes)
{
    const TResolvedTarget target = ResolveTarget(fileName);
    QByteArray temporary;
    try {
        const int fd = CreateTemporary(FolderOf(target.Path), target.Mode, temporary);
        WriteSyncClose(fd, temporary, bytes);
        if (Calls().rename(temporary.constData(), target.Path.constData()) != 0) {
            const int error = errno;
            ::unlink(temporary.constData());
            Fail(error);
        }
    } catch (const TSystemFailure& failure) {
        throw EFileWriteError(fileName, FileErrorText(failure.Error), failure.Error);
    }
    SyncFolder(FolderOf(target.Path));
}

QString WriteNewFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const auto failed = [&](const QString& reason, int error) {
        return EFileWriteError::InFolder(folder, name, reason, error);
    };
    const QByteArray folderPath = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    struct stat info {};
    if (::stat(folderPath.constData(), &info) != 0) {
        const int error = errno;
        throw failed(FileErrorText(error), error);
    }
    if (!S_ISDIR(info.st_mode))
        throw failed(FileErrorText(ENOTDIR), ENOTDIR);

    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    QByteArray temporary;
    try {
        const int fd = CreateTemporary(folderPath, 0, temporary);
        WriteSyncClose(fd, temporary, bytes);
        // The file on disk is complete under its temporary name; it takes the first free name without ever
        // replacing a file, so a name taken meanwhile by another program only moves it to the next number.
        for (int n = 0; n < 100000; ++n) {
            const QString candidateName = n == 0 ? name : QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(ext);
            const QByteArray candidate = folderPath + '/' + QFile::encodeName(candidateName);
            if (QFile::encodeName(candidateName).size() > kNameMax) {
                ::unlink(temporary.constData());
                Fail(ENAMETOOLONG);
            }
            int moved = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, candidate.constData(), RENAME_NOREPLACE);
            if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system without the no-replace rename: a hard link never replaces either.
                moved = ::link(temporary.constData(), candidate.constData());
                if (moved == 0)
                    ::unlink(temporary.constData());
            }
            if (moved == 0) {
                SyncFolder(folderPath);
                return QFile::decodeName(candidate);
            }
            if (errno != EEXIST) {
                const int error = errno;
                ::unlink(temporary.constData());
                Fail(error);
            }
        }
        ::unlink(temporary.constData());
    } catch (const TSystemFailure& failure) {
        throw failed(FileErrorText(failure.Error), failure.Error);
    }
    throw failed(Tr("všechna čísla názvu jsou obsazena."), EEXIST);
}

TFileReplacement::TFileReplacement(const QString& fileName) : m_fileName(fileName)
{
    const TResolvedTarget target = ResolveTarget(fileName);
    m_target = target.Path;
    m_mode = target.Mode;
    try {
        const int fd = CreateTemporary(FolderOf(m_target), m_mode, m_temporary);
        if (Calls().close(fd) != 0) {
            const int error = errno;
            ::unlink(m_temporary.constData());
            Fail(error);
        }
    } catch (const TSystemFailure& failure) {
        throw EFileWriteError(fileName, FileErrorText(failure.Error), failure.Error);
    }
}

TFileReplacement::~TFileReplacement()
{
    if (!m_done)
        ::unlink(m_temporary.constData());
}

QString TFileReplacement::TemporaryPath() const { return QFile::decodeName(m_temporary); }

void TFileReplacement::Commit()
{
    try {
        // The other writer may have made the file anew under the same name: it gets the target's permissions.
        const int fd = ::open(m_temporary.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            Fail(errno);
        if (m_mode && ::fchmod(fd, m_mode) != 0) {
            const int error = errno;
            Calls().close(fd);
            Fail(error);
        }
        int error = 0;
        if (Calls().fsync(fd) != 0)
            error = errno;
        if (Calls().close(fd) != 0 && !error)
            error = errno;
        if (error)
            Fail(error);
        if (Calls().rename(m_temporary.constData(), m_target.constData()) != 0)
            Fail(errno);
    } catch (const TSystemFailure& failure) {
        throw EFileWriteError(m_fileName, FileErrorText(failure.Error), failure.Error);
    }
    m_done = true;
    SyncFolder(FolderOf(m_target));
}

} // namespace lumivo::platform
