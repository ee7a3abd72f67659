// Copying one file of a walk under a temporary name and putting it in place.
#include "files/TransferEngine.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "base/UniqueFd.h"
#include "files/ItemCopy.h"
#include "files/TransferEntries.h"
#include "files/TransferWalk.h"
#include "files/TreeRemoval.h"

#include <cerrno>

#include <unistd.h>

void TransferEngine::transferFile(Walk& walk, const QByteArray& name, const struct stat& st,
                                  const QByteArray& destinationName, bool replacingFolder,
                                  bool destinationMissing) {
    const int from = walk.sources.fd();
    const int to = walk.destinations.fd();
    // On one file system a rename replaces an existing file in one step.
    if (walk.move && !replacingFolder &&
        TransferEntries::renameInPlace(from, name, to, destinationName, destinationMissing))
        return;
    QByteArray partial = PathNames::partialName(destinationName);
    UniqueFd lock;
    for (int attempt = 0;; ++attempt) {
        try {
            lock = copyFile(walk, name, st, partial);
            break;
        } catch (const Error& e) {
            // Someone else's file at the random name: draw another.
            if (!e.isPosix(EEXIST) || attempt == 3)
                throw;
            partial = PathNames::partialName(destinationName);
        }
    }
    // The temporary file goes before its lock does.
    const auto discard = [&] {
        ::unlinkat(to, partial.constData(), 0);
        lock.reset();
    };
    // A folder the user chose to replace goes only once the copy is complete.
    if (replacingFolder) {
        try {
            removeTreeAt(to, destinationName, [this] { return stopping(); });
        } catch (...) {
            discard();
            throw;
        }
    }
    if (const int err =
            TransferEntries::renameEntry(to, partial, to, destinationName, destinationMissing)) {
        discard();
        throw Error::posix(err);
    }
    lock.reset();
    // The copy is in place; only now may the source go.
    if (walk.move && ::unlinkat(from, name.constData(), 0) != 0)
        throw Error::posix(errno);
}

UniqueFd TransferEngine::copyFile(Walk& walk, const QByteArray& name, const struct stat& st,
                                  const QByteArray& destinationName) {
    const Location current = Location::local(PathNames::joined(walk.sourcePath, name));
    const qint64 size = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    walk.copier.useCloning = useCloning;
    walk.copier.verify = verify;
    walk.copier.chunkSeconds = reportInterval;
    // What this file has added to the bytes done so far; a copy that fails
    // takes its part back, as the pair's end sets the count anyway.
    qint64 counted = 0;
    ItemCopy::Made made;
    try {
        made = walk.copier.copy(walk.sources.fd(), name, st, walk.destinations.fd(),
                                destinationName, [&](qint64 copied) {
                                    addBytes(copied - counted);
                                    counted = copied;
                                    report(current, false);
                                    return !stopping();
                                });
    } catch (const ItemCopy::Refused& refused) {
        addBytes(-counted);
        throw TransferEntries::destinationRefused(walk.destinationPath, refused.code());
    } catch (...) {
        addBytes(-counted);
        throw;
    }
    if (!made.allKept)
        noteUnkept(name, Location::local(walk.destinationPath));
    addBytes(size - counted);
    report(current, false);
    return std::move(made.lock);
}
