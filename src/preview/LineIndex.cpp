/*
 * Scans a file once on a worker thread, counting line breaks and recording where every 4096th line
 * starts. The constructor starts run(), which publishes the count through atomics and the
 * checkpoints under the mutex, and posts its signals to the object's own thread.
 * checkpointBefore() can be called during the scan and answers from the checkpoints stored so far.
 * The destructor asks the worker to stop and waits for it.
 */
#include "preview/LineIndex.h"

#include <QMetaObject>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

LineIndex::LineIndex(int fd, qint64 size, TextEncoding encoding, QObject* parent)
    : QObject(parent) {
    m_checkpoints.push_back(0);
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    m_thread = std::thread([this, own, size, encoding] { run(own, size, encoding); });
}

LineIndex::~LineIndex() {
    m_stop.store(true);
    // The worker uses this object's members, so it must end before they are destroyed.
    m_thread.join();
}

qint64 LineIndex::checkpointBefore(qint64 line, qint64* lineAtCheckpoint) const {
    const std::lock_guard lock(m_mutex);
    const auto index = qMin<qint64>(line / stride, static_cast<qint64>(m_checkpoints.size()) - 1);
    if (lineAtCheckpoint)
        *lineAtCheckpoint = index * stride;
    return m_checkpoints[static_cast<std::size_t>(index)];
}

void LineIndex::run(int fd, qint64 size, TextEncoding encoding) {
    const int unit = TextEncodings::unitSize(encoding);
    // UTF-16 line breaks are a 0x0A code unit at an even offset.
    const int newlineByte = encoding == TextEncoding::utf16be ? 1 : 0;
    std::vector<char> buffer(1 << 20);
    qint64 offset = 0;
    qint64 lines = 0;
    qint64 lastReport = 0;
    bool endsWithBreak = true;
    while (offset < size && !m_stop.load(std::memory_order_relaxed)) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const char* data = buffer.data();
        std::vector<qint64> found;
        if (unit == 1) {
            const char* at = data;
            const char* end = data + got;
            while ((at = static_cast<const char*>(std::memchr(at, '\n', end - at)))) {
                ++at;
                if (++lines % stride == 0)
                    found.push_back(offset + (at - data));
            }
        } else {
            for (ssize_t i = 0; i + 1 < got; i += 2) {
                if (data[i + newlineByte] == '\n' && data[i + 1 - newlineByte] == 0) {
                    if (++lines % stride == 0)
                        found.push_back(offset + i + 2);
                }
            }
        }
        endsWithBreak = data[got - unit + newlineByte] == '\n';
        offset += got - (got % unit);
        m_lines.store(lines);
        // Gathered per block, so the lock is taken at most once for each read.
        if (!found.empty()) {
            const std::lock_guard lock(m_mutex);
            m_checkpoints.insert(m_checkpoints.end(), found.begin(), found.end());
        }
        if (offset - lastReport >= (64 << 20)) {
            lastReport = offset;
            QMetaObject::invokeMethod(
                this, [this, lines, offset] { Q_EMIT progressed(lines, offset, false); },
                Qt::QueuedConnection);
        }
    }
    ::close(fd);
    if (m_stop.load())
        return;
    // A last line without a break still counts: "a\nb" has one break but two lines. An empty file
    // has none.
    if (size > 0 && !endsWithBreak)
        ++lines;
    // Stored before m_done, so whoever sees the scan done also sees the final count.
    m_lines.store(lines);
    m_done.store(true);
    QMetaObject::invokeMethod(
        this, [this, lines, offset] { Q_EMIT progressed(lines, offset, true); },
        Qt::QueuedConnection);
}
