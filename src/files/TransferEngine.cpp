#include "files/TransferEngine.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/FolderCreation.h"
#include "files/FolderSizer.h"
#include "files/MetadataCopy.h"
#include "files/TreeRemoval.h"
#include "platform/Trash.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {
QByteArray displayName(const QByteArray& path) {
    return PathNames::lastComponent(path);
}
} // namespace

QList<TransferEngine::Pair> TransferEngine::plan(const QList<Location>& sources,
                                                 const Location& target,
                                                 bool targetHadTrailingSlash) {
    const QByteArray targetPath = target.path();
    struct stat st;
    const bool exists = ::stat(targetPath.constData(), &st) == 0;
    const bool isFolder = exists && S_ISDIR(st.st_mode);
    const bool single = sources.size() == 1 && !targetHadTrailingSlash;

    QList<Pair> pairs;
    if (exists && !isFolder && !single)
        throw Error(Error::posixDomain, EEXIST,
                    QStringLiteral("\u201c") + target.displayPath() +
                        QStringLiteral("\u201d exists and is not a folder."));
    if (isFolder) {
        for (const Location& source : sources)
            pairs.append({source, target.appending(source.lastComponent())});
        return pairs;
    }
    if (single) {
        FolderCreation::makeFolders(target.parent().path());
        pairs.append({sources.first(), target});
        return pairs;
    }
    FolderCreation::makeFolders(targetPath);
    for (const Location& source : sources)
        pairs.append({source, target.appending(source.lastComponent())});
    return pairs;
}

void TransferEngine::transfer(const QList<Pair>& pairs, bool move) {
    // Every hard link counts in full: a copy writes each as a file of its own.
    QList<qint64> sizes;
    sizes.reserve(pairs.size());
    FolderSizer sizer(false, isCancelled);
    for (const Pair& pair : pairs)
        sizes.append(sizer.measure(pair.source.path()).logical);
    bytesTotal = 0;
    for (qint64 size : sizes)
        bytesTotal += size;

    qint64 handled = 0;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (isCancelled())
            return;
        const QByteArray source = pairs[i].source.path();
        try {
            transferOne(source, pairs[i].destination.path(), move, Level::top);
        } catch (const Cancelled&) {
            return;
        } catch (const Error& e) {
            addError(displayName(source), e.description());
        }
        // Whatever happened to this pair, its bytes are behind us now.
        handled += sizes[i];
        bytesDone = handled;
        m_lastReport = std::chrono::steady_clock::now();
        onProgress(m_currentURL, bytesDone, bytesTotal);
    }
}

