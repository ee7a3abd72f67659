#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// Byte and item counts of one running task, written by its worker and read by
// whoever watches it. The rate is measured over the last five seconds of
// samples (never fewer than two), not since the start.
class OperationProgress {
public:
    // Seconds on a monotonic scale; only differences matter.
    using Clock = std::function<double()>;

    struct Snapshot {
        QString current;
        qint64 bytesDone = 0;
        std::optional<qint64> bytesTotal;
        qint64 itemsDone = 0;
        std::optional<qint64> itemsTotal;
        double elapsed = 0;
        std::optional<double> rate;

        // Bytes when a byte total is known, else items; capped at 1.
        std::optional<double> fraction() const;
        // Seconds left at the current rate, when that can be told.
        std::optional<double> eta() const;
    };

    explicit OperationProgress(Clock clock = {});
    OperationProgress(const OperationProgress&) = delete;
    OperationProgress& operator=(const OperationProgress&) = delete;

    // An absent total leaves the current one unchanged.
    void setTotals(std::optional<qint64> bytes, std::optional<qint64> items);
    void setBytesDone(qint64 bytes);
    void setItemsDone(qint64 items);
    void setCurrent(const QString& current);

    Snapshot snapshot() const;

    // While one lives the task's clock stands still: the time a question
    // waits for its answer counts in neither the rate nor the elapsed time.
    class Pause {
    public:
        explicit Pause(OperationProgress& progress);
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        OperationProgress& m_progress;
    };

    static double systemClock();

private:
    struct Sample {
        double time;
        qint64 bytes;
    };

    // Seconds since the start, the paused ones left out. Under m_lock.
    double runningTime() const;

    mutable std::mutex m_lock;
    Clock m_clock;
    double m_started;
    double m_paused = 0; // seconds of pauses that have ended
    std::optional<double> m_pausedSince;
    int m_pauses = 0;
    Snapshot m_state;
    std::deque<Sample> m_samples;
};
