#pragma once

#include "base/Error.h"
#include "base/UniqueFd.h"

#include <QByteArray>

#include <sys/stat.h>

// The engine's operations on entries of folders it holds open: finding a
// pair's folders, renaming and locking entries, and the errors they raise.
namespace TransferEntries {
// Where a pair's source or destination is: its folder, opened as the kernel
// resolves the path the user chose (links and all), and its name there.
// Everything after this is relative to descriptors.
struct Place {
    UniqueFd folder;
    QByteArray folderPath;
    QByteArray name;
};

Place placeOf(const QByteArray& path);

// 0 or errno. `noReplace`: the destination was seen missing, and whatever
// has appeared there since is not ours to replace.
int renameEntry(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to,
                bool noReplace);

// A descriptor holding an flock on the regular file `name` in `folder`, or
// none: a file of ours under a temporary name is locked while it waits, so
// that a cleaner of crash leftovers leaves it be. Links and nodes cannot be.
// Never waits: a file someone else has locked is left alone by cleaners too.
UniqueFd lockEntry(int folder, const QByteArray& name, const struct stat& st);

Error replacedFolder();

// The folder that would not take a new entry, named: beside the item's own
// name it tells a full or closed destination from an unreadable source.
Error destinationRefused(const QByteArray& folderPath, int err);

// The first copy name of `name` that nothing in `folder` bears.
QByteArray freeCopyName(int folder, const QByteArray& name, bool isFolder);

// False when the move crosses file systems (or mounts) and must be a copy instead.
bool renameInPlace(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to,
                   bool noReplace);
} // namespace TransferEntries
