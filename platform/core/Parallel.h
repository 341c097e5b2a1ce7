#pragma once

#include <functional>

namespace lumivo {

// How many threads the picture kernels use, the calling thread included (at least 1). By default
// LUMIVO_KERNEL_THREADS when set, else the machine's hardware threads, at most 8.
int KernelThreads();
// 0 goes back to the default; 1 runs every kernel on the calling thread alone (tests run both ways).
void SetKernelThreads(int threads);

// Runs work(first, last, slot) over [0, count) in consecutive blocks of at most `block` items, on the calling
// thread and on up to KernelThreads() - 1 others; slot (0 .. KernelThreads() - 1) tells the threads apart so
// each can keep scratch memory of its own, and slot 0 is always the calling thread. The blocks' results must
// not depend on which thread ran them.
//
// done(n), when given, runs on the calling thread only, with n growing: every item below n is finished. It
// follows each block the calling thread finishes, and ends with done(count). Progress messages go there, so
// they stay in order and on the thread that owns the window.
//
// An exception from work or done stops the blocks not yet started, waits for the other threads and is
// rethrown on the calling thread (the first one wins). With fewer than minItemsForThreads items the work runs
// on the calling thread alone: a thread costs tens of microseconds to start.
void ForEachBlock(int count, int block, const std::function<void(int first, int last, int slot)>& work,
                  const std::function<void(int done)>& done = {}, int minItemsForThreads = 0);

namespace detail {
// Makes every ForEachBlock hand out one item at a time to all its threads, however little the work, so tests
// on small pictures go through the threaded path.
void ForceThreadsForSmallWork(bool force);
} // namespace detail

} // namespace lumivo
