#pragma once

#include <chrono>
#include <functional>

namespace lumivo::test {

// What became of a body run in a child process.
struct TChildResult {
    bool Finished = false; // ended by itself within the limit; otherwise it was killed
    int ExitCode = -1;     // the body's result when Finished
};

// Runs body in a forked child and waits for it at most `limit`; a child still running then is killed, so a read
// that would never end fails the test instead of holding it. The body's int is the child's exit code (an
// exception leaving it gives 125). Use only for code without windows.
TChildResult RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit);

} // namespace lumivo::test
