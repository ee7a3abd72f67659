#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The threads of one transfer, at low priority (see LowPriority). Tasks are
// taken newest first, so a thread stays in the part of the tree it just
// split off and the number of folders open at once stays small. A task that
// must wait for tasks of its own (a folder for its subfolders) runs queued
// ones meanwhile instead of blocking a thread, so no number of waiting tasks
// can starve the pool. Tasks must not throw.
class TransferWorkers {
public:
    using Task = std::function<void()>;
    // Counts unfinished tasks of one kind (the children of a folder, say):
    // raised by post(), lowered when each of them has run.
    using Counter = std::shared_ptr<std::atomic<int>>;

    explicit TransferWorkers(int threads);
    ~TransferWorkers();
    TransferWorkers(const TransferWorkers&) = delete;
    TransferWorkers& operator=(const TransferWorkers&) = delete;

    int threads() const { return int(m_threads.size()); }
    // Tasks waiting for a thread.
    std::size_t queued() const;

    // Queues `task`; each of `counters` (may be null) counts it until it has run.
    void post(Task task, std::vector<Counter> counters);
    // Until `counter` is zero, waits for tasks to end; with `help` (on a
    // pool thread) it runs queued ones meanwhile.
    void waitFor(const Counter& counter, bool help = true);

    static Counter counter() { return std::make_shared<std::atomic<int>>(0); }

private:
    struct Queued {
        Task task;
        std::vector<Counter> counters;
    };
    void runOne(std::unique_lock<std::mutex>& lock);
    void serve();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Queued> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
