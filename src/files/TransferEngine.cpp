#include "files/TransferEngine.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "base/UniqueFd.h"
#include "files/BranchBudget.h"
#include "files/CopyName.h"
#include "files/DirectoryReader.h"
#include "files/FileIdentity.h"
#include "files/FolderChain.h"
#include "files/FolderCreation.h"
#include "files/FolderSizer.h"
#include "files/MetadataCopy.h"
#include "files/TransferWorkers.h"
#include "files/TreeRemoval.h"
#include "platform/Trash.h"
#include "tasks/WorkPool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// A copy that would lie deeper than this could not be reached by path
// afterwards: the walk stops there with one line instead.
constexpr qsizetype longestPath = PATH_MAX - 1;

QByteArray displayName(const QByteArray& path) {
    return PathNames::lastComponent(path);
}

// Where a pair's source or destination is: its folder, opened as the kernel
// resolves the path the user chose (links and all), and its name there.
// Everything after this is relative to descriptors.
struct Place {
    UniqueFd folder;
    QByteArray folderPath;
    QByteArray name;
};

Place placeOf(const QByteArray& path) {
    const Location location = Location::local(path);
    Place place;
    place.folderPath = location.parent().path();
    place.name = location.lastComponent();
    if (place.name.isEmpty())
        place.name = "."; // the root
    // O_PATH: names are looked up and made in it; it need not be readable.
    place.folder = UniqueFd(::open(place.folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place.folder.valid())
        throw Error::posix(errno);
    return place;
}

// 0 or errno. `noReplace`: the destination was seen missing, and whatever
// has appeared there since is not ours to replace.
int renameEntry(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to,
                bool noReplace) {
    if (noReplace) {
        if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) ==
            0)
            return 0;
        // EINVAL: a file system that does not know the flag.
        if (errno != EINVAL)
            return errno;
    }
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0 ? 0 : errno;
}

// A descriptor holding an flock on the regular file `name` in `folder`, or
// none: a file of ours under a temporary name is locked while it waits, so
// that a cleaner of crash leftovers leaves it be. Links and nodes cannot be.
// Never waits: a file someone else has locked is left alone by cleaners too.
UniqueFd lockEntry(int folder, const QByteArray& name, const struct stat& st) {
    if (!S_ISREG(st.st_mode))
        return {};
    UniqueFd fd(::openat(folder, name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.valid())
        ::flock(fd.get(), LOCK_EX | LOCK_NB);
    return fd;
}

Error replacedFolder() {
    return Error::wexlo(Error::folderReplaced,
                        QStringLiteral("the folder was moved or replaced while it was copied"));
}

// The folder that would not take a new entry, named: beside the item's own
// name it tells a full or closed destination from an unreadable source.
Error destinationRefused(const QByteArray& folderPath, int err) {
    return Error::posix(err, QStringLiteral("cannot write to ") +
                                 Location::local(folderPath).displayPath());
}

// False when the move crosses file systems (or mounts) and must be a copy instead.
// Whether `existing` was last modified before `incoming`.
bool isOlder(const struct stat& existing, const struct stat& incoming) {
    if (existing.st_mtim.tv_sec != incoming.st_mtim.tv_sec)
        return existing.st_mtim.tv_sec < incoming.st_mtim.tv_sec;
    return existing.st_mtim.tv_nsec < incoming.st_mtim.tv_nsec;
}

// The first copy name of `name` that nothing in `folder` bears.
QByteArray freeCopyName(int folder, const QByteArray& name, bool isFolder) {
    for (int n = 1;; ++n) {
        const QByteArray candidate = CopyName::nth(name, isFolder, n);
        struct stat st;
        if (::fstatat(folder, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return candidate;
            throw Error::posix(errno);
        }
    }
}

bool renameInPlace(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to,
                   bool noReplace) {
    const int err = renameEntry(fromFolder, from, toFolder, to, noReplace);
    if (err == 0)
        return true;
    if (err == EXDEV)
        return false;
    throw Error::posix(err);
}
} // namespace

// The two trees of one pair, walked side by side by descriptors: the source
// folders are read (O_RDONLY); in the destination names are only made and
// changed (O_PATH), so a folder one may write to but not read still takes a
// copy. The walk keeps its own stack, so no depth exhausts the thread's.
struct TransferEngine::Walk {
    Walk(Place source, Place destination, bool moving, std::size_t maxOpen)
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
        TransferWorkers::Counter handedOver = TransferWorkers::counter();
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
    TransferWorkers::Counter branches = TransferWorkers::counter();
};

struct TransferEngine::Run {
    Run(int threadCount, qint64 total)
        : workers(threadCount)
        , budget(BranchBudget::of(threadCount, 2 * FolderChain::shareOfLimit(), 2, 4))
        , bytesTotal(total) {}

    // Whether a branch may be made now: a thread to take it soon and
    // descriptors to spare.
    bool roomForBranch() const {
        return branches.load() < budget.maxBranches &&
               workers.queued() < std::size_t(workers.threads());
    }

    TransferWorkers workers;
    // Each branch: two folder chains, and a file open on each side.
    const BranchBudget budget;
    std::atomic<int> branches{0};
    // A cancel answered to a question, or seen by any thread: all stop.
    std::atomic<bool> stopped{false};
    std::atomic<qint64> bytes{0};
    const qint64 bytesTotal;
    // Progress, error lines and kept attributes.
    std::mutex lock;
    // One question at a time.
    std::mutex asking;
};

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

    bytesDone = 0;
    Run run(threads > 0 ? threads : WorkPool::threadCount(), bytesTotal);
    m_run = &run;
    qint64 handled = 0;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        if (stopping())
            break;
        const QByteArray source = pairs[i].source.path();
        const QByteArray destination = pairs[i].destination.path();
        // The pair runs on the engine's threads, this one waits for it.
        const TransferWorkers::Counter done = TransferWorkers::counter();
        run.workers.post(
            [&] {
                try {
                    transferOne(source, destination, move);
                } catch (const Cancelled&) {
                    run.stopped = true;
                } catch (const Error& e) {
                    addError(displayName(source), e.description());
                }
            },
            {done});
        run.workers.waitFor(done, false);
        if (run.stopped)
            break;
        // Whatever happened to this pair, its bytes are behind us now.
        handled += sizes[i];
        run.bytes = handled;
        report(m_currentURL, true);
    }
    m_run = nullptr;
}

