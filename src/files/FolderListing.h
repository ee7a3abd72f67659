#pragma once

#include "base/Location.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/FileItem.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <sys/stat.h>

// Reads one local folder into FileItems a part at a time, so that a caller
// can show the first entries of a huge folder while the rest is still being
// read (on another thread: one listing belongs to one thread at a time).
// Every entry is read and its attributes fetched here, and only here.
//
// Holds the folder open from construction to destruction; not copyable or
// movable (the reader points into it).
class FolderListing {
public:
    // Opens the folder (following a link to it: a panel opens such a link).
    // Throws Error when it cannot be opened.
    explicit FolderListing(const QByteArray& directory);
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Appends up to `limit` entries to `items`, hidden ones included, in the
    // file system's order; an entry whose attributes cannot be read is
    // appended bare. Returns false once the folder has been read to the end.
    // Throws Error on a read failure.
    bool read(QList<FileItem>& items, qsizetype limit);
    bool atEnd() const { return m_atEnd; }

    // A part of at least twice this many entries has its attributes read on
    // more than one thread.
    static constexpr qsizetype entriesPerThread = 1024;

    // The names a folder's ".hidden" file lists, one per line (the desktop
    // convention for hiding entries without renaming them). A missing or
    // unreadable file hides nothing.
    static QSet<QByteArray> hiddenNames(int dirFd);
    // Sets the type, size and date of `item` from `st`, what the entry
    // `name` of `dirFd` is without following a link; a link counts as a
    // folder when it leads to one.
    static void describe(FileItem& item, const struct stat& st, int dirFd, const char* name);

private:
    // Reads the attributes of items whose names and paths are set, in the
    // folder `dirFd`.
    static void fill(int dirFd, FileItem* items, qsizetype count);

    UniqueFd m_fd;
    Location m_folder;
    QSet<QByteArray> m_hidden;
    DirectoryReader m_reader;
    bool m_atEnd = false;
};
