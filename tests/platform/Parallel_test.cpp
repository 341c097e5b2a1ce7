/*
 * Checks ForEachBlock and TProgressPacer. ForEachBlock splits a count of items into blocks that
 * run on worker threads and reports finished items through a done callback. TProgressPacer decides
 * when a progress figure is worth painting. Each ForEachBlock test sets the thread count with
 * SetKernelThreads through ThreadCount. The tests require every item to be handled once, done
 * figures that rise to the count, and an exception from any block or from done that reaches the
 * caller and stops the remaining work.
 */
#include "platform/core/Parallel.h"
#include "platform/core/ProgressPacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace lumivo;

namespace {

// Sets the kernel thread count for one scope and sets it back to 0 when the scope ends, so one
// case's setting doesn't carry into the next.
struct ThreadCount {
    explicit ThreadCount(int threads) { SetKernelThreads(threads); }
    ~ThreadCount() { SetKernelThreads(0); }
};

} // namespace

TEST(ForEachBlock, EveryItemOnceAndProgressInOrderEndingAtTheCount)
{
    struct Case {
        int threads, count, block, minItems;
    };
    // The fields are threads, count, block and minItems. The cases cover one thread, a single
    // item, one item per block and a minimum above the count. They also cover no items at all,
    // where done must still report 0.
    for (const Case& c : std::vector<Case>{{1, 100, 7, 0}, {2, 100, 7, 0}, {2, 1, 4, 0}, {3, 1000, 1, 0},
                                           {2, 100, 7, 1000}, {2, 0, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << "threads " << c.threads << " count " << c.count << " block " << c.block);
        ThreadCount threads(c.threads);
        // The counters are atomic because blocks may run on several threads at once.
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.count));
        std::vector<int> done;
        ForEachBlock(
            c.count, c.block,
            [&](int first, int last, int slot) {
                EXPECT_LE(last - first, c.block);
                EXPECT_GE(slot, 0);
                // slot stays below the thread count, so a block can use it to index per-thread
                // storage.
                EXPECT_LT(slot, c.threads);
                for (int i = first; i < last; ++i)
                    ++seen[i];
            },
            [&](int n) {
                // every item below n is finished when done(n) arrives
                for (int i = 0; i < n; ++i)
                    EXPECT_EQ(seen[i].load(), 1) << "item " << i << " before done(" << n << ")";
                done.push_back(n);
            },
            c.minItems);
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(seen[i].load(), 1) << "item " << i;
        ASSERT_FALSE(done.empty());
        // The last done figure equals the count, and the loop below requires the figures to rise
        // strictly, so no report repeats or goes back.
        EXPECT_EQ(done.back(), c.count);
        for (std::size_t k = 1; k < done.size(); ++k)
            EXPECT_LT(done[k - 1], done[k]);
    }
}

TEST(ForEachBlock, AFailureOnAnyThreadStopsTheRestAndReachesTheCaller)
{
    ThreadCount threads(2);
    for (bool inDone : {false, true}) {
        std::atomic<int> blocks{0};
        try {
            // There are 100000 one-item blocks that each sleep 50 microseconds, so the run lasts
            // long enough that an early stop shows in the block count.
            ForEachBlock(
                100000, 1,
                [&](int first, int, int) {
                    ++blocks;
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                    if (!inDone && first == 50)
                        throw std::runtime_error("work failed");
                },
                [&](int n) {
                    // Fails the done callback once progress reaches 50, so a throw from that
                    // callback is tested as well as one from a block.
                    if (inDone && n >= 50)
                        throw std::runtime_error("done failed");
                });
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), inDone ? "done failed" : "work failed");
        }
        // Fewer blocks than items proves the failure stopped the work still queued rather than
        // letting it finish.
        EXPECT_LT(blocks.load(), 100000) << "the remaining blocks were not stopped";
    }
}

TEST(ProgressPacer, PaintsWhenTheFigureMovesAtMostEveryFortyMillisecondsAndAtHundredOnceAFigureShows)
{
    TProgressPacer pacer;
    EXPECT_FALSE(pacer.Step(1));   // the first figure waits: a short operation paints nothing
    EXPECT_FALSE(pacer.Step(2));
    EXPECT_FALSE(pacer.Step(100)); // nothing shown yet, so nothing to complete
    pacer.Finished();
    EXPECT_FALSE(pacer.Step(0)); // a new operation starts afresh
    std::this_thread::sleep_for(std::chrono::milliseconds(TProgressPacer::kMinPaintMs + 5));
    // After a wait past kMinPaintMs, a figure that differs from the last one paints.
    EXPECT_TRUE(pacer.Step(7));
    EXPECT_FALSE(pacer.Step(7));   // same figure
    EXPECT_FALSE(pacer.Step(8));   // too soon after the last paint
    EXPECT_TRUE(pacer.Step(100));  // a bar that shows a figure always shows the end
    EXPECT_FALSE(pacer.Step(100));
}
