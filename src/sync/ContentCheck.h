#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QSet>

#include <functional>

class TaskContext;

// Compares files of two local trees by content: a SHA-256 checksum of each
// file on each side, computed on several threads at once (both trees are
// read at the same time, which is what a second disk wants), each file
// opened below its root by descriptors without following a link.
namespace ContentCheck {
// The paths among `paths` whose two files differ. Feeds the bytes read into
// the context's progress; throws Cancelled on a cancel, and Error when a file
// cannot be read. `threads` 0: WorkPool::threadCount().
QSet<QByteArray> differing(const QByteArray& leftRoot, const QByteArray& rightRoot,
                           const QByteArrayList& paths, TaskContext& context, int threads = 0);
// The checksum of one file below `root`.
QByteArray checksum(const QByteArray& root, const QByteArray& path,
                    const std::function<bool()>& isCancelled,
                    const std::function<void(qint64)>& onBytes);
} // namespace ContentCheck
