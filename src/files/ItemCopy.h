#pragma once

#include "files/FileDataCopy.h"

#include <QByteArray>

#include <sys/stat.h>

// Copies one non-folder item (a file, a link, a FIFO or a device node) to a
// path that must not exist yet, with its metadata: owner where permitted,
// mode, extended attributes (access control lists included) and times to the
// nanosecond. Links are copied as links. A failed or stopped copy removes
// what it created and throws (Error, or Cancelled when `progress` says stop).
class ItemCopy {
public:
    // See FileDataCopy: how far into the current file the copy has got.
    using Progress = FileDataCopy::Progress;

    bool useCloning = true;
    double chunkSeconds = 0.05;

    // `source` was examined as `st` (not following links). Returns false when
    // the destination could not hold some of the metadata (see MetadataCopy).
    [[nodiscard]] bool copy(const QByteArray& source, const struct stat& st,
                            const QByteArray& destination, const Progress& progress);

private:
    bool copyRegular(const QByteArray& source, const QByteArray& destination,
                     const Progress& progress);

    FileDataCopy m_data;
};
