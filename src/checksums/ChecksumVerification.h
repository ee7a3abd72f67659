#pragma once

#include "checksums/ChecksumReport.h"

#include <QByteArray>

class TaskContext;

// Checks the files a checksum file lists, as `sha256sum -c` run in the
// checksum file's folder does: the same lines, the same names (relative to
// that folder, links followed), the same verdicts. The files are hashed on
// the engine's threads; only regular files are read (a pipe or a device
// named in a hostile file cannot hold the job).
namespace ChecksumVerification {
// The largest checksum file read: a few million lines.
constexpr qint64 largestFile = qint64(512) * 1024 * 1024;

// `path` is the checksum file, never followed when a link. The algorithm
// comes from its name, else from its first lines. Throws Error when the
// file cannot be read, Cancelled when cancelled.
ChecksumReport perform(const QByteArray& path, TaskContext& context, int threads = 0);
} // namespace ChecksumVerification
