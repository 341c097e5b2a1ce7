/*
 * Splits the index range [0, count) into blocks and runs them on the calling thread plus up to
 * KernelThreads()-1 helper threads. Progress reaches done as the end of the unbroken run of
 * finished blocks, in increasing order. The thread count comes from SetKernelThreads, else from a
 * cached environment or hardware default. A test switch forces one-item blocks. The first
 * exception stops new blocks from being handed out and is rethrown once every helper has joined.
 */
#include "platform/core/Parallel.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lumivo {

namespace {

std::atomic<int> g_threads{0};
std::atomic<bool> g_forceThreads{false};

// LUMIVO_KERNEL_THREADS=N chooses the count for a run; otherwise the hardware threads, at most 8.
int DefaultThreads()
{
    // Computed once per process, so later changes to the variable are not seen.
    static const int threads = [] {
        const int asked = qEnvironmentVariableIntValue("LUMIVO_KERNEL_THREADS");
        if (asked > 0)
            return std::min(asked, 64);
        return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    }();
    return threads;
}

} // namespace

int KernelThreads()
{
    int threads = g_threads.load(std::memory_order_relaxed);
    return threads > 0 ? threads : DefaultThreads();
}

// Zero or a negative count goes back to the default.
void SetKernelThreads(int threads) { g_threads.store(std::max(threads, 0), std::memory_order_relaxed); }

void ForEachBlock(int count, int block, const std::function<void(int, int, int)>& work,
                  const std::function<void(int)>& done, int minItemsForThreads)
{
    if (count <= 0) {
        if (done)
            done(0);
        return;
    }
    block = std::max(block, 1);
    if (g_forceThreads.load(std::memory_order_relaxed)) {
        block = 1;
        minItemsForThreads = 0;
    }
    // Ceiling division: count 10 with block 4 gives 3 blocks, [0,4), [4,8) and [8,10).
    const int blocks = (count - 1) / block + 1;
    const int threads = std::min(KernelThreads(), blocks);
    // The serial path uses slot 0 only and reports each block's end right after it.
    if (threads <= 1 || count < minItemsForThreads) {
        for (int first = 0; first < count; first += block) {
            const int last = std::min(count, first + block);
            work(first, last, 0);
            if (done)
                done(last);
        }
        return;
    }

    // Blocks are handed out in order from one counter; finished[b] marks block b done, so the calling thread
    // can report how far the unbroken run of finished blocks reaches.
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::unique_ptr<std::atomic<bool>[]> finished(new std::atomic<bool>[static_cast<std::size_t>(blocks)]);
    for (int b = 0; b < blocks; ++b)
        finished[b].store(false, std::memory_order_relaxed);
    std::mutex errorLock;
    std::exception_ptr error;
    auto fail = [&](std::exception_ptr e) {
        std::lock_guard<std::mutex> lock(errorLock);
        if (!error)
            error = e;
        // Only blocks not yet started are skipped; blocks already running still finish.
        stop.store(true);
    };
    auto runBlock = [&](int slot) -> bool {
        if (stop.load(std::memory_order_relaxed))
            return false;
        const int b = next.fetch_add(1);
        if (b >= blocks)
            return false;
        const int first = b * block;
        work(first, std::min(count, first + block), slot);
        finished[b].store(true, std::memory_order_release);
        return true;
    };

    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(threads - 1));
    for (int slot = 1; slot < threads; ++slot)
        helpers.emplace_back([&, slot] {
            try {
                while (runBlock(slot)) {
                }
            } catch (...) {
                fail(std::current_exception());
            }
        });

    int reported = 0; // blocks whose end was passed to done
    try {
        while (runBlock(0)) {
            // Scans from the first unreported block, so with block 4, blocks 0 and 2 finished give
            // done(4), never 8 or 10 before block 1 is done.
            int reach = reported;
            while (reach < blocks && finished[reach].load(std::memory_order_acquire))
                ++reach;
            if (reach > reported) {
                reported = reach;
                if (done)
                    done(std::min(count, reported * block));
            }
        }
    } catch (...) {
        fail(std::current_exception());
    }
    // The helpers refer to next, finished and error on this stack, so all must be joined before
    // returning or rethrowing.
    for (auto& helper : helpers)
        helper.join();
    if (error)
        std::rethrow_exception(error);
    // Reached only without error, when every block has finished, so the last report is always
    // count.
    if (done) {
        // the blocks the other threads finished last
        while (reported < blocks) {
            ++reported;
            done(std::min(count, reported * block));
        }
    }
}

namespace detail {
void ForceThreadsForSmallWork(bool force) { g_forceThreads.store(force, std::memory_order_relaxed); }
} // namespace detail

} // namespace lumivo
