/*
 * Walks a local folder tree into a map of entries, and opens single items below a root for other
 * code. The walk goes depth first through a chain of open folders: each item is examined relative
 * to the folder on top of the chain, recorded, and entered if it is a folder. The helpers after it
 * follow a relative path name by name with the same folder flags, which refuse links, and test
 * whether two folders overlap.
 */
#include "sync/LocalTree.h"

#include "base/Error.h"
#include "files/DirectoryReader.h"
#include "files/FolderChain.h"
#include "sync/SyncFilter.h"
#include "tasks/TaskContext.h"

#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

SyncEntry entryOf(int folderFd, const QByteArray& name, const struct stat& st) {
    SyncEntry entry;
    if (S_ISDIR(st.st_mode))
        entry.kind = SyncEntry::Kind::folder;
    else if (S_ISLNK(st.st_mode))
        entry.kind = SyncEntry::Kind::link;
    else if (S_ISREG(st.st_mode))
        entry.kind = SyncEntry::Kind::file;
    else
        entry.kind = SyncEntry::Kind::other;
    entry.size = entry.isFolder() ? 0 : qint64(st.st_size);
    // Whole milliseconds, the rest cut off: 5 s and 250999999 ns give 5250. Code that compares a
    // later stat with this value has to round the same way.
    entry.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    if (entry.kind == SyncEntry::Kind::link) {
        // A link's st_size is normally the length of its target, but some file systems report 0;
        // then 255 is assumed. readlinkat adds no terminator, so only the n bytes it returns are
        // kept, and a failed read leaves the target empty.
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlinkat(folderFd, name.constData(), target.data(), target.size());
        entry.linkTarget = n >= 0 ? target.left(n) : QByteArray();
    }
    return entry;
}

struct Reader {
    const SyncFilter& filter;
    TaskContext& context;
    FolderChain chain;
    SyncTree tree;
    qint64 items = 0;

    // The prefix is empty for the root and otherwise ends in "/", so that prefix + name is the
    // path from the root. chain.fd() must be the folder that the prefix names, on entry and again
    // after each recursive call.
    void readFolder(const QByteArray& prefix) {
        const QList<QByteArray> names = readDirectoryNames(chain.fd());
        for (const QByteArray& name : names) {
            if (context.checkpoint())
                throw Cancelled();
            struct stat st {};
            if (::fstatat(chain.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue; // gone meanwhile: it is not there to compare
                throw Error::posix(errno, QString::fromUtf8(prefix + name));
            }
            const bool folder = S_ISDIR(st.st_mode);
            // A link to a folder is not S_ISDIR here and so goes through the file patterns. A
            // refused folder is skipped before it is pushed, which leaves out everything inside
            // it.
            if (folder ? !filter.acceptsFolder(name) : !filter.acceptsFile(name))
                continue;
            const QByteArray path = prefix + name;
            tree.emplace(path, entryOf(chain.fd(), name, st));
            context.progress.setItemsDone(++items);
            if (!folder)
                continue;
            // The folder is already in the tree at this point, so one that closes a cycle is still
            // listed, only without contents.
            const int failed = chain.push(name.constData());
            if (failed == FolderChain::cycle)
                continue; // a bind mount back into the walk
            if (failed != 0)
                throw Error::posix(failed, QString::fromUtf8(path));
            readFolder(path + '/');
            // Makes chain.fd() this folder again; without it the next name would be looked up in
            // the child just read.
            chain.pop();
        }
    }
};

} // namespace

namespace LocalTree {

SyncTree read(const QByteArray& root, const SyncFilter& filter, TaskContext& context) {
    UniqueFd top(::open(root.constData(), folderFlags));
    if (!top.valid())
        throw Error::posix(errno, QString::fromUtf8(root));
    Reader reader{filter, context, FolderChain(FolderChain::shareOfLimit()), {}};
    if (!reader.chain.start(std::move(top)))
        throw Error::posix(errno, QString::fromUtf8(root));
    reader.readFolder({});
    return std::move(reader.tree);
}

namespace {
// Whether the folder `inner` is `outer` or lies below it, walking up by "..".
bool inside(const QByteArray& inner, const struct stat& outer) {
    // Here the starting folder may itself be a link, to agree with nested, whose stat follows
    // links as well.
    UniqueFd folder(::open(inner.constData(), folderFlags & ~O_NOFOLLOW));
    struct stat st {};
    while (folder.valid() && ::fstat(folder.get(), &st) == 0) {
        if (st.st_dev == outer.st_dev && st.st_ino == outer.st_ino)
            return true;
        struct stat up {};
        UniqueFd parent(::openat(folder.get(), "..", folderFlags));
        // At the top of the file system ".." leads back to the same folder, which ends the climb.
        // For /a/b against /a the loop compares b, then a, and stops with true.
        if (!parent.valid() || ::fstat(parent.get(), &up) != 0 ||
            (up.st_dev == st.st_dev && up.st_ino == st.st_ino))
            return false; // the root
        folder = std::move(parent);
    }
    return false;
}
} // namespace

bool nested(const QByteArray& a, const QByteArray& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.constData(), &sa) != 0 || ::stat(b.constData(), &sb) != 0)
        return false;
    // Both directions are needed, since each call only climbs from its first folder. Equal folders
    // are found in the first step of the first call.
    return inside(a, sb) || inside(b, sa);
}

int openBelow(const QByteArray& root, const QByteArray& relative, int flags) {
    const QList<QByteArray> names = relative.split('/');
    UniqueFd folder(::open(root.constData(), folderFlags));
    // An empty path yields the root's own descriptor, opened with folderFlags whatever `flags`
    // says. The caller owns the descriptor returned.
    if (!folder.valid() || relative.isEmpty())
        return folder.release();
    // Stops before the last name: for "a/b/c" it opens a and b as folders and leaves c to the
    // final openat. Each assignment gives up the previous folder.
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        UniqueFd next(::openat(folder.get(), names[i].constData(), folderFlags));
        if (!next.valid())
            return -1;
        folder = std::move(next);
    }
    return ::openat(folder.get(), names.last().constData(), flags | O_NOFOLLOW | O_CLOEXEC);
}

UniqueFd openParent(const QByteArray& root, const QByteArray& relative, QByteArray& name) {
    // "a/b/c" opens "a/b" and sets name to "c"; plain "c" has no slash, so the empty path opens
    // the root. The name is set even if opening fails.
    const qsizetype slash = relative.lastIndexOf('/');
    name = slash < 0 ? relative : relative.mid(slash + 1);
    return UniqueFd(openBelow(root, slash < 0 ? QByteArray() : relative.left(slash), folderFlags));
}

} // namespace LocalTree
