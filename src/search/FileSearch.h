#pragma once

#include "base/Location.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Finds files and folders below one local folder by name patterns, optionally
// filtered by size, modification date and a text the content must contain.
// A plain value: fill it, then call run on a worker thread.
struct FileSearch {
    Location folder;
    // Shell wildcards matched against names without regard to case; a word
    // without wildcards matches anywhere in a name; empty means everything.
    QStringList patterns;
    // Content to look for; empty means no content filter.
    QString text;
    // For the content only; ASCII letters are folded, other bytes compared as they are.
    bool caseSensitive = false;
    bool subfolders = true;
    bool includeHidden = false;
    std::optional<qint64> minSize;
    std::optional<qint64> maxSize;
    std::optional<QDateTime> modifiedAfter;
    // Threads to search with; 0 means WorkPool::threadCount().
    int threads = 0;

    using IsCancelled = std::function<bool()>;
    using Visit = std::function<void(const Location&)>;

    // Splits at spaces, ";" and ",", dropping empty pieces.
    static QStringList parsePatterns(const QString& text);

    // Walks the tree, a folder before its contents, spread over threads
    // that each walk depth first in enumeration order and hand the
    // shallowest subfolders they have yet to enter to threads that wait for
    // work. `visiting` gets every folder entry, `found`
    // every match, one call at a time (on any of the walk's threads; on
    // this one when it walks alone), none once isCancelled said yes; the
    // order of the matches varies with the threads, so a caller sorts them
    // (by path) for a stable order. Symbolic links are never followed into folders; folders and
    // files this user may not read are passed over, as are entries that
    // vanish or stop being folders while the walk runs. isCancelled is polled
    // per entry and per chunk of content read.
    //
    // Returns one line ("path: reason") for every folder or file that could
    // not be searched for any other reason (an input/output error, no
    // descriptors left, a folder moved away while it was read, a mount that
    // leads back to a folder above it), so a search that missed part of the
    // tree never passes for a complete one; sorted when several threads
    // searched. However deep the tree, each thread holds one listing buffer
    // and a bounded number of descriptors.
    //
    // The walk's threads other than this one have descriptor tables of
    // their own (FdTable), holding none of the process's descriptors: the
    // callbacks hand what they get over through memory (under a lock, say),
    // never through a descriptor of the process (a file, a pipe, or a Qt
    // event posted to another thread, whose wake-up writes to one).
    QStringList run(const IsCancelled& isCancelled, const Visit& visiting,
                    const Visit& found) const;

    // ASCII-only case folding, in place; nothing when caseSensitive.
    static void fold(char* bytes, qsizetype size, bool caseSensitive);
    static QByteArray fold(QByteArray bytes, bool caseSensitive);
    // Whether the open file holds `needle` (already folded); reads 1 MiB at a
    // time with an overlap of one byte less than the needle.
    static bool fileContains(int fd, const QByteArray& needle, bool caseSensitive,
                             const IsCancelled& isCancelled);

    // Content is read in chunks of this size.
    static constexpr qsizetype chunkSize = 1 << 20;
};
