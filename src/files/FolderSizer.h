#pragma once

#include "base/Location.h"
#include "files/FolderSize.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <cstdint>
#include <functional>
#include <vector>

// Measures a file or a folder tree. Built for trees of hundreds of thousands
// of entries: folders are read in bulk into one reused buffer, every entry is
// examined relative to its folder's descriptor (no path lookup per entry), and
// the walk keeps its own stack, so deep trees cannot exhaust the thread's.
// Other file systems and mount points inside the tree are not entered.
// One sizer per measurement, used by one thread.
class FolderSizer {
public:
    struct FileID {
        std::int32_t device = 0;
        std::uint64_t inode = 0;
        friend bool operator==(const FileID&, const FileID&) = default;
    };

    using CancelQuery = std::function<bool()>;

    static FolderSize measure(
        const Location& location, bool dedupeHardLinks,
        const CancelQuery& isCancelled = [] { return false; });

    FolderSizer(bool dedupeHardLinks, CancelQuery isCancelled);

    // Resets the result and the hard links seen, then measures `path`; a path
    // that cannot be examined gives zeros. A link given here is followed when
    // it leads to a folder; links inside the tree never are.
    FolderSize measure(const QByteArray& path);

private:
    void scan(const QByteArray& path, bool followLink);
    bool cancelled() const { return m_isCancelled && m_isCancelled(); }

    std::vector<char> m_buffer;
    QSet<FileID> m_seen;
    FolderSize m_result;
    bool m_dedupeHardLinks;
    CancelQuery m_isCancelled;
};

size_t qHash(const FolderSizer::FileID& id, size_t seed = 0);
