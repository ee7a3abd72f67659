#pragma once

#include "preview/TextEncoding.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Counts the lines of a text file on a thread of its own and keeps the
// offset of every `stride`-th line start, so the viewer can say how long
// the file is and find a line without reading the file again. Reads in
// blocks, never the whole file; stops within one block when destroyed.
class LineIndex : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 stride = 4096;

    // `fd` is duplicated; the caller's stays its own.
    LineIndex(int fd, qint64 size, TextEncoding encoding, QObject* parent = nullptr);
    ~LineIndex() override;

    // Lines seen so far (a last line without a line break counts once done).
    qint64 lines() const { return m_lines.load(); }
    bool isDone() const { return m_done.load(); }
    // The offset of the start of the greatest indexed line at or before `line`.
    qint64 checkpointBefore(qint64 line, qint64* lineAtCheckpoint) const;

Q_SIGNALS:
    // Now and then while counting, and once at the end (queued to the
    // object's thread).
    void progressed(qint64 lines, qint64 bytesScanned, bool done);

private:
    void run(int fd, qint64 size, TextEncoding encoding);

    std::atomic_bool m_stop{false};
    std::atomic<qint64> m_lines{0};
    std::atomic_bool m_done{false};
    mutable std::mutex m_mutex;
    std::vector<qint64> m_checkpoints; // guarded by m_mutex
    std::thread m_thread;
};
