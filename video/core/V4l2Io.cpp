/*
 * Fills the syscall table with the operating system's own open, close, ioctl, mmap, munmap and
 * poll, builds it once and shares it with every caller, and gives ioctl a loop that repeats the
 * call when a signal interrupts it.
 */
#include "video/core/V4l2Io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace lumivo::video {

std::shared_ptr<const TV4l2Io> SystemIo()
{
    // The function-local static is built on the first call and handed out on every later one, so
    // all devices share one table.
    static const std::shared_ptr<const TV4l2Io> io = [] {
        auto table = std::make_shared<TV4l2Io>();
        table->open = [](const char* path, int flags) { return ::open(path, flags); };
        table->close = [](int fd) { return ::close(fd); };
        table->ioctl = [](int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); };
        table->mmap = [](void* addr, std::size_t length, int prot, int flags, int fd, off_t offset) {
            return ::mmap(addr, length, prot, flags, fd, offset);
        };
        table->munmap = [](void* addr, std::size_t length) { return ::munmap(addr, length); };
        table->poll = [](pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); };
        return table;
    }();
    return io;
}

int XIoctl(const TV4l2Io& io, int fd, unsigned long request, void* arg)
{
    int result;
    // The call is repeated only while it fails with EINTR. Any other result, including another
    // failure, is returned as it is, with that attempt's errno left for the caller.
    do {
        result = io.ioctl(fd, request, arg);
    } while (result == -1 && errno == EINTR);
    return result;
}

} // namespace lumivo::video
