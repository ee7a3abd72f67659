#pragma once

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/FileIdentity.h"

#include <QByteArray>
#include <QHash>

#include <vector>

#include <sys/stat.h>

// The folders a walk has entered, from its top down to the folder it is in,
// each remembered by name and identity. Every step down is one name opened
// relative to the folder above, never following a link, so a folder swapped
// for a link while the walk runs cannot lead it out of its tree, and no path
// is ever looked up again below the top.
//
// At most `maxOpen` descriptors are held (the top's aside), however deep the
// walk goes: entering a folder beyond that closes the highest open one below
// the top. Climbing back to a closed folder reopens it by ".." from the
// folder being left, or else by name from the nearest open folder above; it
// is used only when it is still the same folder (device and inode).
class FolderChain {
public:
    // `top` is borrowed and must outlive the chain (AT_FDCWD is allowed, for
    // a first name that is a path). `openFlags` are those every folder is
    // opened with: O_RDONLY to read it, O_PATH when only names in it are made
    // or changed.
    FolderChain(int top, int openFlags, std::size_t maxOpen = openLimit());
    // The same, owning `top`.
    FolderChain(UniqueFd top, int openFlags, std::size_t maxOpen = openLimit());
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    // The failure of a walk that found another folder where it had been.
    static Error movedFolder();

    // Descriptors one chain may hold: a share of this process's limit, so
    // the two trees of a copy and the files it has open fit under a low one.
    static std::size_t openLimit();

    // Opens the folder `name` in the current one and makes it current; its
    // status as opened is returned. Throws Error, leaving the chain as it was
    // (ENOTDIR or ELOOP for a link or anything else that is not a folder).
    struct stat enter(const QByteArray& name);
    // Makes the current folder's parent current again. Throws Error when it
    // cannot be reopened as the folder it was; the chain is then unusable.
    void leave();

    // The current folder: always open.
    int fd() const;
    // Folders entered below the top.
    std::size_t depth() const { return m_frames.size(); }
    // Whether `id` is one of the folders entered (the top not included).
    bool holds(const FileIdentity& id) const { return m_identities.contains(id); }

private:
    struct Frame {
        UniqueFd fd;
        QByteArray name;
        FileIdentity id;
    };
    void reopenLast(int childFd);
    UniqueFd open(int parent, const QByteArray& name, struct stat& st) const;

    UniqueFd m_ownedTop;
    int m_top;
    int m_openFlags;
    std::size_t m_maxOpen;
    std::vector<Frame> m_frames;
    // Frames below this index have their descriptors closed; those from it on are open.
    std::size_t m_firstOpen = 0;
    QHash<FileIdentity, int> m_identities;
};
