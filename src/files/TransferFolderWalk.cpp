// Entering, walking and leaving the folders of a pair.
#include "files/TransferEngine.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/FileIdentity.h"
#include "files/MetadataCopy.h"
#include "files/TransferEntries.h"
#include "files/TransferRun.h"
#include "files/TransferWalk.h"

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

// Enters the source folder `name` and its copy `destinationName`, made anew
// unless `mergeInto` (the existing folder as examined) is given, and puts
// them on the walk's stack. `aside` is a file set aside for the new folder,
// removed once that is made. On failure nothing is entered and a folder made
// here is gone again.
void TransferEngine::enterFolders(Walk& walk, const QByteArray& name,
                                  const QByteArray& destinationName, const struct stat& seen,
                                  const struct stat* mergeInto, const QByteArray& aside) {
    Walk::Folder folder;
    folder.name = name;
    folder.created = mergeInto == nullptr;
    // Its times are read now, before a move takes its entries out.
    folder.st = Walk::enter(walk.sources, name);
    try {
        // What was checked must be what is walked.
        if (FileIdentity::of(folder.st) != FileIdentity::of(seen))
            throw TransferEntries::replacedFolder();
        // Read whole before anything is made: an unreadable folder leaves no copy.
        folder.entries = readDirectoryNamesByInode(walk.sources.fd());
        const int to = walk.destinations.fd();
        if (folder.created) {
            // Private until its contents and the source's metadata are in.
            if (::mkdirat(to, destinationName.constData(), 0700) != 0)
                throw TransferEntries::destinationRefused(walk.destinationPath, errno);
            if (!aside.isEmpty())
                ::unlinkat(to, aside.constData(), 0);
        }
        try {
            const struct stat entered = Walk::enter(walk.destinations, destinationName);
            if (mergeInto && FileIdentity::of(entered) != FileIdentity::of(*mergeInto)) {
                walk.destinations.pop();
                throw TransferEntries::replacedFolder();
            }
        } catch (...) {
            if (folder.created)
                ::unlinkat(to, destinationName.constData(), AT_REMOVEDIR);
            throw;
        }
    } catch (...) {
        walk.sources.pop();
        throw;
    }
    folder.sourcePathBefore = walk.sourcePath.size();
    folder.destinationPathBefore = walk.destinationPath.size();
    walk.sourcePath = PathNames::joined(walk.sourcePath, name);
    walk.destinationPath = PathNames::joined(walk.destinationPath, destinationName);
    walk.folders.push_back(std::move(folder));
}

void TransferEngine::walkFolders(Walk& walk) {
    while (!walk.folders.empty()) {
        Walk::Folder& folder = walk.folders.back();
        if (folder.next == folder.entries.size()) {
            m_run->workers.waitFor(folder.handedOver);
            checkCancelled();
            leaveFolders(walk);
            continue;
        }
        // Copies: the item may enter folders, which moves this one.
        const QByteArray name = folder.entries[folder.next++];
        const Level level = folder.created ? Level::newFolder : Level::existingFolder;
        try {
            transferItem(walk, name, name, level);
        } catch (const Error& e) {
            addError(name, e.description());
        }
    }
}

// Finishes the folders the walk is in and climbs out of them. A folder made
// here gets the source's metadata last, so that it keeps the source's dates
// and stays writable while it is filled; a moved source folder goes once it
// is empty (skipped or failed entries keep it in place).
void TransferEngine::leaveFolders(Walk& walk) {
    const Walk::Folder folder = std::move(walk.folders.back());
    walk.folders.pop_back();
    std::optional<Error> failure;
    bool empty = false;
    try {
        if (folder.created) {
            UniqueFd made(
                ::openat(walk.destinations.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!made.valid())
                throw Error::posix(errno);
            if (!MetadataCopy::copy(walk.sources.fd(), folder.st, made.get()))
                noteUnkept(folder.name, Location::local(walk.destinationPath.left(
                                            folder.destinationPathBefore)));
        }
        if (walk.move) {
            if (::lseek(walk.sources.fd(), 0, SEEK_SET) != 0)
                throw Error::posix(errno);
            empty = readDirectoryNames(walk.sources.fd()).isEmpty();
        }
    } catch (const Error& e) {
        failure = e;
    }
    // Without the folders above, the walk cannot go on: their fd() throws,
    // which ends the pair.
    walk.sources.pop();
    walk.destinations.pop();
    walk.sourcePath.truncate(folder.sourcePathBefore);
    walk.destinationPath.truncate(folder.destinationPathBefore);
    if (!failure && empty &&
        ::unlinkat(walk.sources.fd(), folder.name.constData(), AT_REMOVEDIR) != 0)
        failure = Error::posix(errno);
    if (!failure)
        return;
    // The top folder's line is written by the caller, as for any failed pair.
    if (walk.folders.empty())
        throw *failure;
    addError(folder.name, failure->description());
}
