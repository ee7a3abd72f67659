#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <map>
#include <optional>

// One item of a tree being synchronized, as a side reports it. Links are
// items of their own, never followed, so a link to a folder is not walked.
struct SyncEntry {
    enum class Kind { file, folder, link, other };

    Kind kind = Kind::file;
    qint64 size = 0;
    // Milliseconds since the epoch; none where the listing gave no time.
    std::optional<qint64> modified;
    // A local link's target, to compare links as links.
    QByteArray linkTarget;

    bool isFolder() const { return kind == Kind::folder; }
    friend bool operator==(const SyncEntry&, const SyncEntry&) = default;
};

// A tree by relative path ("a/b/c", bytes joined by "/"), in byte order, so
// that a folder comes before everything inside it.
using SyncTree = std::map<QByteArray, SyncEntry>;
