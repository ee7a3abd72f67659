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

namespace {
// A binary tree of tasks in which each waits for its two children: the
// shape of a copy, where a folder is finished only once its subfolders are.
// `done` marks a task whose wait has returned; it checks its children were
// done before it.
void addWaitingTree(WorkPool& pool, int depth, std::vector<std::atomic<int>>& done,
                    std::atomic<int>& early, int index, const WorkPool::Counter& parent) {
    pool.add(
        [&pool, depth, &done, &early, index] {
            if (depth > 0) {
                const WorkPool::Counter children = WorkPool::counter();
                addWaitingTree(pool, depth - 1, done, early, 2 * index + 1, children);
                addWaitingTree(pool, depth - 1, done, early, 2 * index + 2, children);
                pool.waitFor(children);
                if (!done[std::size_t(2 * index + 1)] || !done[std::size_t(2 * index + 2)])
                    ++early;
            }
            ++done[std::size_t(index)];
        },
        {parent});
}
} // namespace

TEST(WorkPool, TasksWaitingForTheirOwnRunOthersMeanwhileOnAnyThreadCount) {
    // One thread is the hard case: a task that only waited would wait
    // forever for children nobody else can run.
    for (const int threads : {1, 2, 7})
        for (const WorkPool::Caller caller : {WorkPool::Caller::works, WorkPool::Caller::waits}) {
            SCOPED_TRACE(threads);
            constexpr int depth = 10;
            std::vector<std::atomic<int>> done(std::size_t((1 << (depth + 1)) - 1));
            std::atomic<int> early{0};
            WorkPool pool(threads);
            const WorkPool::Counter all = WorkPool::counter();
            addWaitingTree(pool, depth, done, early, 0, all);
            pool.run(caller);
            EXPECT_EQ(all->load(), 0);
            EXPECT_EQ(early.load(), 0);
            for (const std::atomic<int>& d : done)
                ASSERT_EQ(d.load(), 1);
        }
}

TEST(WorkPool, AWaitingCallerLeavesEveryTaskToThePoolsOwnThreads) {
    thread_local bool prepared = false;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> onCaller{0}, unprepared{0}, ran{0};
    WorkPool pool(3, [] { prepared = true; });
    std::atomic<int> runs{0};
    for (int i = 0; i < 50; ++i)
        pool.add([&] {
            ++ran;
            onCaller += std::this_thread::get_id() == caller;
            unprepared += !prepared;
            for (int j = 0; j < 20; ++j)
                pool.add([&] { ++runs; });
        });
    pool.run(WorkPool::Caller::waits);
    EXPECT_EQ(ran.load(), 50);
    EXPECT_EQ(runs.load(), 1000);
    EXPECT_EQ(onCaller.load(), 0);
    EXPECT_EQ(unprepared.load(), 0);
    EXPECT_FALSE(prepared); // the caller's thread was left as it was
}

TEST(WorkPool, ACancelLowersTheCountersOfWhatItDrops) {
    WorkPool pool(1);
    const WorkPool::Counter children = WorkPool::counter();
    std::atomic<int> ran{0};
    int left = -1;
    pool.add([&] {
        for (int i = 0; i < 10; ++i)
            pool.add([&] { ++ran; }, {children});
        pool.cancel();
        pool.waitFor(children); // returns: nothing is left to lower it
        left = children->load();
    });
    pool.run();
    EXPECT_EQ(left, 0);
    EXPECT_EQ(ran.load(), 0);
}
