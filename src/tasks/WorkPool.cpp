#include "tasks/WorkPool.h"

#include "tasks/FdTable.h"

#include <algorithm>

#include <sched.h>

namespace {
std::atomic<int> threadCapSetting{0};

struct Running {
    const WorkPool* pool = nullptr;
    int worker = -1;
};
thread_local Running running;

// Restores what the thread ran before (a pool's task may run another pool).
class RunningScope {
public:
    RunningScope(const WorkPool* pool, int worker)
        : m_saved(running) {
        running = {pool, worker};
    }
    ~RunningScope() { running = m_saved; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    Running m_saved;
};
} // namespace

WorkPool::WorkPool(int threads, std::function<void()> onThreadStart, Tables tables)
    : m_onThreadStart(std::move(onThreadStart))
    , m_tables(tables) {
    const int count = std::max(threads, 1);
    m_queues.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        m_queues.push_back(std::make_unique<Queue>());
}

WorkPool::~WorkPool() = default;

int WorkPool::currentWorker() const {
    return running.pool == this ? running.worker : -1;
}

void WorkPool::add(Task task) {
    add(std::move(task), {});
}

void WorkPool::add(Task task, std::vector<Counter> counters) {
    if (cancelled())
        return;
    std::erase(counters, nullptr);
    for (const Counter& c : counters)
        c->fetch_add(1);
    const int own = currentWorker();
    Queue& queue = *m_queues[std::size_t(own < 0 ? 0 : own)];
    m_outstanding.fetch_add(1);
    {
        std::lock_guard guard(queue.lock);
        queue.tasks.push_back({std::move(task), std::move(counters)});
    }
    m_queued.fetch_add(1);
    startWorkers();
    if (m_waiting.load() > 0) {
        // Taken under the lock a waiter checks its condition in, so the
        // wake cannot fall between its check and its wait. All: one woken
        // might be a thread that waits for something else (run()'s caller,
        // a task waiting for its own), which would swallow a single wake.
        std::lock_guard guard(m_idleLock);
        m_wake.notify_all();
    }
}

bool WorkPool::wantsWork() const {
    if (cancelled() || !m_running.load(std::memory_order_relaxed))
        return false;
    const long queued = m_queued.load(std::memory_order_relaxed);
    return m_waiting.load(std::memory_order_relaxed) > queued ||
           (queued == 0 && m_started.load(std::memory_order_relaxed) < threads());
}

void WorkPool::startWorkers() {
    if (!m_running.load() || m_started.load() >= threads())
        return;
    std::lock_guard guard(m_startLock);
    while (m_started.load() < threads() && m_queued.load() > m_waiting.load()) {
        const int worker = m_started.fetch_add(1);
        m_others.emplace_back([this, worker, from = FdTable::current()]() mutable {
            FdTable::inherit(std::move(from));
            if (m_tables == Tables::own)
                FdTable::makePrivate();
            if (m_onThreadStart)
                m_onThreadStart();
            work(worker);
        });
    }
}

std::function<bool()> WorkPool::cancelQuery(std::function<bool()> outer) {
    return [this, outer = std::move(outer)] {
        if (cancelled())
            return true;
        if (!outer())
            return false;
        cancel();
        return true;
    };
}

void WorkPool::cancel() {
    m_cancelled.store(true);
    for (const auto& queue : m_queues) {
        std::deque<Queued> dropped;
        {
            std::lock_guard guard(queue->lock);
            dropped.swap(queue->tasks);
        }
        // Destroyed outside the lock: a task may own resources (descriptors).
        // Each before it counts as ended, so that a descriptor a dropped
        // task gives back to its table is there when the threads on that
        // table last close what was given back.
        m_queued.fetch_sub(long(dropped.size()));
        for (Queued& task : dropped) {
            task.task = nullptr;
            finishOne(task.counters);
        }
    }
    std::lock_guard guard(m_idleLock);
    m_wake.notify_all();
}

void WorkPool::run(Caller caller) {
    if (caller == Caller::works) {
        m_started = 1;
        m_running = true;
        // Worker 0 takes one of what is queued; the rest may need others.
        m_queued.fetch_sub(1);
        startWorkers();
        m_queued.fetch_add(1);
        work(0);
    } else {
        m_running = true;
        startWorkers();
        std::unique_lock lock(m_idleLock);
        m_wake.wait(lock, [this] { return m_outstanding.load() == 0; });
    }
    // Nothing runs any more, so nothing starts another worker.
    std::vector<std::thread> others;
    {
        std::lock_guard guard(m_startLock);
        others.swap(m_others);
    }
    for (std::thread& thread : others)
        thread.join();
    FdTable::closeGivenBack();
    if (m_failure)
        std::rethrow_exception(m_failure);
}

bool WorkPool::take(int worker, Queued& task) {
    // The newest of its own, then the oldest of the others, starting next
    // to itself so the thieves spread over the victims.
    {
        Queue& own = *m_queues[std::size_t(worker)];
        std::lock_guard guard(own.lock);
        if (!own.tasks.empty()) {
            task = std::move(own.tasks.back());
            own.tasks.pop_back();
            m_queued.fetch_sub(1);
            return true;
        }
    }
    const int count = threads();
    for (int step = 1; step < count; ++step) {
        Queue& other = *m_queues[std::size_t((worker + step) % count)];
        std::lock_guard guard(other.lock);
        if (!other.tasks.empty()) {
            task = std::move(other.tasks.front());
            other.tasks.pop_front();
            m_queued.fetch_sub(1);
            return true;
        }
    }
    return false;
}

void WorkPool::finishOne(std::vector<Counter>& counters) {
    bool counted = false;
    for (const Counter& c : counters)
        counted = c->fetch_sub(1) == 1 || counted;
    counters.clear();
    // Whoever waits for a counter or for the end checks under this lock.
    if (m_outstanding.fetch_sub(1) == 1 || counted) {
        std::lock_guard guard(m_idleLock);
        m_wake.notify_all();
    }
}

void WorkPool::runTaken(Queued& task) {
    try {
        task.task();
    } catch (...) {
        {
            std::lock_guard guard(m_idleLock);
            if (!m_failure)
                m_failure = std::current_exception();
        }
        cancel();
    }
    // What the task holds goes before it counts as ended.
    task.task = nullptr;
    finishOne(task.counters);
}

void WorkPool::waitFor(const Counter& counter) {
    if (!counter)
        return;
    const int worker = currentWorker();
    while (counter->load() > 0) {
        FdTable::closeGivenBack();
        if (worker >= 0) {
            Queued task;
            if (take(worker, task)) {
                runTaken(task);
                continue;
            }
        }
        std::unique_lock lock(m_idleLock);
        // A worker waiting here takes what is queued, as an idle one does.
        const int waiting = worker >= 0 ? 1 : 0;
        m_waiting.fetch_add(waiting);
        m_wake.wait(lock, [&] { return counter->load() == 0 || (waiting && m_queued.load() > 0); });
        m_waiting.fetch_sub(waiting);
    }
}

void WorkPool::work(int worker) {
    const RunningScope scope(this, worker);
    for (;;) {
        // What other threads took from this one, or dropped, is closed here,
        // in the table it was opened in.
        FdTable::closeGivenBack();
        Queued task;
        if (take(worker, task)) {
            runTaken(task);
            continue;
        }
        std::unique_lock lock(m_idleLock);
        if (m_outstanding.load() == 0) {
            // Every task has ended, so nothing more comes back to close.
            lock.unlock();
            FdTable::closeGivenBack();
            return;
        }
        m_waiting.fetch_add(1);
        // A task added or the last one ended since the check above has
        // notified under this lock, or changed what the predicate reads.
        m_wake.wait(lock, [this] { return m_queued.load() > 0 || m_outstanding.load() == 0; });
        m_waiting.fetch_sub(1);
    }
}

int WorkPool::availableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return std::max(1, int(std::thread::hardware_concurrency()));
    return std::max(1, CPU_COUNT(&set));
}

void WorkPool::setThreadCap(int cap) {
    threadCapSetting.store(std::max(cap, 0));
}

int WorkPool::threadCap() {
    return threadCapSetting.load();
}

int WorkPool::threadCount() {
    const int cores = availableCores();
    const int cap = threadCap();
    return cap > 0 ? std::min(cap, cores) : cores;
}
