#pragma once

#include "base/Location.h"
#include "files/FileItem.h"
#include "files/FolderChain.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <vector>

// Every file below a local folder as one list, read a part at a time like
// FolderListing reads one folder, for a panel's flat view. A row's name is
// its path below the folder ("a/b/x.txt"), its location the real one, so
// commands act on the real files. Folders are walked, not listed; links are
// listed, never followed, so a link leading back up cannot make the walk
// go round, and a folder reached again through a bind mount is not entered
// a second time. File systems mounted inside the tree are not entered: the
// walk is not to wander into /proc or hang on a stalled network share.
// Rows below a hidden folder are hidden too, so that the hidden-files
// setting keeps a whole ".git" out of sight.
//
// A folder that cannot be opened or read is passed over and noted in
// unread(); the rest of the tree is still listed. One thread at a time.
class FlatListing {
public:
    struct Unread {
        QByteArray path; // below the folder
        QString description;
    };

    // Opens the folder (following a link to it, as the panel shows it).
    // Throws Error when it cannot be opened; nothing is read yet.
    explicit FlatListing(const QByteArray& folder);
    FlatListing(const FlatListing&) = delete;
    FlatListing& operator=(const FlatListing&) = delete;

    // Examines up to `limit` entries, folders included, appending a row for
    // each file, link or other non-folder. Returns false once the whole tree
    // has been walked. Throws Error when the folder itself cannot be read,
    // or when a folder on the way back up was moved or replaced meanwhile.
    bool read(QList<FileItem>& items, qsizetype limit);
    const QList<Unread>& unread() const { return m_unread; }

    // What the panel says about the folders passed over; empty for none:
    // "“a/locked” could not be read: Permission denied", or for several
    // "3 folders could not be read: “a”, “b”, “c”…".
    static QString notice(const QList<Unread>& unread);

private:
    struct Level {
        QByteArray path; // below the folder; empty for the folder itself
        bool hidden = false;
        QSet<QByteArray> hiddenNames;
        std::vector<QByteArray> names;
        std::size_t next = 0;
    };

    // Reads the chain's deepest folder into a new level; throws Error.
    void readLevel(const QByteArray& path, bool hidden);
    void enter(const QByteArray& name, const QByteArray& path, bool hidden);

    Location m_folder;
    FolderChain m_chain;
    dev_t m_device = 0;
    std::vector<Level> m_levels;
    std::vector<char> m_buffer;
    QList<Unread> m_unread;
    bool m_started = false;
};
