#pragma once

#include <QByteArray>

#include <functional>

// Deletes a file, a link or a whole folder tree for good. Links are removed,
// never followed. Entries that cannot be removed are left and the walk goes
// on; the first failure is thrown as Error at the end. `isCancelled` is asked
// once per folder and stops the walk by throwing Cancelled. The walk keeps
// its own stack and a bounded number of open folders, so no depth of tree
// exhausts the thread's stack or the process's descriptors.
void removeTree(const QByteArray& path, const std::function<bool()>& isCancelled = {});
// The same on `threads` threads of the engine's pool at low priority (see
// WorkPool and LowPriority): folders below the top may be emptied by other threads,
// and a folder goes only once every thread is done inside it. On 1 thread
// it is the walk above, on that thread rather than the caller's.
void removeTree(const QByteArray& path, const std::function<bool()>& isCancelled, int threads);
// The same for the entry `name` of the open folder `folderFd`; below it every
// step is relative to a folder's descriptor.
void removeTreeAt(int folderFd, const QByteArray& name,
                  const std::function<bool()>& isCancelled = {});
