#pragma once

#include "base/Error.h"
#include "base/Location.h"
#include "base/UniqueFd.h"
#include "files/ItemCopy.h"
#include "files/UnkeptAttributes.h"

#include <QList>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

#include <sys/stat.h>

// Copies, moves and deletes local files and folders: the only code that
// writes into the user's folders for copy, move, rename, trash and delete.
// Every copied file is written under a temporary name next to its destination
// and renamed into place, so a failed or cancelled copy leaves the old file
// and nothing else. Below the folders holding a pair's source and destination
// both trees are walked by descriptors, one name at a time and never through
// a link, and items are told apart by device and inode, not by path. Per-item
// failures become lines in `errors`; the run goes on. Attributes a
// destination could not hold are no failure: they make one line in
// `warnings()`.
//
// The work runs on `threads` threads of the engine's pool at low priority
// (see WorkPool and LowPriority). A folder whose copy is to be made may be handed to
// another thread, and so may a file of 1 MiB or more; the entries of one
// folder are otherwise done in order by one thread. A folder gets its
// metadata, and a moved source folder goes, only once everything inside is
// done. The callbacks may come from any of the threads, but never two at
// once: conflict questions one at a time, progress in rising order. One
// engine per operation; transfer() and remove() are called by one thread.
class TransferEngine {
public:
    // `overwriteIfOlder` replaces the existing item only when it is older
    // than the new one (by modification time) and skips it otherwise;
    // `keepBoth` gives the new item the next free copy name (see CopyName).
    enum class ConflictChoice { overwrite, overwriteIfOlder, keepBoth, skip, cancel };

    // The source and the full path it is to have.
    struct Pair {
        Location source;
        Location destination;
        friend bool operator==(const Pair&, const Pair&) = default;
    };

    // Unwinds a cancel inside the engine; never reaches `errors`.
    using Cancelled = ::Cancelled;

    // Asked when the destination exists (except folder onto folder, which merges).
    std::function<ConflictChoice(const Location& source, const Location& destination)> onConflict =
        [](const Location&, const Location&) { return ConflictChoice::skip; };
    // (current item, done, total): bytes during transfer, items during remove.
    std::function<void(const Location& current, qint64 done, qint64 total)> onProgress =
        [](const Location&, qint64, qint64) {};
    std::function<bool()> isCancelled = [] { return false; };
    bool useCloning = true;
    // Every file copied (a move across file systems included) is read back
    // from the disk and compared with its source before it takes its name
    // (see CopyVerification); one that differs is an error line and stays
    // under its temporary name, and the source of a move stays too. Neither
    // clones nor the kernel's copy are used then: the data must pass through
    // our hands to be summed. A move within a file system only renames and
    // has nothing to verify.
    bool verify = false;
    // Seconds between two progress reports while copying.
    double reportInterval = 0.05;
    // The threads a transfer runs on; 0 for as many as the process's engine
    // may use (WorkPool::threadCount(): the allowed cores, under the cap).
    int threads = 0;
    // Files at least this large may be copied by a thread of their own.
    static constexpr qint64 largeFile = 1024 * 1024;

    QStringList errors;
    QStringList warnings() const { return m_unkept.lines(); }
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;

    // Where each source goes for a target the user typed or chose: into an
    // existing folder; under a new name (one source, no trailing slash); or
    // into a new folder made for them. Creates the folders it needs. Throws
    // Error when the target is a file that cannot take the sources, or a
    // folder cannot be made.
    static QList<Pair> plan(const QList<Location>& sources, const Location& target,
                            bool targetHadTrailingSlash);

    // Copies (or moves) every pair. Never throws; see `errors`.
    void transfer(const QList<Pair>& pairs, bool move);
    // Moves every location to the Trash, or deletes it with everything inside.
    void remove(const QList<Location>& urls, bool toTrash);

private:
    // The two trees of one pair being walked; defined with the walk.
    struct Walk;
    // What the threads of one transfer share.
    struct Run;
    // Where an item goes inside the walk: at the top of a pair, into a folder
    // that existed before, or into a folder this run just made (private to
    // us, so nothing can be in the way there and the check is skipped).
    enum class Level { top, existingFolder, newFolder };
    void transferOne(const QByteArray& source, const QByteArray& destination, bool move);
    // Enters the folders, here or on another thread (see enterFolders).
    void enterOrHandOver(Walk& walk, const QByteArray& name, const QByteArray& destinationName,
                         const struct stat& seen, const struct stat* mergeInto);
    // Copies the file, here or on another thread (see transferFile).
    void fileOrHandOver(Walk& walk, const QByteArray& name, const struct stat& st,
                        const QByteArray& destinationName, bool replacingFolder,
                        bool destinationMissing);
    // A walk of its own starting in the folders `walk` is in, or null when
    // no thread or descriptors are to spare.
    std::shared_ptr<Walk> branch(Walk& walk);
    void handOver(Walk& walk, std::function<void()> work);
    // Runs `work` of a branch: its error line as for an entry, a cancel
    // stopping every thread, and the branch's own branches waited for.
    void runBranch(Walk& branch, const QByteArray& name, const std::function<void()>& work);
    void transferItem(Walk& walk, const QByteArray& name, const QByteArray& destinationName,
                      Level level);
    void enterFolders(Walk& walk, const QByteArray& name, const QByteArray& destinationName,
                      const struct stat& seen, const struct stat* mergeInto,
                      const QByteArray& aside = {});
    void walkFolders(Walk& walk);
    void leaveFolders(Walk& walk);
    void transferFile(Walk& walk, const QByteArray& name, const struct stat& st,
                      const QByteArray& destinationName, bool replacingFolder,
                      bool destinationMissing);
    UniqueFd copyFile(Walk& walk, const QByteArray& name, const struct stat& st,
                      const QByteArray& destinationName);
    bool stopping() const;
    void checkCancelled() const;
    ConflictChoice ask(const Location& source, const Location& destination);
    void addBytes(qint64 bytes);
    void report(const Location& current, bool force);
    void addError(const QByteArray& name, const QString& description);
    void noteUnkept(const QByteArray& name, const Location& folder);

    UnkeptAttributes m_unkept;
    Location m_currentURL = Location::local("/");
    std::chrono::steady_clock::time_point m_lastReport{};
    Run* m_run = nullptr;
};
