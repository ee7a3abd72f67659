#pragma once

#include "base/UniqueFd.h"
#include "sync/SyncEntry.h"

#include <QByteArray>

class SyncFilter;
class TaskContext;

// A local tree as it is now, read by descriptors: every folder is opened
// relative to its parent and never through a link, and items are examined
// with fstatat(AT_SYMLINK_NOFOLLOW), so links are read as links (their
// target text) and a folder swapped for a link mid-walk is not entered.
namespace LocalTree {
// Everything below `root` that `filter` lets through. Counts the items in the
// context's progress and stops with Cancelled on a cancel. Throws Error when
// the root or a folder inside cannot be read.
SyncTree read(const QByteArray& root, const SyncFilter& filter, TaskContext& context);

// Whether one of the two folders is the other or lies inside it, told by
// device and inode (a link or a bind mount makes two paths one folder), so
// that a mirror never copies a tree into itself. False when either cannot be
// opened: reading it then says why.
bool nested(const QByteArray& a, const QByteArray& b);

// Opens `relative` ("a/b", "" for the root itself) below `root` one name at a
// time with O_NOFOLLOW: the last name with `flags`, those before it as
// folders. -1 with errno on failure.
int openBelow(const QByteArray& root, const QByteArray& relative, int flags);
// The folder holding `relative` (opened as openBelow does) and its last name.
UniqueFd openParent(const QByteArray& root, const QByteArray& relative, QByteArray& name);
} // namespace LocalTree
