/*
 * Keeps a task's byte and item counts under one lock and derives its rate, fraction done and time
 * left from them. Byte counts are stored as samples timed on a clock that stands still during
 * pauses. A snapshot copies the state and works out the rate under the lock, so its fraction and
 * eta need no lock.
 */
#include "tasks/OperationProgress.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr double rateWindowSeconds = 5.0;
constexpr double minimumRateSpan = 1.0;
} // namespace

std::optional<double> OperationProgress::Snapshot::fraction() const {
    std::optional<double> result;
    if (bytesTotal && *bytesTotal > 0)
        result = double(bytesDone) / double(*bytesTotal);
    else if (itemsTotal && *itemsTotal > 0)
        result = double(itemsDone) / double(*itemsTotal);
    if (result)
        result = std::min(*result, 1.0);
    return result;
}

std::optional<double> OperationProgress::Snapshot::eta() const {
    if (!bytesTotal || !rate || *rate <= 0 || *bytesTotal < bytesDone)
        return std::nullopt;
    return double(*bytesTotal - bytesDone) / *rate;
}

double OperationProgress::systemClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Reading the start time calls m_clock, so m_clock must stay declared before m_started.
OperationProgress::OperationProgress(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&OperationProgress::systemClock))
    , m_started(m_clock()) {}

void OperationProgress::setTotals(std::optional<qint64> bytes, std::optional<qint64> items) {
    std::lock_guard guard(m_lock);
    if (bytes)
        m_state.bytesTotal = bytes;
    if (items)
        m_state.itemsTotal = items;
}

void OperationProgress::setBytesDone(qint64 bytes) {
    std::lock_guard guard(m_lock);
    m_state.bytesDone = bytes;
    const double t = runningTime();
    m_samples.push_back({t, bytes});
    // Samples at 0, 4 and 6 s: the one at 0 is dropped, leaving a span of 2 s. Two always stay, so
    // slow reports still give a rate.
    while (m_samples.size() > 2 && t - m_samples.front().time > rateWindowSeconds)
        m_samples.pop_front();
}

void OperationProgress::setItemsDone(qint64 items) {
    std::lock_guard guard(m_lock);
    m_state.itemsDone = items;
}

void OperationProgress::setCurrent(const QString& current) {
    std::lock_guard guard(m_lock);
    m_state.current = current;
}

OperationProgress::Snapshot OperationProgress::snapshot() const {
    std::lock_guard guard(m_lock);
    Snapshot result = m_state;
    result.elapsed = runningTime();
    result.rate.reset();
    if (!m_samples.empty()) {
        const Sample& oldest = m_samples.front();
        const Sample& newest = m_samples.back();
        const double span = newest.time - oldest.time;
        // Also keeps a lone sample, whose span is 0, from dividing by zero.
        if (span >= minimumRateSpan)
            result.rate = double(newest.bytes - oldest.bytes) / span;
    }
    return result;
}

double OperationProgress::runningTime() const {
    const double now = m_clock();
    // Started at 10, 3 s already paused, paused again since 20: at 25 this gives 25 - 10 - 3 - 5 =
    // 7, and stays 7 until the pause ends.
    const double open = m_pausedSince ? now - *m_pausedSince : 0;
    return now - m_started - m_paused - open;
}

OperationProgress::Pause::Pause(OperationProgress& progress)
    : m_progress(progress) {
    std::lock_guard guard(m_progress.m_lock);
    // Pauses may overlap; only the first stops the clock and only the last to end restarts it.
    if (m_progress.m_pauses++ == 0)
        m_progress.m_pausedSince = m_progress.m_clock();
}

OperationProgress::Pause::~Pause() {
    std::lock_guard guard(m_progress.m_lock);
    if (--m_progress.m_pauses == 0) {
        m_progress.m_paused += m_progress.m_clock() - *m_progress.m_pausedSince;
        m_progress.m_pausedSince.reset();
    }
}
