#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A work-stealing pool for one tree operation. Each worker keeps its own
// queue of tasks and runs the newest of its own first, so a walk stays depth
// first on every thread and holds few folders open; a worker with nothing
// left takes the oldest task of another, the largest piece of the tree that
// is still to do. Tasks add tasks as they find work (add()), preferably only
// while some worker waits for one (wantsWork()), so a walk that keeps every
// thread busy splits no further than it must.
//
// run() uses the calling thread as worker 0 and returns once every task has
// run, or once cancel() has dropped those not begun; a task polls its own
// cancel query for the part it is in. The other threads start only as tasks
// are queued for them, so a walk of a small folder starts none. An exception
// out of a task cancels the rest and is thrown again by run(). One run per
// pool.
//
// A task may wait for tasks it added (a folder for its subfolders, counted
// by a Counter); meanwhile its thread runs other queued tasks instead of
// blocking, so no number of waiting tasks can starve the pool.
//
// With Tables::own each thread the pool starts opens and closes descriptors
// in a table of its own (FdTable), out of the way of the one lock that every
// open and close of the process's table takes; run()'s own thread stays on
// the caller's. Its tasks then reach a descriptor of another thread only
// through a HandedFd.
class WorkPool {
public:
    using Task = std::function<void()>;
    // Counts unfinished tasks of one kind: raised by add(), lowered once
    // each of them has run and what it held is gone.
    using Counter = std::shared_ptr<std::atomic<int>>;
    // Whether run()'s own thread works as worker 0 or only waits while
    // threads of the pool do all of it (work that must run at the pool
    // threads' priority, not at that of whoever called).
    enum class Caller { works, waits };
    enum class Tables { shared, own };

    // `onThreadStart` runs first on each thread the pool starts (to lower
    // its priority, say), never on run()'s own thread; with Tables::own,
    // once the thread has its table.
    explicit WorkPool(int threads, std::function<void()> onThreadStart = {},
                      Tables tables = Tables::shared);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    int threads() const { return int(m_queues.size()); }

    // Queues a task: on the calling worker's own queue when called from a
    // task of this pool, on worker 0's otherwise. Dropped after a cancel.
    void add(Task task);
    // The same; each of `counters` (may be null) counts the task until it
    // has run or been dropped.
    void add(Task task, std::vector<Counter> counters);
    // Until `counter` is zero: on a worker of this pool, runs queued tasks,
    // its own newest first, else waits for one to end; elsewhere it only
    // waits. A cancel drops queued tasks, which lowers their counters.
    void waitFor(const Counter& counter);
    static Counter counter() { return std::make_shared<std::atomic<int>>(0); }
    // Tasks queued and waiting for a worker.
    long queued() const { return m_queued.load(std::memory_order_relaxed); }
    // Whether a task queued now would be taken at once: more workers wait
    // for one than there are tasks queued, or, with nothing queued, a
    // worker is still to start.
    bool wantsWork() const;
    // Drops the queued tasks and lets run() return once the running ones end.
    void cancel();
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // A cancel query for the tasks: true once the pool is cancelled, and a
    // cancel seen through `outer` by any worker cancels the pool, which
    // drops what the others have queued.
    std::function<bool()> cancelQuery(std::function<bool()> outer);
    void run(Caller caller = Caller::works);

    // The worker running the calling thread's task, 0 to threads() - 1; -1
    // outside this pool's tasks.
    int currentWorker() const;

    // The cores this process may run on (sched_getaffinity), at least 1.
    static int availableCores();
    // The process's cap on engine threads, 0 for none (the setting
    // engineThreads). Any thread may read it; the program sets it.
    static void setThreadCap(int cap);
    static int threadCap();
    // The threads an operation uses: the available cores, under the cap.
    static int threadCount();

private:
    struct Queued {
        Task task;
        std::vector<Counter> counters;
    };
    struct Queue {
        std::mutex lock;
        std::deque<Queued> tasks;
    };

    void work(int worker);
    bool take(int worker, Queued& task);
    // Runs a task taken from a queue and counts it as ended.
    void runTaken(Queued& task);
    // Counts a task as ended, run or dropped.
    void finishOne(std::vector<Counter>& counters);
    // Starts another worker while fewer run than there are threads and
    // tasks wait that no waiting worker will take.
    void startWorkers();

    std::vector<std::unique_ptr<Queue>> m_queues;
    const std::function<void()> m_onThreadStart;
    const Tables m_tables;
    // Tasks added and not yet ended (queued or running).
    std::atomic<long> m_outstanding{0};
    std::atomic<long> m_queued{0};
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_started{0};
    std::atomic<bool> m_running{false};
    std::mutex m_startLock;
    std::vector<std::thread> m_others;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_idleLock;
    std::condition_variable m_wake;
    std::exception_ptr m_failure;
};
