#pragma once

#include "sync/SyncEntry.h"
#include "sync/SyncRow.h"

#include <QByteArrayList>
#include <QSet>

#include <optional>

// The differences between two trees, in path order (a folder before what
// it holds). Folders on both sides are no difference of their own; a folder
// on one side only is one row, and so is everything inside it. Two files
// are equal when their sizes match and their times lie within the tolerance
// of each other; by content, when their sizes and checksums match, whatever
// their times. Links are equal when they point to the same text.
namespace TreeComparison {
struct Options {
    // File systems that store times to two seconds (FAT, some network ones)
    // must not make every file look changed.
    qint64 toleranceMs = 2000;
    // The paths of equally sized files whose contents differ; none: compare
    // by size and time.
    std::optional<QSet<QByteArray>> contentDiffers;
};

SyncRows compare(const SyncTree& left, const SyncTree& right, const Options& options);

// The files whose contents a comparison by content must check: files on
// both sides with equal sizes.
QByteArrayList contentCandidates(const SyncTree& left, const SyncTree& right);
} // namespace TreeComparison
