// One item of a transfer: what is in the way at its destination, and what
// the user's answer to a conflict makes of it.
#include "files/TransferEngine.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "base/UniqueFd.h"
#include "files/TransferEntries.h"
#include "files/TransferWalk.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <unistd.h>

namespace {
// A copy that would lie deeper than this could not be reached by path
// afterwards: the walk stops there with one line instead.
constexpr qsizetype longestPath = PATH_MAX - 1;

// Whether `existing` was last modified before `incoming`.
bool isOlder(const struct stat& existing, const struct stat& incoming) {
    if (existing.st_mtim.tv_sec != incoming.st_mtim.tv_sec)
        return existing.st_mtim.tv_sec < incoming.st_mtim.tv_sec;
    return existing.st_mtim.tv_nsec < incoming.st_mtim.tv_nsec;
}
} // namespace

void TransferEngine::transferItem(Walk& walk, const QByteArray& name,
                                  const QByteArray& destinationName, Level level) {
    checkCancelled();
    const QByteArray sourcePath = PathNames::joined(walk.sourcePath, name);
    report(Location::local(sourcePath), false);

    const QByteArray destinationPath = PathNames::joined(walk.destinationPath, destinationName);
    if (destinationPath.size() > longestPath)
        throw Error(
            Error::posixDomain, ENAMETOOLONG,
            QStringLiteral("File name too long (the path would exceed %1 bytes)").arg(longestPath));

    const int from = walk.sources.fd();
    const int to = walk.destinations.fd();
    struct stat sourceStat;
    if (::fstatat(from, name.constData(), &sourceStat, AT_SYMLINK_NOFOLLOW) != 0)
        throw Error::posix(errno);
    const bool sourceIsFolder = S_ISDIR(sourceStat.st_mode);
    struct stat destinationStat;
    const bool exists =
        level != Level::newFolder &&
        ::fstatat(to, destinationName.constData(), &destinationStat, AT_SYMLINK_NOFOLLOW) == 0;
    if (level != Level::newFolder && !exists && errno != ENOENT)
        throw Error::posix(errno);
    walk.check(sourceStat, exists ? &destinationStat : nullptr);

    if (!exists) {
        if (!sourceIsFolder) {
            fileOrHandOver(walk, name, sourceStat, destinationName, false, true);
            return;
        }
        if (walk.move && TransferEntries::renameInPlace(from, name, to, destinationName, true))
            return;
        enterOrHandOver(walk, name, destinationName, sourceStat, nullptr);
        return;
    }

    const bool destinationIsFolder = S_ISDIR(destinationStat.st_mode);
    if (sourceIsFolder && destinationIsFolder) {
        enterOrHandOver(walk, name, destinationName, sourceStat, &destinationStat);
        return;
    }
    switch (ask(Location::local(sourcePath), Location::local(destinationPath))) {
    case ConflictChoice::skip:
        return;
    case ConflictChoice::cancel:
        throw Cancelled();
    case ConflictChoice::overwriteIfOlder:
        if (!isOlder(destinationStat, sourceStat))
            return;
        break;
    case ConflictChoice::keepBoth:
        // Under a name free now, checked again as any destination is: one
        // taken in the meantime is a conflict of its own, never overwritten.
        transferItem(walk, name, TransferEntries::freeCopyName(to, destinationName, sourceIsFolder),
                     level);
        return;
    case ConflictChoice::overwrite:
        break;
    }
    if (!sourceIsFolder) {
        fileOrHandOver(walk, name, sourceStat, destinationName, destinationIsFolder, false);
        return;
    }
    // A folder replaces a file or a link. The file is set aside under a
    // temporary name and removed only once the folder stands in its place;
    // if it cannot (an unreadable folder, a refused rename), it comes back.
    const QByteArray aside = PathNames::partialName(destinationName);
    if (const int err = TransferEntries::renameEntry(to, destinationName, to, aside, true))
        throw Error::posix(err);
    const UniqueFd asideLock = TransferEntries::lockEntry(to, aside, destinationStat);
    try {
        if (walk.move && TransferEntries::renameInPlace(from, name, to, destinationName, true)) {
            ::unlinkat(to, aside.constData(), 0);
            return;
        }
        enterFolders(walk, name, destinationName, sourceStat, nullptr, aside);
    } catch (...) {
        TransferEntries::renameEntry(to, aside, to, destinationName, true);
        throw;
    }
}
