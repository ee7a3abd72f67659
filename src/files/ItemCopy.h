#pragma once

#include <QByteArray>

#include <functional>
#include <vector>

#include <sys/stat.h>

// Copies one non-folder item (a file, a link, a FIFO or a device node) to a
// path that must not exist yet, with its metadata: owner where permitted,
// mode, extended attributes (access control lists included) and times to the
// nanosecond. Links are copied as links. A failed or stopped copy removes
// what it created and throws (Error, or Cancelled when `progress` says stop).
class ItemCopy {
public:
    // Told the bytes copied so far of the current file after every chunk;
    // returns false to stop the copy.
    using Progress = std::function<bool(qint64 copied)>;

    // Contents move in chunks, with a progress call (and so a chance to
    // cancel) after each. A chunk starts at 1 MiB and grows while copying one
    // takes well under `chunkSeconds`, so fast disks are not slowed by many
    // small calls and slow ones still report and stop promptly.
    static constexpr std::size_t chunkSize = 1024 * 1024;
    static constexpr std::size_t smallestChunk = 128 * 1024;
    static constexpr std::size_t largestChunk = 64 * 1024 * 1024;

    bool useCloning = true;
    double chunkSeconds = 0.05;

    // `source` was examined as `st` (not following links).
    void copy(const QByteArray& source, const struct stat& st, const QByteArray& destination,
              const Progress& progress);

    // Metadata of one open item onto another (used for folders as well).
    static void copyMetadata(int sourceFd, const struct stat& st, int destinationFd);

private:
    void copyRegular(const QByteArray& source, const QByteArray& destination,
                     const Progress& progress);
    void copyContents(int in, int out, qint64 expected, const Progress& progress);

    std::vector<char> m_buffer;
};
