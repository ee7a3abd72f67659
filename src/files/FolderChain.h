#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QSet>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>

// The folders a depth-first walk is inside, from the one it started in down
// to the one it is reading. Each is opened relative to its parent's
// descriptor, as a folder and never through a symbolic link, so the walk
// never resolves a path again and a folder swapped for a link on the way is
// not entered.
//
// However deep the walk goes, the chain holds at most `maxOpen` descriptors.
// When it needs another it closes one of the folders above, keeping a spread
// of them open (those at depths divisible by high powers of two last), and
// opens a closed folder again when the walk needs it: name by name from its
// nearest open ancestor, each step checked to reach the very folder (device
// and inode) that was entered before. Should the process run out of
// descriptors (EMFILE, ENFILE) it gives up more of its own and goes on.
//
// A walker keeps its own state per folder beside the chain (walk() is one),
// or lets walk() visit the tree for it. One thread.
class FolderChain {
public:
    // push's answer for a folder the walk is already inside (reached again
    // through a bind mount): entering it would walk the same folders twice.
    static constexpr int cycle = -1;
    static constexpr std::size_t defaultMaxOpen = 32;

    // An item met by walk().
    struct Entry {
        int folderFd; // the folder holding the entry, valid during the visit
        const QByteArray& name;
        const QByteArray& path; // relative to the top folder: "a/b/name"
        unsigned char type;     // DT_*; DT_UNKNOWN only for an entry that vanished
    };
    using Visit = std::function<void(const Entry&)>;

    // Visits the items `names` of the folder `topFd` (borrowed) and
    // everything below those that are folders, depth first, a folder before
    // its contents. Links are visited, never followed. A folder that cannot
    // be opened, or that the walk is already inside, is visited but not
    // entered. During a visit the walk holds at most `maxOpen` descriptors of
    // its own however deep the tree. Leaving a folder, the walk comes back to
    // the very folder it left (its parent, reopened if it had been closed);
    // when that one was moved or replaced meanwhile it throws Error, as it
    // does when a folder cannot be read.
    static void walk(int topFd, const QByteArrayList& names, const Visit& visit,
                     std::size_t maxOpen = defaultMaxOpen);

    // At least 2: the start and the deepest folder. Only at 2 does the chain
    // hold a third for the moment a folder is opened below the deepest.
    // `access` is how folders are opened: O_RDONLY to read them, O_PATH where
    // names are only made and changed in them (no right to read needed).
    explicit FolderChain(std::size_t maxOpen = defaultMaxOpen, int access = O_RDONLY);
    // A bound that leaves room under this process's descriptor limit for a
    // second chain and the files a walk opens itself (a copy's two trees).
    static std::size_t shareOfLimit();

    // Starts over at an open folder, taking ownership of it. False, with
    // errno set, when it cannot be examined.
    bool start(UniqueFd folder);
    // Closes everything.
    void clear();
    // Opens the entry `name` of the deepest folder and makes it the deepest.
    // Returns 0, the errno of the failure, or `cycle`; on anything but 0 the
    // chain is as it was. Throws Error when the deepest folder itself had to
    // be opened again and could not (see fd()).
    int push(const char* name);
    // Leaves the deepest folder; the chain is empty once the start is left.
    void pop();
    bool empty() const { return m_frames.empty(); }
    // Folders held, the start included.
    std::size_t size() const { return m_frames.size(); }

    // The deepest folder's descriptor, opened again when it had been closed;
    // valid until the chain next changes. Throws Error when a folder on the
    // way cannot be opened, or is not the folder that was entered there.
    int fd();
    // The device of the deepest folder, as it was entered.
    dev_t device() const { return m_frames.back().device; }
    // Whether the walk is inside this folder (the start included).
    bool holds(dev_t device, ino_t inode) const {
        return m_inside.contains({quint64(device), quint64(inode)});
    }
    using Identities = QSet<std::pair<quint64, quint64>>;
    // The folders (device, inode) the walk is inside down to the one at
    // `index` (0 is the start), those given to enclose() included.
    Identities insideUpTo(std::size_t index) const;
    // Counts `folders`, which lie above the start, among those the walk is
    // inside until the next start(): a walk handed a subfolder by another
    // chain then sees a mount leading back above that subfolder as a cycle.
    void enclose(const Identities& folders);
    // As openEntry, in the folder at `index` (0 is the start) instead of the
    // deepest, which it opens again when it had been closed.
    int openEntryAt(std::size_t index, const char* name, int flags);
    // Opens the entry `name` of the deepest folder with `flags`, giving up
    // one of the chain's descriptors should the process have none left.
    // -1 with errno on failure. Throws as fd() does.
    int openEntry(const char* name, int flags);

    // The names below the start down to the deepest folder (or the one at
    // `index`), joined by "/".
    QByteArray relativePath() const { return relativePath(m_frames.size() - 1); }
    QByteArray relativePath(std::size_t index) const;
    // Descriptors the chain holds open now.
    std::size_t openCount() const;

private:
    struct Frame {
        QByteArray name;
        dev_t device;
        ino_t inode;
        UniqueFd fd;
    };

    // Opens `name` below the open frame `parent`, never closing that one.
    int openBelow(std::size_t parent, const char* name, int flags);
    bool closeOne(std::size_t keep);
    // Closes frames other than `keep` until at most m_maxOpen are open.
    void trim(std::size_t keep);
    void reopen(std::size_t index);

    std::size_t m_maxOpen;
    int m_folderFlags;
    std::vector<Frame> m_frames;
    // Frames below the start whose descriptor is open; at most m_maxOpen - 1.
    std::vector<std::size_t> m_open;
    QSet<std::pair<quint64, quint64>> m_inside;
    Identities m_enclosed;
};
