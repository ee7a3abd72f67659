/*
 * Runs posted tasks on a fixed set of threads, with the queue and the stop flag under one mutex
 * and one condition variable for every change. A task raises its counters when posted, is run by a
 * pool thread or by one helping in waitFor(), and then lowers them.
 */
#include "files/TransferWorkers.h"

#include "files/LowPriority.h"

#include <algorithm>
#include <chrono>

TransferWorkers::TransferWorkers(int threads) {
    const int count = std::max(1, threads);
    m_threads.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this] {
            LowPriority::applyToThisThread();
            serve();
        });
}

TransferWorkers::~TransferWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

std::size_t TransferWorkers::queued() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void TransferWorkers::post(Task task, std::vector<Counter> counters) {
    std::erase(counters, nullptr);
    // Raised before the task is queued: a thread could otherwise finish it first and take a
    // counter below zero.
    for (const Counter& c : counters)
        c->fetch_add(1);
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back({std::move(task), std::move(counters)});
    }
    m_changed.notify_one();
}

// Called with the lock held and a task queued; returns with the lock held.
void TransferWorkers::runOne(std::unique_lock<std::mutex>& lock) {
    Queued item = std::move(m_queue.back());
    m_queue.pop_back();
    // Unlocked while it runs, so the task can itself call post() or waitFor(), which take this
    // mutex.
    lock.unlock();
    item.task();
    item.task = nullptr; // what it holds goes before it counts as done
    lock.lock();
    // Lowered under the lock, so a waiter cannot miss the change between testing its counter and
    // going to sleep.
    for (const Counter& c : item.counters)
        c->fetch_sub(1);
    m_changed.notify_all();
}

void TransferWorkers::serve() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        // Empty here means stopping: tasks still queued at destruction are run before the threads
        // end.
        if (m_queue.empty())
            return;
        runOne(lock);
    }
}

void TransferWorkers::waitFor(const Counter& counter, bool help) {
    std::unique_lock lock(m_mutex);
    while (counter->load() > 0) {
        if (help && !m_queue.empty()) {
            runOne(lock);
            continue;
        }
        // Woken by every task that ends; the timeout only guards a missed wake.
        m_changed.wait_for(lock, std::chrono::milliseconds(100));
    }
}
