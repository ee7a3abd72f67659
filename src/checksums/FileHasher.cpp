/*
 * Feeds a descriptor's content to a Qt hash piece by piece, asking for a cancel between reads.
 */
#include "checksums/FileHasher.h"

#include "base/Error.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Allocated once and reused for each file; it can stay uninitialized because read() fills it
// before use.
FileHasher::FileHasher()
    : m_buffer(qsizetype(bufferSize), Qt::Uninitialized) {}

QByteArray FileHasher::hash(int fd, QCryptographicHash::Algorithm algorithm,
                            const CancelQuery& isCancelled, std::atomic<qint64>& done) {
    // The kernel reads ahead further for a file read once front to back.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    QCryptographicHash hash(algorithm);
    for (;;) {
        if (isCancelled && isCancelled())
            throw Cancelled();
        const ssize_t got = ::read(fd, m_buffer.data(), bufferSize);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Error::posix(errno);
        }
        if (got == 0)
            break;
        // A read may return less than the buffer holds, so only the bytes just read are added;
        // what lies behind them is left from earlier reads.
        hash.addData(QByteArrayView(m_buffer.constData(), got));
        done.fetch_add(got, std::memory_order_relaxed);
    }
    return hash.result().toHex();
}