void TransferEngine::transferOne(const QByteArray& source, const QByteArray& destination,
                                 bool move) {
    Place from = placeOf(source);
    Place to = placeOf(destination);
    const QByteArray name = from.name;
    const QByteArray destinationName = to.name;
    Walk walk(std::move(from), std::move(to), move, FolderChain::shareOfLimit());
    // Every branch ends before the pair does, however the pair ends.
    try {
        transferItem(walk, name, destinationName, Level::top);
        walkFolders(walk);
    } catch (...) {
        m_run->workers.waitFor(walk.branches);
        throw;
    }
    m_run->workers.waitFor(walk.branches);
}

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
        if (walk.move && renameInPlace(from, name, to, destinationName, true))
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
        transferItem(walk, name, freeCopyName(to, destinationName, sourceIsFolder), level);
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
    if (const int err = renameEntry(to, destinationName, to, aside, true))
        throw Error::posix(err);
    const UniqueFd asideLock = lockEntry(to, aside, destinationStat);
    try {
        if (walk.move && renameInPlace(from, name, to, destinationName, true)) {
            ::unlinkat(to, aside.constData(), 0);
            return;
        }
        enterFolders(walk, name, destinationName, sourceStat, nullptr, aside);
    } catch (...) {
        renameEntry(to, aside, to, destinationName, true);
        throw;
    }
}

std::shared_ptr<TransferEngine::Walk> TransferEngine::branch(Walk& walk) {
    if (!m_run->roomForBranch())
        return nullptr;
    UniqueFd source(::fcntl(walk.sources.fd(), F_DUPFD_CLOEXEC, 0));
    UniqueFd destination(::fcntl(walk.destinations.fd(), F_DUPFD_CLOEXEC, 0));
    // Short of descriptors: this thread goes on with the work itself.
    if (!source.valid() || !destination.valid())
        return nullptr;
    return std::make_shared<Walk>(walk, std::move(source), std::move(destination),
                                  m_run->budget.chainOpen);
}

// The branch counts for the folder the walk is in (which is left only once
// it has ended) and for the walk (which ends only once it has).
void TransferEngine::handOver(Walk& walk, std::function<void()> work) {
    std::vector<TransferWorkers::Counter> counters{walk.branches};
    if (!walk.folders.empty())
        counters.push_back(walk.folders.back().handedOver);
    ++m_run->branches;
    m_run->workers.post(
        [this, work = std::move(work)] {
            work();
            --m_run->branches;
        },
        std::move(counters));
}

void TransferEngine::runBranch(Walk& branch, const QByteArray& name,
                               const std::function<void()>& work) {
    try {
        checkCancelled();
        work();
    } catch (const Cancelled&) {
        m_run->stopped = true;
    } catch (const Error& e) {
        addError(name, e.description());
    }
    m_run->workers.waitFor(branch.branches);
}

