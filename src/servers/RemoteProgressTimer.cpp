#include "servers/RemoteProgressTimer.h"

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
        next += interval;
        lock.unlock();
        struct stat st {};
        if (::stat(m_file.constData(), &st) == 0)
            m_progress.setBytesDone(m_base + st.st_size);
        lock.lock();
    }
}
