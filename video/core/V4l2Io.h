#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/types.h>

namespace lumivo::video {

// Every system call the V4L2 client makes goes through this table, so the virtual grabber (and tests) can
// stand underneath the real client code. Each function behaves like the system call of the same name:
// -1 (or MAP_FAILED) with errno set on failure.
struct TV4l2Io {
    std::function<int(const char* path, int flags)> open;
    std::function<int(int fd)> close;
    std::function<int(int fd, unsigned long request, void* arg)> ioctl;
    std::function<void*(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset)> mmap;
    std::function<int(void* addr, std::size_t length)> munmap;
    std::function<int(pollfd* fds, nfds_t count, int timeoutMs)> poll;
};

// The operating system's own calls.
std::shared_ptr<const TV4l2Io> SystemIo();

// ioctl through the table, retried while interrupted by a signal (EINTR).
int XIoctl(const TV4l2Io& io, int fd, unsigned long request, void* arg);

} // namespace lumivo::video
