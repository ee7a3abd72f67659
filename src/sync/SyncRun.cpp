/*
 * Carries out the actions of a comparison on the two sides. start hands the work to the job
 * center, whose task calls perform; that refuses overlapping local folders and passes the rows to
 * a Runner. The Runner makes folders, then copies files, then deletes, in this order. An Error on
 * one item becomes a line of text and the run goes on, whereas a Cancelled raised between items
 * ends it. Just before local items are replaced or files deleted, they are checked against what
 * the comparison saw.
 */
#include "sync/SyncRun.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/EngineThreads.h"
#include "files/StaleTemporaries.h"
#include "files/TransferEngine.h"
#include "jobs/ConflictAsker.h"
#include "jobs/JobCenter.h"
#include "servers/RemoteSession.h"
#include "sync/LocalTree.h"
#include "tasks/TaskContext.h"

#include <QHash>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = SyncEntry::Kind;

bool isCopy(SyncAction action) {
    return action == SyncAction::copyRight || action == SyncAction::copyLeft;
}

bool isDelete(SyncAction action) {
    return action == SyncAction::deleteRight || action == SyncAction::deleteLeft;
}

// What a local item is now, in the terms of a comparison; none when absent.
std::optional<SyncEntry> localNow(const SyncSide& side, const QByteArray& path) {
    QByteArray name;
    const UniqueFd parent = LocalTree::openParent(side.location.path(), path, name);
    struct stat st {};
    // A parent folder that cannot be opened and an item that cannot be examined both count as
    // absent.
    if (!parent.valid() || ::fstatat(parent.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    SyncEntry entry;
    entry.kind = S_ISDIR(st.st_mode)   ? Kind::folder
                 : S_ISLNK(st.st_mode) ? Kind::link
                 : S_ISREG(st.st_mode) ? Kind::file
                                       : Kind::other;
    entry.size = entry.isFolder() ? 0 : qint64(st.st_size);
    // Must round as the tree reader does, since unchanged compares the two times for equality.
    entry.modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return entry;
}

// Whether an item is still what the comparison saw (the link target aside).
// Server items are taken as listed: listing each again would cost a client
// run per item.
bool unchanged(const SyncSide& side, const QByteArray& path, const std::optional<SyncEntry>& seen) {
    if (!side.isLocal())
        return true;
    const std::optional<SyncEntry> now = localNow(side, path);
    // Absent then and absent now is unchanged, which lets a copy to a free name go ahead. An item
    // that has appeared or gone since is a change.
    if (!now || !seen)
        return !now && !seen;
    return now->kind == seen->kind && now->size == seen->size && now->modified == seen->modified;
}

// Serves a single run: m_errors and m_itemsDone grow from step to step and are not reset. It keeps
// references to both sides and the context, which must outlive it.
class Runner {
public:
    Runner(const SyncSide& left, const SyncSide& right, TaskContext& context, Prompter* prompter)
        : m_left(left)
        , m_right(right)
        , m_context(context)
        , m_asker(context, prompter) {}

    QStringList run(const SyncRows& rows) {
        qint64 bytes = 0;
        qint64 items = 0;
        for (const SyncRow& row : rows) {
            // The passes below use the same allows test, so the totals cover exactly the rows they
            // handle. It also guards the dereferences: a copy that is allowed has its source.
            if (row.action == SyncAction::none || !row.allows(row.action))
                continue;
            ++items;
            if (row.action == SyncAction::copyRight)
                bytes += row.left->size;
            else if (row.action == SyncAction::copyLeft)
                bytes += row.right->size;
        }
        m_context.progress.setTotals(bytes, items);
        m_context.status(QStringLiteral("Synchronizing\u2026"));

        SyncRows files;
        // Folders are made at once and files put off, so that a file's folder is there before it
        // is copied. This needs rows in which a folder comes before its contents, "a" before
        // "a/b", as in the byte order of a SyncTree.
        for (const SyncRow& row : rows) {
            if (!isCopy(row.action) || !row.allows(row.action))
                continue;
            if (source(row).isFolder())
                makeFolder(row);
            else
                files << row;
        }
        // Returns at once if either side is a server; the loop after it then copies the files one
        // by one.
        copyLocally(files);
        for (const SyncRow& row : files) {
            if (!bothLocal())
                copyRemotely(row);
        }
        // Backwards, so that "a/b" goes before "a" and the folder is empty when its turn comes. As
        // deleting is the last pass, a cancel during the copying leaves the items to be deleted in
        // place.
        for (qsizetype i = rows.size() - 1; i >= 0; --i) {
            if (isDelete(rows[i].action) && rows[i].allows(rows[i].action))
                remove(rows[i]);
        }
        return m_errors;
    }

private:
    bool bothLocal() const { return m_left.isLocal() && m_right.isLocal(); }
    static const SyncEntry& source(const SyncRow& row) {
        return row.action == SyncAction::copyRight ? *row.left : *row.right;
    }
    const SyncSide& from(const SyncRow& row) const {
        return row.action == SyncAction::copyRight ? m_left : m_right;
    }
    const SyncSide& to(const SyncRow& row) const {
        return row.action == SyncAction::copyRight ? m_right : m_left;
    }
    // What the comparison saw at the destination; none if the name was free there.
    static const std::optional<SyncEntry>& target(const SyncRow& row) {
        return row.action == SyncAction::copyRight ? row.right : row.left;
    }

    // makeFolder, copyRemotely and remove call this ahead of their try blocks, so that a cancel
    // leaves the run instead of being noted as an item's failure.
    void checkCancelled() {
        if (m_context.checkpoint())
            throw Cancelled();
    }

    void fail(const SyncSide& side, const QByteArray& path, const QString& description) {
        m_errors << QStringLiteral("\u201c%1\u201d: %2")
                        .arg(side.location.withPath(side.pathOf(path)).displayPath(), description);
    }

    // Called after a failure too, so that the count still reaches the total.
    void itemDone(const SyncSide& side, const QByteArray& path) {
        m_context.progress.setItemsDone(++m_itemsDone);
        m_context.progress.setCurrent(side.location.withPath(side.pathOf(path)).displayPath());
    }

    void makeFolder(const SyncRow& row) {
        checkCancelled();
        const SyncSide& side = to(row);
        try {
            if (side.isLocal()) {
                QByteArray name;
                const UniqueFd parent = LocalTree::openParent(side.location.path(), row.path, name);
                if (!parent.valid())
                    throw Error::posix(errno);
                // The umask narrows 0777. EEXIST is no failure, because the folder may be on both
                // sides or have appeared since the comparison.
                if (::mkdirat(parent.get(), name.constData(), 0777) != 0 && errno != EEXIST)
                    throw Error::posix(errno);
            } else {
                try {
                    side.session->makeDirectory(side.pathOf(row.path), m_context);
                } catch (const Error& e) {
                    // The same rule for a server: only EEXIST is swallowed here, and other errors
                    // go on to the outer handler, which notes them.
                    if (!e.isPosix(EEXIST))
                        throw;
                }
            }
        } catch (const Error& e) {
            fail(side, row.path, e.description());
        }
        itemDone(side, row.path);
    }

    // Hands all files to one engine transfer instead of copying row by row, so progress and errors
    // come back for the whole batch.
    void copyLocally(const SyncRows& files) {
        if (!bothLocal() || files.isEmpty())
            return;
        struct Expected {
            const SyncSide* side;
            QByteArray path;
            std::optional<SyncEntry> seen;
        };
        QList<TransferEngine::Pair> pairs;
        // Keyed by destination path, since the conflict callback is given only locations and has
        // to find its way back to the row.
        QHash<QByteArray, Expected> expected;
        for (const SyncRow& row : files) {
            const Location destination = to(row).location.withPath(to(row).pathOf(row.path));
            pairs << TransferEngine::Pair{from(row).location.withPath(from(row).pathOf(row.path)),
                                          destination};
            expected.insert(destination.path(), {&to(row), row.path, target(row)});
        }
        QList<Location> destinations;
        for (const TransferEngine::Pair& pair : pairs)
            destinations << pair.destination;
        StaleTemporaries::removeBeside(destinations);

        TransferEngine engine;
        engine.threads = EngineThreads::forSetting(0);
        engine.isCancelled = [this] { return m_context.checkpoint(); };
        // If the comparison saw 10 bytes at the destination and the item still has that size, kind
        // and time, it is overwritten without a question. If it now has 12 bytes, or the name was
        // free before, the user is asked. `expected` is captured by reference and so must live
        // until transfer returns.
        engine.onConflict = [this, &expected](const Location& from, const Location& to) {
            const auto found = expected.constFind(to.path());
            // The item the comparison saw is replaced as planned; anything
            // that came or changed since is the user's to decide.
            if (found != expected.constEnd() && unchanged(*found->side, found->path, found->seen))
                return TransferEngine::ConflictChoice::overwrite;
            // Lives until the answer is back, so the progress is paused for as long as the
            // question is open.
            const OperationProgress::Pause waiting(m_context.progress);
            return m_asker.ask(from, to);
        };
        engine.onProgress = [this](const Location& current, qint64 done, qint64) {
            m_context.progress.setCurrent(current.displayPath());
            m_context.progress.setBytesDone(done);
        };
        engine.transfer(pairs, false);
        m_errors << engine.errors << engine.warnings();
        // Counts the whole batch at once, including files that failed or were skipped.
        m_itemsDone += files.size();
        m_context.progress.setItemsDone(m_itemsDone);
        // The deletes come next in run, so a cancel noticed by the engine has to be turned into an
        // exception here.
        if (m_context.isCancelled())
            throw Cancelled();
    }

    void copyRemotely(const SyncRow& row) {
        checkCancelled();
        const SyncSide& side = to(row);
        try {
            // Folders were made earlier in run, so this turns away links and special items, each
            // with a line among the errors.
            if (source(row).kind != Kind::file)
                throw Error::wexlo(Error::refused,
                                   QStringLiteral("Only files are copied to and from servers."));
            // A local source means that the destination is a server, because run comes here only
            // when at least one side is remote.
            if (from(row).isLocal()) {
                to(row).session->upload(from(row).pathOf(row.path), side.pathOf(row.path),
                                        m_context);
            } else {
                // No user is asked on this path: a local destination that was changed, or has
                // newly appeared, is kept and reported. One that was absent and still is passes
                // the check.
                if (!unchanged(side, row.path, target(row)))
                    throw Error::wexlo(Error::refused,
                                       QStringLiteral("It changed since the comparison; kept."));
                from(row).session->download(from(row).pathOf(row.path), false,
                                            side.pathOf(row.path), m_context);
            }
        } catch (const Error& e) {
            fail(side, row.path, e.description());
        }
        itemDone(side, row.path);
    }

    void remove(const SyncRow& row) {
        checkCancelled();
        const bool onLeft = row.action == SyncAction::deleteLeft;
        const SyncSide& side = onLeft ? m_left : m_right;
        // Needs the entry of the side deleted from, which allows has confirmed in run.
        const SyncEntry& seen = onLeft ? *row.left : *row.right;
        try {
            if (side.isLocal())
                removeLocal(side, row.path, seen);
            else
                removeRemote(side, row.path, seen);
        } catch (const Error& e) {
            fail(side, row.path, e.description());
        }
        itemDone(side, row.path);
    }

    static void removeLocal(const SyncSide& side, const QByteArray& path, const SyncEntry& seen) {
        QByteArray name;
        const UniqueFd parent = LocalTree::openParent(side.location.path(), path, name);
        if (!parent.valid())
            throw Error::posix(errno);
        // A folder is not compared with what was seen, since deleting its contents has just
        // changed its time. AT_REMOVEDIR protects it instead: it removes only an empty folder, so
        // items the plan does not delete keep it in place. A folder already gone counts as
        // deleted.
        if (seen.isFolder()) {
            if (::unlinkat(parent.get(), name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
                return;
            // POSIX lets a system report a folder that is not empty by either of these codes.
            if (errno == ENOTEMPTY || errno == EEXIST)
                throw Error::wexlo(
                    Error::refused,
                    QStringLiteral("The folder was kept: it holds items that are not deleted."));
            throw Error::posix(errno);
        }
        if (!unchanged(side, path, seen))
            throw Error::wexlo(Error::refused,
                               QStringLiteral("It changed since the comparison; kept."));
        // ENOENT here means the item vanished after the check just above, which is the result
        // wanted.
        if (::unlinkat(parent.get(), name.constData(), 0) != 0 && errno != ENOENT)
            throw Error::posix(errno);
    }

    void removeRemote(const SyncSide& side, const QByteArray& path, const SyncEntry& seen) {
        const QByteArray full = side.pathOf(path);
        if (seen.isFolder()) {
            // The folder is listed first, and any entry besides "." and ".." keeps it. Its planned
            // contents are gone by now, as run deletes backwards.
            for (const RemoteEntry& entry : side.session->list(full, m_context)) {
                if (entry.name != "." && entry.name != "..")
                    throw Error::wexlo(
                        Error::refused,
                        QStringLiteral(
                            "The folder was kept: it holds items that are not deleted."));
            }
        }
        side.session->remove(full, seen.isFolder(), m_context);
    }

    const SyncSide& m_left;
    const SyncSide& m_right;
    TaskContext& m_context;
    ConflictAsker m_asker;
    QStringList m_errors;
    qint64 m_itemsDone = 0;
};

} // namespace

namespace SyncRun {

QStringList perform(const SyncRows& rows, const SyncSide& left, const SyncSide& right,
                    TaskContext& context, Prompter* prompter) {
    // Comes before anything is written, because a mirror into its own source would copy or delete
    // the very items it reads. The refusal is returned as the only error line.
    if (left.isLocal() && right.isLocal() &&
        LocalTree::nested(left.location.path(), right.location.path()))
        return {QStringLiteral("The two folders must not be the same or lie inside one another.")};
    // Optional, so that a batch is opened only for a server side, whose session must be set. Both
    // are declared ahead of the Runner and so last until its run is over.
    std::optional<RemoteSession::Batch> leftBatch;
    std::optional<RemoteSession::Batch> rightBatch;
    if (!left.isLocal())
        leftBatch.emplace(*left.session);
    if (!right.isLocal())
        rightBatch.emplace(*right.session);
    return Runner(left, right, context, prompter).run(rows);
}

bool start(JobCenter& center, const QString& title, const SyncRows& rows, const SyncSide& left,
           const SyncSide& right, std::function<void(bool)> completion) {
    // Only a side that some action changes is named as written: a plain mirror to the right lists
    // the right location alone, though both locations are passed as used.
    bool writesLeft = false;
    bool writesRight = false;
    for (const SyncRow& row : rows) {
        writesLeft |= row.action == SyncAction::copyLeft || row.action == SyncAction::deleteLeft;
        writesRight |= row.action == SyncAction::copyRight || row.action == SyncAction::deleteRight;
    }
    QList<Location> writes;
    if (writesLeft)
        writes << left.location;
    if (writesRight)
        writes << right.location;
    Prompter* prompter = center.prompter();
    // The task holds copies of the rows and both sides, so it does not depend on the caller's
    // objects. The prompter is captured as a bare pointer and has to stay valid while the job
    // runs.
    return center.start(
        title, {left.location, right.location}, writes, false,
        [rows, left, right, prompter](TaskContext& context) {
            return perform(rows, left, right, context, prompter);
        },
        [completion = std::move(completion)](bool ok) {
            // The caller may pass an empty function, and calling that would throw.
            if (completion)
                completion(ok);
        });
}

} // namespace SyncRun
