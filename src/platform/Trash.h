#pragma once

#include <QByteArray>

// The desktop's Trash, laid out as the freedesktop.org Trash standard says:
// the home trash under $XDG_DATA_HOME/Trash for items on the same volume
// (the same mount and device), else a trash at the top of the item's own
// volume ($topdir/.Trash/$uid when the administrator made $topdir/.Trash
// sticky, else $topdir/.Trash-$uid). Items are renamed, never copied: when
// no trash can be made on the item's volume it stays where it is and an
// Error says why.
namespace Trash {
// Returns where the item now lies (inside the trash's files/ folder). The
// item is the one the kernel means by `path`: its folder is resolved through
// links, so "link/../name" names "name" beside the link's target.
QByteArray moveToTrash(const QByteArray& path);
// The trash folder (holding files/ and info/) that would take `path`,
// created as needed. Throws Error when there can be none.
QByteArray trashFor(const QByteArray& path);
// The Path= value of a .trashinfo: bytes outside the unreserved set and "/"
// percent-encoded.
QByteArray encodePath(const QByteArray& path);
} // namespace Trash
