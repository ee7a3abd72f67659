#pragma once

#include "base/Location.h"

#include <QByteArray>

// A path a person typed into a field (or gave on the command line): "~" and
// "~/…" start at the home folder, "/…" stands as typed, anything else is
// relative to the folder it was typed in. "~name" is an ordinary relative
// name, as other people's home folders are not looked up.
namespace TypedPath {
// True for the relative kind.
bool isRelative(const QByteArray& typed);
// `typed` with a leading "~" replaced by the home folder's path; anything
// else unchanged.
QByteArray withHome(const QByteArray& typed);
// Where `typed` leads seen from `folder`: a relative path below `folder` (on
// its server, if it is on one), "~…" and "/…" to a local path.
Location resolved(const QByteArray& typed, const Location& folder);
} // namespace TypedPath
