/*
 * Runs a function in a forked child process and polls every 2 ms for it to end, killing and
 * reaping it once the time limit passes. A failed fork and a timeout both return the default
 * result. Otherwise the result holds whether the child exited normally and its exit code.
 */
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivo::test {

TChildResult RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit)
{
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        // Remains the exit code when body throws.
        int code = 125;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return {};
        }
        ::usleep(2000);
    }
    TChildResult result;
    result.Finished = WIFEXITED(status);
    result.ExitCode = result.Finished ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace lumivo::test
