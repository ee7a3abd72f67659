#pragma once

#include <QSet>

#include <sys/stat.h>

// What makes two names one file: the device and the inode. Paths are not
// identities: a bind mount, a hard link or a link in a parent folder gives
// one file several paths, and a folder swapped while a walk runs gives one
// path several files.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    static FileIdentity of(const struct stat& st) { return {st.st_dev, st.st_ino}; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

size_t qHash(const FileIdentity& id, size_t seed = 0);

// The open folder `folderFd` and every folder above it up to the root, as
// the kernel climbs them by ".." (across mount points, whatever path led
// there). Stops early at a folder it may not climb out of.
QSet<FileIdentity> identitiesUpFrom(int folderFd);
