#pragma once

#include <QByteArray>

#include <functional>

// Deletes a file, a link or a whole folder tree for good. Links are removed,
// never followed. Entries that cannot be removed are left and the walk goes
// on; the first failure is thrown as Error at the end. `isCancelled` is asked
// once per folder and stops the walk by throwing Cancelled.
void removeTree(const QByteArray& path, const std::function<bool()>& isCancelled = {});
