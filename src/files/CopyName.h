#pragma once

#include <QByteArray>

// The names given to a second copy of an item beside the first:
// "base copy.ext", then "base copy 2.ext", "base copy 3.ext", ... (folders
// keep their whole name as the base, see FileItem::baseName).
namespace CopyName {
// The `n`th candidate, counting from 1.
QByteArray nth(const QByteArray& name, bool isFolder, int n);
} // namespace CopyName
