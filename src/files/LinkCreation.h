#pragma once

#include "base/Location.h"

#include <QByteArray>

// One link made on request: a symbolic link holding the target's absolute
// path or its path relative to the link's folder, or a second hard link to
// the target's file. The link is made relative to the folder's descriptor
// and an existing name is never replaced.
namespace LinkCreation {
enum class Kind { symbolicAbsolute, symbolicRelative, hard };

// Makes `name` in `folder` leading to `target`. Throws Error with a sentence
// for people: a name that is taken, a name that is no single name, a hard
// link to a folder or across file systems, or the system's reason.
void make(const Location& target, const Location& folder, const QByteArray& name, Kind kind);

// The path from folder `from` to `to`, both absolute and free of ".", ".."
// and repeated slashes: "../b/c" from "/x/a" to "/x/b/c"; "." when they are
// the same.
QByteArray relativePath(const QByteArray& from, const QByteArray& to);
} // namespace LinkCreation
