/* Loaded with LD_PRELOAD into a program run by a test: files under $LUMIVO_TEST_FULL_DIR live on a disk with
   $LUMIVO_TEST_FULL_ROOM bytes free (0 when unset), shared by all of them; a write past that takes what fits
   and then fails with ENOSPC, as a full file system does. Everything else is written as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static long long used;

static int OnFullDisk(int fd)
{
    const char* folder = getenv("LUMIVO_TEST_FULL_DIR");
    if (!folder || !*folder || fd < 0)
        return 0;
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return 0;
    path[n] = '\0';
    const size_t length = strlen(folder);
    return strncmp(path, folder, length) == 0 && path[length] == '/';
}

ssize_t write(int fd, const void* data, size_t size)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (!OnFullDisk(fd))
        return real(fd, data, size);
    const char* room = getenv("LUMIVO_TEST_FULL_ROOM");
    const long long left = (room ? atoll(room) : 0) - used;
    if (left <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = real(fd, data, (long long)size > left ? (size_t)left : size);
    if (n > 0)
        used += n;
    return n;
}
