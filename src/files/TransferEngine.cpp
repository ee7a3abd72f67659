/*
 * Drives a whole operation, from the list of items to the last progress report. plan() turns a
 * target into pairs; transfer() measures the sources, then has one worker take the pairs in order
 * through transferOne(), which walks the two trees of a pair. The threads meet in the Run that
 * m_run points to, which exists only during transfer(); remove() works without one. A cancel
 * travels both as the Run's stopped flag, seen by other threads through stopping(), and as a
 * Cancelled exception unwinding the thread that noticed it.
 */
#include "files/TransferEngine.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "files/FolderChain.h"
#include "files/FolderCreation.h"
#include "files/FolderSizer.h"
#include "files/TransferEntries.h"
#include "files/TransferRun.h"
#include "files/TransferWalk.h"
#include "files/TreeRemoval.h"
#include "platform/Trash.h"
#include "tasks/WorkPool.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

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
    // stat follows links: a link to a folder counts as a folder, and a dangling link as missing.
    const bool exists = ::stat(targetPath.constData(), &st) == 0;
    const bool isFolder = exists && S_ISDIR(st.st_mode);
    // A trailing slash asks for a folder. With nothing at "new" yet, the single source "a.txt"
    // becomes "new" for the target "new", but "new/a.txt" for "new/".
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
    // An existing file as the target of a single source also gets here; the pair is made all the
    // same, and the conflict is left to the transfer.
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
    // The pairs, one after another, on the engine's threads at their
    // priority; this thread only waits.
    run.workers.add([&] {
        // The measured sizes of the pairs finished so far, whatever was really copied of them.
        qint64 handled = 0;
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            if (stopping())
                break;
            const QByteArray source = pairs[i].source.path();
            try {
                transferOne(source, pairs[i].destination.path(), move);
            } catch (const Cancelled&) {
                run.stopped = true;
            } catch (const Error& e) {
                addError(displayName(source), e.description());
            }
            if (run.stopped)
                break;
            // Whatever happened to this pair, its bytes are behind us now.
            handled += sizes[i];
            // Set, not added to: a pair measured at 10 MB that failed after 4, or was merely
            // renamed, still moves the count on by 10. This relies on transferOne() having waited
            // for its branches, since bytes added later by one of them would be counted twice.
            run.bytes = handled;
            report(m_currentURL, true);
        }
    });
    try {
        run.workers.run(WorkPool::Caller::waits);
    } catch (...) {
        // The Run lives on this stack frame, so the pointer must not outlive it on either way out.
        m_run = nullptr;
        throw;
    }
    m_run = nullptr;
}

void TransferEngine::transferOne(const QByteArray& source, const QByteArray& destination,
                                 bool move) {
    TransferEntries::Place from = TransferEntries::placeOf(source);
    TransferEntries::Place to = TransferEntries::placeOf(destination);
    // Both names are copied out first, because the places are moved into the walk below.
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

bool TransferEngine::stopping() const {
    return (m_run && m_run->stopped) || isCancelled();
}

void TransferEngine::checkCancelled() const {
    if (stopping()) {
        // Passes the cancel on: the other threads stop at their next check of the flag.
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
    // Set while the lock is still held, so the next thread waiting to ask finds it in
    // checkCancelled().
    if (choice == ConflictChoice::cancel)
        m_run->stopped = true;
    return choice;
}

void TransferEngine::addBytes(qint64 bytes) {
    // May be negative: a copy that fails takes back what it had added.
    m_run->bytes += bytes;
}

// The count can dip while threads add and take back their parts; what is
// reported never does.
void TransferEngine::report(const Location& current, bool force) {
    std::lock_guard lock(m_run->lock);
    m_currentURL = current;
    const auto now = std::chrono::steady_clock::now();
    // An unset m_lastReport lets the first report through at once. With an interval of 0.05 s, a
    // call 0.03 s after the last report only records the current item, which a later forced report
    // then names.
    if (!force && m_lastReport != std::chrono::steady_clock::time_point{} &&
        std::chrono::duration<double>(now - m_lastReport).count() < reportInterval)
        return;
    m_lastReport = now;
    // If 10 MB were reported and a failed copy takes back 4, the reports stay at 10 until the
    // count has passed it again.
    bytesDone = std::max(bytesDone, m_run->bytes.load());
    onProgress(m_currentURL, bytesDone, bytesTotal);
}

void TransferEngine::addError(const QByteArray& name, const QString& description) {
    // Stays empty, locking nothing, when there is no Run, as in remove().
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
        // Reports the items already behind, so the first call says 0; only the call after the loop
        // reaches the full count, and a cancel returns before it.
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
