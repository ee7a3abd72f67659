#pragma once

#include "tasks/UniqueFd.h"

#include <QByteArray>

#include <functional>
#include <vector>

#include <sys/stat.h>

// Copies one non-folder item (a file, a link, a FIFO or a device node) to a
// name that must not exist yet in an open folder, with its metadata: owner
// where permitted, mode, extended attributes (access control lists included)
// and times to the nanosecond. Links are copied as links. Both sides are
// named relative to folder descriptors and no link is followed on either. A
// failed or stopped copy removes what it created and throws (Error, or
// Cancelled when `progress` says stop).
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

    // `name` in `sourceFolder` was examined as `st` (not following links).
    // For a regular file the result holds an exclusive flock on the new file,
    // so that a cleaner of leftovers from crashed runs can tell it from a
    // file nobody works on; the caller keeps it until the file is renamed
    // into place or removed. Other items give an empty descriptor.
    UniqueFd copy(int sourceFolder, const QByteArray& name, const struct stat& st,
                  int destinationFolder, const QByteArray& destinationName,
                  const Progress& progress);

    // Metadata of one open item onto another (used for folders as well).
    static void copyMetadata(int sourceFd, const struct stat& st, int destinationFd);

private:
    UniqueFd copyRegular(int sourceFolder, const QByteArray& name, int destinationFolder,
                         const QByteArray& destinationName, const Progress& progress);
    void copyContents(int in, int out, qint64 expected, const Progress& progress);

    std::vector<char> m_buffer;
};
