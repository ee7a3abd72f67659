#pragma once

#include <QByteArray>

// What is at a local path now, for the questions a command asks before it
// acts ("is the name taken?", "is that a folder?"). The answer may be stale
// by the time it is used; operations that must not race open the item and
// examine the descriptor instead.
namespace FileStatus {
// Something is there under that name, a dangling link included (lstat).
bool exists(const QByteArray& path);
// A folder, or a link that leads to one (stat).
bool isFolder(const QByteArray& path);
} // namespace FileStatus