void TransferEngine::transferOne(const QByteArray& source, const QByteArray& destination, bool move,
                                 Level level) {
    checkCancelled();
    m_currentURL = Location::local(source);
    report(false);

    // At the top the paths are cleaned and may reach the same place through
    // links, so they are compared both as written and resolved. Below it both
    // grow by the same names and the walk never follows a link, so comparing
    // them as they are is enough.
    const bool top = level == Level::top;
    QByteArray s = top ? PathNames::standardized(source) : source;
    QByteArray d = top ? PathNames::standardized(destination) : destination;
    for (int pass = 0; pass < (top ? 2 : 1); ++pass) {
        if (pass == 1) {
            s = PathNames::resolvedParent(s);
            d = PathNames::resolvedParent(d);
        }
        if (s == d)
            throw Error::wexlo(Error::refused,
                               QStringLiteral("source and destination are the same"));
        if (PathNames::isBelow(d, s))
            throw Error::wexlo(Error::refused, QStringLiteral("cannot copy a folder into itself"));
        if (PathNames::isBelow(s, d))
            throw Error::wexlo(Error::refused, QStringLiteral("destination contains the source"));
    }

    struct stat sourceStat;
    if (::lstat(source.constData(), &sourceStat) != 0)
        throw Error::posix(errno);
    const bool sourceIsFolder = S_ISDIR(sourceStat.st_mode);

    struct stat destinationStat;
    if (level == Level::newFolder || ::lstat(destination.constData(), &destinationStat) != 0) {
        if (level != Level::newFolder && errno != ENOENT)
            throw Error::posix(errno);
        if (!sourceIsFolder) {
            transferFile(source, sourceStat, destination, move, false);
            return;
        }
        if (move && renameInPlace(source, destination))
            return;
        // Private until its contents and the source's metadata are in.
        if (::mkdir(destination.constData(), 0700) != 0)
            throw Error::posix(errno);
        transferContents(source, destination, move, true);
        return;
    }

    const bool destinationIsFolder = S_ISDIR(destinationStat.st_mode);
    if (sourceIsFolder && destinationIsFolder) {
        transferContents(source, destination, move, false);
        return;
    }
    switch (onConflict(Location::local(source), Location::local(destination))) {
    case ConflictChoice::skip:
        return;
    case ConflictChoice::cancel:
        throw Cancelled();
    case ConflictChoice::overwrite:
        break;
    }
    if (!sourceIsFolder) {
        transferFile(source, sourceStat, destination, move, destinationIsFolder);
        return;
    }
    // A folder replaces a file or a link. The file is set aside under a
    // temporary name and removed only once the folder stands in its place;
    // if it cannot (an unreadable folder, a refused rename), it comes back.
    const QByteArray aside = PathNames::partialName(destination);
    if (::rename(destination.constData(), aside.constData()) != 0)
        throw Error::posix(errno);
    try {
        if (move && renameInPlace(source, destination)) {
            ::unlink(aside.constData());
            return;
        }
        if (!UniqueFd(::open(source.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
                 .valid())
            throw Error::posix(errno);
        if (::mkdir(destination.constData(), 0700) != 0)
            throw Error::posix(errno);
    } catch (...) {
        ::rename(aside.constData(), destination.constData());
        throw;
    }
    ::unlink(aside.constData());
    transferContents(source, destination, move, true);
}

void TransferEngine::transferContents(const QByteArray& source, const QByteArray& destination,
                                      bool move, bool created) {
    UniqueFd sourceFd(::open(source.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sourceFd.valid()) {
        const int err = errno;
        // Nothing can go into the folder just made for it: do not leave it behind.
        if (created)
            ::rmdir(destination.constData());
        throw Error::posix(err);
    }
    const QList<QByteArray> names = readDirectoryNamesByInode(sourceFd.get());
    for (const QByteArray& name : names) {
        try {
            transferOne(PathNames::joined(source, name), PathNames::joined(destination, name), move,
                        created ? Level::newFolder : Level::existingFolder);
        } catch (const Error& e) {
            addError(name, e.description());
        }
    }
    if (created) {
        // Last, so the folder keeps the source's dates and stays writable
        // while it is filled.
        struct stat st;
        UniqueFd destinationFd(
            ::open(destination.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!destinationFd.valid() || ::fstat(sourceFd.get(), &st) != 0)
            throw Error::posix(errno);
        if (!MetadataCopy::copy(sourceFd.get(), st, destinationFd.get()))
            m_unkept.note(displayName(source), Location::local(destination).parent());
    }
    if (move) {
        // Skipped or failed entries keep the source folder in place.
        if (::lseek(sourceFd.get(), 0, SEEK_SET) != 0)
            throw Error::posix(errno);
        if (readDirectoryNames(sourceFd.get()).isEmpty() && ::rmdir(source.constData()) != 0)
            throw Error::posix(errno);
    }
}

void TransferEngine::transferFile(const QByteArray& source, const struct stat& st,
                                  const QByteArray& destination, bool move, bool replacingFolder) {
    // On one file system a rename replaces an existing file in one step.
    if (move && !replacingFolder && renameInPlace(source, destination))
        return;
    QByteArray partial = PathNames::partialName(destination);
    for (int attempt = 0;; ++attempt) {
        try {
            copyFile(source, st, partial);
            break;
        } catch (const Error& e) {
            // Someone else's file at the random name: draw another.
            if (!e.isPosix(EEXIST) || attempt == 3)
                throw;
            partial = PathNames::partialName(destination);
        }
    }
    // A folder the user chose to replace goes only once the copy is complete.
    if (replacingFolder) {
        try {
            removeTree(destination, isCancelled);
        } catch (...) {
            ::unlink(partial.constData());
            throw;
        }
    }
    if (::rename(partial.constData(), destination.constData()) != 0) {
        const int err = errno;
        ::unlink(partial.constData());
        throw Error::posix(err);
    }
    // The copy is in place; only now may the source go.
    if (move && ::unlink(source.constData()) != 0)
        throw Error::posix(errno);
}

void TransferEngine::copyFile(const QByteArray& source, const struct stat& st,
                              const QByteArray& destination) {
    m_fileBase = bytesDone;
    m_currentURL = Location::local(source);
    const qint64 size = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    m_copier.useCloning = useCloning;
    m_copier.chunkSeconds = reportInterval;
    const bool allKept = m_copier.copy(source, st, destination, [this](qint64 copied) {
        bytesDone = m_fileBase + copied;
        report(false);
        return !isCancelled();
    });
    if (!allKept)
        m_unkept.note(displayName(source), Location::local(destination).parent());
    bytesDone = m_fileBase + size;
    report(false);
}

bool TransferEngine::renameInPlace(const QByteArray& from, const QByteArray& to) {
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    if (errno == EXDEV)
        return false;
    throw Error::posix(errno);
}

void TransferEngine::checkCancelled() const {
    if (isCancelled())
        throw Cancelled();
}

void TransferEngine::report(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && m_lastReport != std::chrono::steady_clock::time_point{} &&
        std::chrono::duration<double>(now - m_lastReport).count() < reportInterval)
        return;
    m_lastReport = now;
    onProgress(m_currentURL, bytesDone, bytesTotal);
}

void TransferEngine::addError(const QByteArray& name, const QString& description) {
    errors.append(QString::fromUtf8(name) + QStringLiteral(": ") + description);
}

void TransferEngine::remove(const QList<Location>& urls, bool toTrash) {
    const qint64 count = urls.size();
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (isCancelled())
            return;
        onProgress(urls[i], i, count);
        const QByteArray path = urls[i].path();
        try {
            if (toTrash)
                Trash::moveToTrash(path);
            else
                removeTree(path, isCancelled);
        } catch (const Cancelled&) {
            return;
        } catch (const Error& e) {
            addError(displayName(path), e.description());
        }
    }
    if (!urls.isEmpty())
        onProgress(urls.last(), count, count);
}
