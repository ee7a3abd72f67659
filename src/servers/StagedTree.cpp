/*
 * Keeps a tree in a private staging folder and then moves its files by rename into the target,
 * merging with what is there. The constructor makes the staging folder, the tree must stand under
 * m_root before settle runs, and the destructor removes whatever was not moved. The walk goes
 * folder by folder through open descriptors and takes only names in the listing. Nothing is rolled
 * back: when settle throws, files already moved stay in the target.
 */
#include "servers/StagedTree.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "base/UniqueFd.h"
#include "files/TreeRemoval.h"
#include "servers/ShownPath.h"
#include "tasks/TaskContext.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A link in the last place of the name is refused; the result is then invalid and errno tells the
// caller why.
UniqueFd openFolder(int at, const QByteArray& name) {
    return UniqueFd(
        ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

QByteArray below(const QByteArray& relative, const QByteArray& name) {
    return relative.isEmpty() ? name : relative + '/' + name;
}

} // namespace

StagedTree::StagedTree(const QByteArray& target)
    : m_target(PathNames::standardized(target)) {
    // A fresh name made with mode 0700 by this call alone: a folder someone
    // else prepared under that name is never used.
    for (int attempt = 0;; ++attempt) {
        const QByteArray folder = PathNames::partialName(m_target);
        if (::mkdir(folder.constData(), 0700) == 0) {
            m_folder = folder;
            break;
        }
        // Only a taken name is tried again: attempts 0 to 100 may meet EEXIST, and attempt 101
        // throws it.
        if (errno != EEXIST || attempt > 100)
            throw Error::posix(errno, shown(folder));
    }
    m_root = m_folder + "/tree";
}

StagedTree::~StagedTree() {
    removeTree(m_folder);
}

qint64 StagedTree::settle(const QList<Node>& listing, const OnConflict& onConflict,
                          const Arriving& arriving, TaskContext& ctx) {
    const UniqueFd from(openFolder(AT_FDCWD, m_root));
    if (!from.valid())
        throw Error::posix(errno, shown(m_root));
    // EEXIST also comes for a plain file of that name; O_DIRECTORY in the open below refuses it.
    if (::mkdir(m_target.constData(), 0777) != 0 && errno != EEXIST)
        throw Error::posix(errno, shown(m_target));
    // The target itself may be a link to a folder, as the walk took it;
    // nothing inside it is followed.
    const UniqueFd to(::open(m_target.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!to.valid())
        throw Error::posix(errno, shown(m_target));
    return settleFolder(from.get(), to.get(), listing, {}, onConflict, arriving, ctx);
}

// Returns the bytes of the files moved. With files of 10 and 20 bytes, the second skipped, the
// result is 10.
qint64 StagedTree::settleFolder(int from, int to, const QList<Node>& listing,
                                const QByteArray& relative, const OnConflict& onConflict,
                                const Arriving& arriving, TaskContext& ctx) {
    qint64 bytes = 0;
    for (const Node& node : listing) {
        ctx.checkCancelled();
        const QByteArray path = below(relative, node.name);
        const QByteArray finalPath = m_target + '/' + path;
        const char* name = node.name.constData();
        struct stat staged {};
        if (::fstatat(from, name, &staged, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone from the server between its listing and the download:
            // the client reports any file it could not fetch.
            if (errno == ENOENT)
                continue;
            throw Error::posix(errno, shown(finalPath));
        }
        if (S_ISDIR(staged.st_mode)) {
            if (::mkdirat(to, name, 0777) != 0 && errno != EEXIST)
                throw Error::posix(errno, shown(finalPath));
            const UniqueFd inner(openFolder(from, node.name));
            const UniqueFd there(openFolder(to, node.name));
            // mkdirat takes a file or link at this name as EEXIST, so it is stopped here, before
            // anything is moved through it.
            if (!inner.valid() || !there.valid())
                throw Error::posix(errno == ELOOP ? ENOTDIR : errno, shown(finalPath));
            bytes += settleFolder(inner.get(), there.get(), node.children, path, onConflict,
                                  arriving, ctx);
            continue;
        }
        if (!S_ISREG(staged.st_mode))
            throw Error::posix(EINVAL, shown(finalPath));
        // Called while the file is still in staging, so also for one that is then skipped or fails
        // to move.
        arriving(m_root + '/' + path, path);
        // Never onto a name that is taken without asking first.
        if (::renameat2(from, name, to, name, RENAME_NOREPLACE) != 0) {
            if (errno != EEXIST)
                throw Error::posix(errno, shown(finalPath));
            struct stat existing {};
            if (::fstatat(to, name, &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(existing.st_mode))
                throw Error::posix(EISDIR, shown(finalPath));
            // Without a callback the file is replaced. A skipped one stays in staging and goes
            // with it.
            if (onConflict && onConflict(finalPath) == Answer::skip)
                continue;
            if (::renameat(from, name, to, name) != 0)
                throw Error::posix(errno, shown(finalPath));
        }
        bytes += qint64(staged.st_size);
    }
    return bytes;
}
