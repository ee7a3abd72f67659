/*
 * Reports the progress of a download by measuring, from a second thread, what has reached the
 * disk. The constructor starts the thread, which sleeps on a condition variable between
 * measurements, and stop() wakes and joins it. The lock guards only the stop flag.
 */
#include "servers/RemoteProgressTimer.h"

#include "files/FolderSizer.h"
#include "tasks/OperationProgress.h"

#include <chrono>

#include <sys/stat.h>

RemoteProgressTimer::RemoteProgressTimer(OperationProgress& progress, QByteArray file, qint64 base)
    : m_progress(progress)
    , m_file(std::move(file))
    , m_base(base)
    , m_thread([this] { run(); }) {}

RemoteProgressTimer::~RemoteProgressTimer() {
    stop();
}

// May be called repeatedly. Once it returns on another thread, the joined worker reports nothing
// more, so the caller can set the final byte count without having it overwritten.
void RemoteProgressTimer::stop() {
    {
        std::lock_guard guard(m_lock);
        m_stopped = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void RemoteProgressTimer::run() {
    constexpr auto interval = std::chrono::milliseconds(250);
    // Fixed deadlines, so the firings do not drift by the time each one takes.
    auto next = std::chrono::steady_clock::now() + interval;
    std::unique_lock lock(m_lock);
    while (!m_wake.wait_until(lock, next, [this] { return m_stopped; })) {
        // Firings are due at 250, 500 and 750 ms; after a measurement that overran its slot, the
        // next wait returns at once.
        next += interval;
        // Released while measuring: stop() needs the lock to set the flag, and the sizer's
        // callback below takes it too, which would deadlock if it were still held.
        lock.unlock();
        struct stat st {};
        if (::lstat(m_file.constData(), &st) != 0) {
            // Not made yet.
        } else if (S_ISDIR(st.st_mode)) {
            // A tree the client fetches whole: what it holds so far.
            m_progress.setBytesDone(m_base + qint64(FolderSizer(false,
                                                                [this] {
                                                                    std::lock_guard guard(m_lock);
                                                                    return m_stopped;
                                                                })
                                                        .measure(m_file)
                                                        .logical));
        } else {
            m_progress.setBytesDone(m_base + st.st_size);
        }
        lock.lock();
    }
}
