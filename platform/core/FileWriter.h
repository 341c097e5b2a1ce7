#pragma once

#include "platform/core/Error.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace lumivo::platform {

// The system calls that put a file's bytes on disk. Every file the program writes goes through this table, so
// that tests can make a disk run full or a rename fail; each entry behaves like the system call of its name
// (-1 with errno set on failure).
struct TFileWriteCalls {
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
};

// The table in use; the operating system's own calls unless a test replaced them.
const TFileWriteCalls& FileWriteCalls();
// Replaces the table and returns the one it replaced. Not for use while another thread writes.
TFileWriteCalls SetFileWriteCalls(TFileWriteCalls calls);
// The operating system's own calls.
TFileWriteCalls SystemFileWriteCalls();

// The reason a file operation failed, in Czech, for errno values a user can act on; strerror for the rest.
QString FileErrorText(int error);

// A file that could not be written. The text names the file and the reason.
class EFileWriteError : public Error {
public:
    EFileWriteError(const QString& path, const QString& reason, int systemError = 0);
    // The same failure told in the words of a caller that writes into a folder it chose.
    static EFileWriteError InFolder(const QString& folder, const QString& name, const QString& reason, int systemError);
    const QString& Path() const { return m_path; }
    const QString& Reason() const { return m_reason; }
    int SystemError() const { return m_error; } // errno, or 0 for a reason the program found itself

private:
    EFileWriteError(const QString& text, const QString& path, const QString& reason, int systemError);

    QString m_path;
    QString m_reason;
    int m_error;
};

// Writes bytes to a file whole or not at all: a temporary file in the same folder, every write, the flush to
// disk and the close checked, then renamed over the target. A link is followed, so the file it points to is
// replaced and the link stays; an existing file keeps its permissions, a new one gets 0666 less the umask. A
// target that is not a regular file, or that lacks its owner's write permission, is refused. On any failure the
// target is as it was, no temporary file is left, and EFileWriteError is raised.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

// Writes the bytes whole into a new file of the folder named `name`, or "stem_1.ext", "stem_2.ext"... when that
// name is taken; an existing file is never replaced, not even one created meanwhile by another program. Returns
// the full path written. Failures as WriteFileAtomically's, naming the folder.
QString WriteNewFile(const QString& folder, const QString& name, const QByteArray& bytes);

// The file for one output that another component writes by name (a PDF through the printer): a fresh temporary
// file beside the target, checked at construction as WriteFileAtomically checks it. Commit() flushes the
// temporary file to disk and renames it over the target; a failure there, or destruction without Commit(),
// removes the temporary file and leaves the target as it was. Raises EFileWriteError.
class TFileReplacement {
public:
    explicit TFileReplacement(const QString& fileName);
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    QString TemporaryPath() const;
    void Commit();

private:
    QString m_fileName;
    QByteArray m_target;
    QByteArray m_temporary;
    mode_t m_mode = 0;
    bool m_done = false;
};

} // namespace lumivo::platform