void TransferEngine::enterOrHandOver(Walk& walk, const QByteArray& name,
                                     const QByteArray& destinationName, const struct stat& seen,
                                     const struct stat* mergeInto) {
    const std::shared_ptr<Walk> other = branch(walk);
    if (!other) {
        enterFolders(walk, name, destinationName, seen, mergeInto);
        return;
    }
    const std::optional<struct stat> merge =
        mergeInto ? std::optional<struct stat>(*mergeInto) : std::nullopt;
    handOver(walk, [this, other, name, destinationName, seen, merge] {
        runBranch(*other, name, [&] {
            enterFolders(*other, name, destinationName, seen, merge ? &*merge : nullptr);
            // Ends by leaving the folder, whose failure is thrown: the
            // branch's own line, as for any entry.
            walkFolders(*other);
        });
    });
}

void TransferEngine::fileOrHandOver(Walk& walk, const QByteArray& name, const struct stat& st,
                                    const QByteArray& destinationName, bool replacingFolder,
                                    bool destinationMissing) {
    std::shared_ptr<Walk> other;
    if (S_ISREG(st.st_mode) && st.st_size >= largeFile)
        other = branch(walk);
    if (!other) {
        transferFile(walk, name, st, destinationName, replacingFolder, destinationMissing);
        return;
    }
    handOver(walk, [=, this] {
        runBranch(*other, name, [&] {
            transferFile(*other, name, st, destinationName, replacingFolder, destinationMissing);
        });
    });
}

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
            throw replacedFolder();
        // Read whole before anything is made: an unreadable folder leaves no copy.
        folder.entries = readDirectoryNamesByInode(walk.sources.fd());
        const int to = walk.destinations.fd();
        if (folder.created) {
            // Private until its contents and the source's metadata are in.
            if (::mkdirat(to, destinationName.constData(), 0700) != 0)
                throw destinationRefused(walk.destinationPath, errno);
            if (!aside.isEmpty())
                ::unlinkat(to, aside.constData(), 0);
        }
        try {
            const struct stat entered = Walk::enter(walk.destinations, destinationName);
            if (mergeInto && FileIdentity::of(entered) != FileIdentity::of(*mergeInto)) {
                walk.destinations.pop();
                throw replacedFolder();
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

void TransferEngine::transferFile(Walk& walk, const QByteArray& name, const struct stat& st,
                                  const QByteArray& destinationName, bool replacingFolder,
                                  bool destinationMissing) {
    const int from = walk.sources.fd();
    const int to = walk.destinations.fd();
    // On one file system a rename replaces an existing file in one step.
    if (walk.move && !replacingFolder &&
        renameInPlace(from, name, to, destinationName, destinationMissing))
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
    if (const int err = renameEntry(to, partial, to, destinationName, destinationMissing)) {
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
        throw destinationRefused(walk.destinationPath, refused.code());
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

bool TransferEngine::stopping() const {
    return (m_run && m_run->stopped) || isCancelled();
}

void TransferEngine::checkCancelled() const {
    if (stopping()) {
        if (m_run)
            m_run->stopped = true;
        throw Cancelled();
    }
}

TransferEngine::ConflictChoice TransferEngine::ask(const Location& source,
                                                   const Location& destination) {
    // Threads that meet a conflict wait their turn; an answer of Cancel to
    // the one before stops them unasked.
    std::lock_guard lock(m_run->asking);
    checkCancelled();
    const ConflictChoice choice = onConflict(source, destination);
    if (choice == ConflictChoice::cancel)
        m_run->stopped = true;
    return choice;
}

void TransferEngine::addBytes(qint64 bytes) {
    m_run->bytes += bytes;
}

// The count can dip while threads add and take back their parts; what is
// reported never does.
void TransferEngine::report(const Location& current, bool force) {
    std::lock_guard lock(m_run->lock);
    m_currentURL = current;
    const auto now = std::chrono::steady_clock::now();
    if (!force && m_lastReport != std::chrono::steady_clock::time_point{} &&
        std::chrono::duration<double>(now - m_lastReport).count() < reportInterval)
        return;
    m_lastReport = now;
    bytesDone = std::max(bytesDone, m_run->bytes.load());
    onProgress(m_currentURL, bytesDone, bytesTotal);
}

void TransferEngine::addError(const QByteArray& name, const QString& description) {
    std::unique_lock<std::mutex> lock;
    if (m_run)
        lock = std::unique_lock(m_run->lock);
    errors.append(QString::fromUtf8(name) + QStringLiteral(": ") + description);
}

void TransferEngine::noteUnkept(const QByteArray& name, const Location& folder) {
    std::lock_guard lock(m_run->lock);
    m_unkept.note(name, folder);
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
                removeTree(path, isCancelled, threads > 0 ? threads : WorkPool::threadCount());
        } catch (const Cancelled&) {
            return;
        } catch (const Error& e) {
            addError(displayName(path), e.description());
        }
    }
    if (!urls.isEmpty())
        onProgress(urls.last(), count, count);
}
