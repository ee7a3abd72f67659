#pragma once

#include "base/Location.h"

#include <QByteArray>
#include <QList>

#include <ctime>

// Our own temporary names that a crashed or killed run leaves behind, and
// their removal. An entry of a folder is stale when all of these hold:
//   - its name is exactly ".NAME.XXXXXXXX.partial" (a copy, download or
//     archive being written; NAME not empty) and it is not a folder, or
//     exactly ".unpack-XXXXXXXX" (an unpack's staging folder) and it is a
//     folder; XXXXXXXX is 8 characters of 0-9 and A-F, the alphabet the
//     names are drawn from; a link is never taken for a folder;
//   - it belongs to the effective user;
//   - it was last modified before this process started;
//   - no one holds an flock on it: a live job holds LOCK_EX on its partial
//     file or its staging folder for as long as it needs it. (Links, pipes
//     and device nodes cannot be locked; a copy makes them in one step.)
// Whatever does not qualify is left alone, quietly.
namespace StaleTemporaries {

bool isPartialName(const QByteArray& name);
bool isStagingName(const QByteArray& name);

// When this process started, by the wall clock.
timespec processStart();

// Removes the stale entries directly inside `folder` (links to it followed,
// nothing below it looked at); returns how many went. Never throws.
int removeIn(const QByteArray& folder);
// The same in each folder that holds one of the local `items`.
void removeBeside(const QList<Location>& items);

// Removes a folder of ours: everything in it through its open descriptor
// `folderFd`, then the emptied `name` from `parentFd`. A name swapped for
// something else meanwhile loses at most an empty folder. Quiet.
void removeFolder(int parentFd, const QByteArray& name, int folderFd);

} // namespace StaleTemporaries
