/*
 * Builds the input for folder-comparison tests and reads back what is on disk. A test fills a
 * TempTree, fixes file times with setTime, then calls compareSides, which reads "left" and "right"
 * into SyncTrees under one filter and hands both to TreeComparison. Times must be set before the
 * compare, because the trees are read at that moment.
 */
#pragma once

#include "kit/TempTree.h"
#include "sync/ContentCheck.h"
#include "sync/LocalTree.h"
#include "sync/SyncFilter.h"
#include "sync/SyncPlan.h"
#include "sync/SyncRun.h"
#include "sync/TreeComparison.h"
#include "tasks/TaskContext.h"

#include <QByteArray>
#include <QByteArrayList>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

// Sets a local item's modification time, `seconds` after a fixed moment.
inline void setTime(const QByteArray& path, double seconds) {
    const double at = 1700000000.0 + seconds;
    timespec times[2];
    times[0].tv_sec = time_t(at);
    // Only the fraction is left once the whole seconds are taken off: 10.3 becomes 1700000010 s
    // and about 300,000,000 ns.
    times[0].tv_nsec = long((at - double(times[0].tv_sec)) * 1e9);
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Every path below `root`, folders with a trailing "/", sorted; bytes.
inline QByteArrayList listTree(const QByteArray& root, const QByteArray& prefix = {}) {
    QByteArrayList out;
    DIR* dir = ::opendir((root + '/' + prefix).constData());
    if (!dir)
        return {"<unreadable>"};
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Zeroed, so an entry whose lstat fails has no folder bit and is listed as a plain name.
        // lstat keeps a link to a folder from being walked into.
        struct stat st {};
        ::lstat((root + '/' + prefix + name).constData(), &st);
        if (S_ISDIR(st.st_mode)) {
            out << prefix + name + '/';
            out << listTree(root, prefix + name + '/');
        } else {
            out << prefix + name;
        }
    }
    ::closedir(dir);
    // readdir gives no fixed order, so sorting makes the lists comparable.
    std::sort(out.begin(), out.end());
    return out;
}

// The two folders "left" and "right" of `tree`, compared.
inline SyncRows compareSides(const TempTree& tree, bool byContent = false,
                             const SyncFilter& filter = {}) {
    TaskContext context;
    const SyncTree left = LocalTree::read(tree.path("left"), filter, context);
    const SyncTree right = LocalTree::read(tree.path("right"), filter, context);
    TreeComparison::Options options;
    if (byContent) {
        // Contents are read only on request, and only for the candidates the comparison names.
        options.contentDiffers =
            ContentCheck::differing(tree.path("left"), tree.path("right"),
                                    TreeComparison::contentCandidates(left, right), context);
    }
    return TreeComparison::compare(left, right, options);
}

inline SyncSide localSide(const QByteArray& path) {
    return SyncSide{Location::local(path), nullptr};
}
