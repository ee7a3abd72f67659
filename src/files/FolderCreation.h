#pragma once

#include <QByteArray>

namespace FolderCreation {
// Makes `path` and every missing folder above it; an existing folder is no
// error. Throws Error (POSIX) when a component cannot be made or is a file.
void makeFolders(const QByteArray& path);
} // namespace FolderCreation
