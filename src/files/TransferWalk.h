#pragma once

#include "base/Error.h"
#include "files/FileIdentity.h"
#include "files/FolderChain.h"
#include "files/ItemCopy.h"
#include "files/TransferEngine.h"
#include "files/TransferEntries.h"
#include "tasks/WorkPool.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <cerrno>
#include <vector>

#include <sys/stat.h>

// The two trees of one pair, walked side by side by descriptors: the source
// folders are read (O_RDONLY); in the destination names are only made and
// changed (O_PATH), so a folder one may write to but not read still takes a
// copy. The walk keeps its own stack, so no depth exhausts the thread's.
struct TransferEngine::Walk {
    Walk(TransferEntries::Place source, TransferEntries::Place destination, bool moving,
         std::size_t maxOpen)
        : sources(maxOpen, O_RDONLY)
        , destinations(maxOpen, O_PATH)
        , sourcePath(std::move(source.folderPath))
        , destinationPath(std::move(destination.folderPath))
        , move(moving) {
        if (!sources.start(std::move(source.folder)) ||
            !destinations.start(std::move(destination.folder)))
            throw Error::posix(errno);
        sourceAbove = identitiesUpFrom(sources.fd());
        destinationAbove = identitiesUpFrom(destinations.fd());
    }

    // A branch of `trunk`, starting in the folders it is in (`source` and
    // `destination` are their descriptors, taken over), and inside every
    // folder the trunk is inside.
    Walk(const Walk& trunk, UniqueFd source, UniqueFd destination, std::size_t maxOpen)
        : sources(maxOpen, O_RDONLY)
        , destinations(maxOpen, O_PATH)
        , sourceAbove(trunk.sourceAbove)
        , destinationAbove(trunk.destinationAbove)
        , sourcePath(trunk.sourcePath)
        , destinationPath(trunk.destinationPath)
        , move(trunk.move) {
        if (!sources.start(std::move(source)) || !destinations.start(std::move(destination)))
            throw Error::posix(errno);
        sources.enclose(trunk.sources.insideUpTo(trunk.sources.size() - 1));
        destinations.enclose(trunk.destinations.insideUpTo(trunk.destinations.size() - 1));
    }

    // One pair of folders entered.
    struct Folder {
        QByteArray name;
        QList<QByteArray> entries;
        qsizetype next = 0;
        bool created = false;
        // The source folder as entered, before anything moved out of it.
        struct stat st {};
        qsizetype sourcePathBefore = 0;
        qsizetype destinationPathBefore = 0;
        // Its entries being done by other threads.
        WorkPool::Counter handedOver = WorkPool::counter();
    };

    // The refusals, by identity rather than path, so that a bind mount, a
    // hard link or a link above either side cannot hide them. `destination`
    // is null when nothing is there.
    void check(const struct stat& source, const struct stat* destination) const {
        const FileIdentity s = FileIdentity::of(source);
        if (destination && FileIdentity::of(*destination) == s)
            throw Error::wexlo(Error::refused,
                               QStringLiteral("source and destination are the same"));
        if (S_ISDIR(source.st_mode) &&
            (destinationAbove.contains(s) || destinations.holds(s.device, s.inode)))
            throw intoItself();
        if (destination && S_ISDIR(destination->st_mode)) {
            const FileIdentity d = FileIdentity::of(*destination);
            if (sourceAbove.contains(d) || sources.holds(d.device, d.inode))
                throw Error::wexlo(Error::refused,
                                   QStringLiteral("destination contains the source"));
        }
    }

    static Error intoItself() {
        return Error::wexlo(Error::refused, QStringLiteral("cannot copy a folder into itself"));
    }

    // Enters the folder `name` on one side; its status as entered is
    // returned. A folder the walk is already inside there (a bind mount of
    // one above) would be copied into its own copy without end.
    static struct stat enter(FolderChain& chain, const QByteArray& name) {
        if (const int result = chain.push(name.constData()))
            throw result == FolderChain::cycle ? intoItself() : Error::posix(result);
        struct stat st;
        if (::fstat(chain.fd(), &st) != 0) {
            const int err = errno;
            chain.pop();
            throw Error::posix(err);
        }
        return st;
    }

    FolderChain sources;
    FolderChain destinations;
    // The folder holding each top and every folder above it.
    QSet<FileIdentity> sourceAbove;
    QSet<FileIdentity> destinationAbove;
    std::vector<Folder> folders;
    // The paths of the folders the walk is in: for progress, questions and
    // the path limit, never for an operation.
    QByteArray sourcePath;
    QByteArray destinationPath;
    bool move;
    ItemCopy copier;
    // Every branch this walk has handed over and that has not ended yet.
    WorkPool::Counter branches = WorkPool::counter();
};
