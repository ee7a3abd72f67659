#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <atomic>
#include <functional>

// Hashes what one open descriptor holds, from its start, in large reads
// into a buffer of its own (one hasher per thread).
class FileHasher {
public:
    using CancelQuery = std::function<bool()>;

    static constexpr std::size_t bufferSize = 1024 * 1024;

    FileHasher();

    // The lower-case hexadecimal hash; throws Error on a read failure and
    // Cancelled when `isCancelled` says so (asked before every read). Adds
    // the bytes read to `done` as it goes.
    QByteArray hash(int fd, QCryptographicHash::Algorithm algorithm, const CancelQuery& isCancelled,
                    std::atomic<qint64>& done);

private:
    QByteArray m_buffer;
};
