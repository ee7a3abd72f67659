#pragma once

#include "sync/SyncEntry.h"

#include <QByteArray>

class RemoteSession;
class SyncFilter;
class TaskContext;

// A server folder tree, listed folder by folder through the session. A link
// is an item of its own and is never walked into, whatever it points to.
// Times are those of the listing: to the minute for recent files, to the day
// for older ones.
namespace RemoteTree {
// Throws Error when a folder cannot be listed, Cancelled on a cancel.
SyncTree read(RemoteSession& session, const QByteArray& root, const SyncFilter& filter,
              TaskContext& context);
} // namespace RemoteTree
