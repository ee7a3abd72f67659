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
// `warnings()`. One engine per operation, used by one (worker) thread.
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
    // Seconds between two progress reports while copying.
    double reportInterval = 0.05;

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
    // Where an item goes inside the walk: at the top of a pair, into a folder
    // that existed before, or into a folder this run just made (private to
    // us, so nothing can be in the way there and the check is skipped).
    enum class Level { top, existingFolder, newFolder };
    void transferOne(const QByteArray& source, const QByteArray& destination, bool move);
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
    void checkCancelled() const;
    void report(bool force);
    void addError(const QByteArray& name, const QString& description);

    ItemCopy m_copier;
    UnkeptAttributes m_unkept;
    qint64 m_fileBase = 0;
    Location m_currentURL = Location::local("/");
    std::chrono::steady_clock::time_point m_lastReport{};
};
