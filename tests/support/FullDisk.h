#pragma once

#include "platform/core/FileWriter.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>

namespace lumivo::test {

// A disk with little room, under the program's file writer: writes take what still fits and then fail with
// Error (ENOSPC unless told otherwise); fsync, close and rename fail with the errno set in their fields (0 lets
// them work). The system's own calls come back when it goes out of scope.
class TFullDisk {
public:
    explicit TFullDisk(qint64 room = 0, int error = ENOSPC) : Room(room), Error(error)
    {
        const platform::TFileWriteCalls system = platform::SystemFileWriteCalls();
        platform::TFileWriteCalls calls = system;
        calls.write = [this, system](int fd, const void* data, size_t size) -> ssize_t {
            if (Room - Written <= 0) {
                errno = Error;
                return -1;
            }
            const ssize_t n = system.write(fd, data, static_cast<size_t>(std::min<qint64>(qint64(size), Room - Written)));
            if (n > 0)
                Written += n;
            return n;
        };
        calls.fsync = [this, system](int fd) { return Fails(FailFsync) ? -1 : system.fsync(fd); };
        calls.close = [this, system](int fd) {
            const int closed = system.close(fd);
            return Fails(FailClose) ? -1 : closed;
        };
        calls.rename = [this, system](const char* from, const char* to) {
            return Fails(FailRename) ? -1 : system.rename(from, to);
        };
        m_previous = platform::SetFileWriteCalls(calls);
    }
    ~TFullDisk() { platform::SetFileWriteCalls(m_previous); }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

    qint64 Room;
    int Error;
    int FailFsync = 0;
    int FailClose = 0;
    int FailRename = 0;
    qint64 Written = 0;

private:
    static bool Fails(int error)
    {
        if (!error)
            return false;
        errno = error;
        return true;
    }

    platform::TFileWriteCalls m_previous;
};

} // namespace lumivo::test
