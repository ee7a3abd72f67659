#include "tasks/WorkPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

namespace {
// A binary tree of tasks `depth` levels deep: each task adds its two children.
void addTree(WorkPool& pool, int depth, std::atomic<int>& ran, std::vector<std::atomic<int>>& runs,
             int index) {
    pool.add([&pool, depth, &ran, &runs, index] {
        ++ran;
        ++runs[std::size_t(index)];
        if (depth > 0) {
            addTree(pool, depth - 1, ran, runs, 2 * index + 1);
            addTree(pool, depth - 1, ran, runs, 2 * index + 2);
        }
    });
}
} // namespace

TEST(WorkPool, EveryTaskAddedByTasksRunsOnceWhateverTheThreadCount) {
    for (const int threads : {1, 2, 7}) {
        SCOPED_TRACE(threads);
        constexpr int depth = 12;
        const int total = (1 << (depth + 1)) - 1;
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(total));
        std::atomic<int> ran{0};
        WorkPool pool(threads);
        addTree(pool, depth, ran, runs, 0);
        pool.run();
        EXPECT_EQ(ran.load(), total);
        int once = 0;
        for (const auto& count : runs)
            once += count.load() == 1;
        EXPECT_EQ(once, total);
    }
}

TEST(WorkPool, IdleWorkersTakeQueuedTasksSoTheyRunAtOnce) {
    // Four tasks that each wait for all four to have started: only four
    // workers running them side by side get past the wait.
    constexpr int count = 4;
    WorkPool pool(count);
    std::mutex lock;
    std::condition_variable allIn;
    int started = 0;
    std::atomic<int> together{0};
    std::set<int> workers;
    for (int i = 0; i < count; ++i)
        pool.add([&] {
            std::unique_lock guard(lock);
            workers.insert(pool.currentWorker());
            ++started;
            allIn.notify_all();
            if (allIn.wait_for(guard, std::chrono::seconds(20), [&] { return started == count; }))
                ++together;
        });
    pool.run();
    EXPECT_EQ(together.load(), count);
    EXPECT_EQ(workers, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(pool.currentWorker(), -1) << "outside the pool's tasks";
}

TEST(WorkPool, WantsWorkWhileAWorkerWaitsForATask) {
    WorkPool pool(2);
    EXPECT_FALSE(pool.wantsWork()) << "no worker waits before the run";
    std::atomic<bool> sawWant{false};
    pool.add([&] {
        // The other worker finds nothing and waits: it then wants work.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pool.wantsWork() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        sawWant = pool.wantsWork();
    });
    pool.run();
    EXPECT_TRUE(sawWant.load());
}

TEST(WorkPool, CancelDropsWhatIsQueuedAndRunReturns) {
    WorkPool pool(3);
    std::atomic<int> ran{0};
    pool.add([&] {
        for (int i = 0; i < 1000; ++i)
            pool.add([&] { ++ran; });
        pool.cancel();
        pool.add([&] { ++ran; }); // after the cancel: never queued
    });
    pool.run();
    EXPECT_TRUE(pool.cancelled());
    // Workers may have taken some before the cancel landed, never all.
    EXPECT_LT(ran.load(), 1001);
}

TEST(WorkPool, AnExceptionFromATaskCancelsTheRestAndReachesRun) {
    WorkPool pool(2);
    pool.add([&] { throw std::runtime_error("broken"); });
    EXPECT_THROW(pool.run(), std::runtime_error);
    EXPECT_TRUE(pool.cancelled());
}

TEST(WorkPool, ThreadCountFollowsTheAllowedCoresUnderTheCap) {
    std::thread([] {
        // One allowed core: one thread whatever the cap.
        cpu_set_t one;
        CPU_ZERO(&one);
        cpu_set_t all;
        ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
        int first = 0;
        while (!CPU_ISSET(first, &all))
            ++first;
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(WorkPool::availableCores(), 1);
        WorkPool::setThreadCap(0);
        EXPECT_EQ(WorkPool::threadCount(), 1);
        WorkPool::setThreadCap(8);
        EXPECT_EQ(WorkPool::threadCount(), 1);
    }).join();
    const int cores = WorkPool::availableCores();
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(cores, CPU_COUNT(&all));
    WorkPool::setThreadCap(0);
    EXPECT_EQ(WorkPool::threadCount(), cores);
    WorkPool::setThreadCap(1);
    EXPECT_EQ(WorkPool::threadCount(), 1);
    WorkPool::setThreadCap(cores + 5);
    EXPECT_EQ(WorkPool::threadCount(), cores);
    WorkPool::setThreadCap(-3);
    EXPECT_EQ(WorkPool::threadCap(), 0);
    WorkPool::setThreadCap(0);
}

namespace {
int threadsOfThisProcess() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}
} // namespace

TEST(WorkPool, ARunWithNothingToShareStartsNoOtherThread) {
    const int before = threadsOfThisProcess();
    ASSERT_GT(before, 0);
    WorkPool pool(8);
    int during = 0;
    int worker = -1;
    pool.add([&] {
        during = threadsOfThisProcess();
        worker = pool.currentWorker();
    });
    pool.run();
    EXPECT_EQ(during, before);
    EXPECT_EQ(worker, 0);
}
