#pragma once

#include "base/Location.h"
#include "files/FolderChain.h"
#include "files/FolderSize.h"
#include "files/HandedFolder.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <cstdint>
#include <functional>
#include <vector>

class HardLinkSet;
class WorkPool;

// Measures a file or a folder tree. Built for trees of hundreds of thousands
// of entries: folders are read in bulk into one reused buffer, every entry is
// examined relative to its folder's descriptor (no path lookup per entry), and
// every folder is opened relative to its parent's, so no depth is too deep:
// the walk keeps its own stack and a bounded number of descriptors.
// Other file systems and mount points inside the tree are not entered.
//
// The static measure() spreads a tree over threads (WorkPool): each thread
// walks depth first with a sizer of its own, and hands the shallowest
// subfolders it has yet to enter, opened, to threads that wait for work. A file with several names
// is counted once across all of them; the sums, counts and lines are those of one thread walking
// alone (the lines sorted). A sizer object is used by one thread.
class FolderSizer {
public:
    struct FileID {
        std::int32_t device = 0;
        std::uint64_t inode = 0;
        friend bool operator==(const FileID&, const FileID&) = default;
    };

    using CancelQuery = std::function<bool()>;

    // `threads` 0 means WorkPool::threadCount(); 1 walks on the calling thread.
    // isCancelled may be called on threads with descriptor tables of their
    // own (see FileSearch::run): it reads memory, never a descriptor.
    static FolderSize measure(
        const Location& location, bool dedupeHardLinks,
        const CancelQuery& isCancelled = [] { return false; }, int threads = 0);

    FolderSizer(bool dedupeHardLinks, CancelQuery isCancelled,
                std::size_t maxOpen = FolderChain::defaultMaxOpen);

    // Resets the result and the hard links seen, then measures `path`; a path
    // that cannot be examined gives zeros. A link given here is followed when
    // it leads to a folder; links inside the tree never are.
    FolderSize measure(const QByteArray& path);

    // Walks with others: hard links are looked up in `links`, and while
    // `pool` wants work, subfolders are handed to it as tasks that call
    // `take` on the sizer of the worker that runs them.
    using Take = std::function<void(HandedFolder&&)>;
    void share(HardLinkSet* links, WorkPool* pool, Take take);
    // Adds a handed subfolder's tree to the result.
    void measureHanded(HandedFolder&& handed);
    const FolderSize& result() const { return m_result; }

private:
    // One folder on the walk's stack: its subfolders still to enter are the
    // names in m_pending from `next` to `end`.
    struct Level {
        std::size_t next;
        std::size_t end;
        std::size_t names; // where its names start in m_names
    };

    void scan(const QByteArray& path, bool followLink);
    void walk();
    // While the pool wants work, hands it the subfolders still to enter of
    // the shallowest folder that has any: the largest parts of the tree.
    void shareWork();
    // Counts a subfolder of the folder at `index` that push or open refused.
    void notEntered(int result, const QByteArray& name, std::size_t index);
    // Counts the files of the chain's deepest folder and stacks its subfolders.
    void readFolder();
    void leave();
    void fail(const QByteArray& name, const QString& description);
    // The same for the folder at `index` of the chain (0 is the start).
    void failAt(std::size_t index, const QByteArray& name, const QString& description);
    bool cancelled() const { return m_isCancelled && m_isCancelled(); }

    std::vector<char> m_buffer;
    FolderChain m_chain;
    QByteArray m_start;
    std::vector<Level> m_levels;
    std::size_t m_shareFrom = 0;        // see shareWork
    std::vector<std::size_t> m_pending; // offsets in m_names
    std::vector<char> m_names;
    QSet<FileID> m_seen;
    FolderSize m_result;
    bool m_dedupeHardLinks;
    CancelQuery m_isCancelled;
    HardLinkSet* m_links = nullptr;
    WorkPool* m_pool = nullptr;
    Take m_take;
};

size_t qHash(const FolderSizer::FileID& id, size_t seed = 0);
