#pragma once

#include <QByteArray>

// Pure operations on byte paths.
namespace PathNames {
// "." and empty components dropped, ".." folded, no trailing slash (except
// the root). Purely textual: links are not looked at.
QByteArray standardized(const QByteArray& path);
// The path with every existing folder above its last component resolved
// through links, the last component itself kept as it is. Two paths that
// name the same place through links compare equal this way.
QByteArray resolvedParent(const QByteArray& path);
// True when `inner` is `outer` or lies below it, compared as text: "/a/b"
// is below "/a" and "/a/", never below "/ab"; every absolute path is below
// "/". Trailing slashes do not count, and neither side is standardized or
// resolved, so the same folder named through a link is not below itself.
bool isBelowOrAt(const QByteArray& inner, const QByteArray& outer);
// True when `inner` lies strictly below `outer` (isBelowOrAt, not the same).
bool isBelow(const QByteArray& inner, const QByteArray& outer);
QByteArray lastComponent(const QByteArray& path);
QByteArray joined(const QByteArray& folder, const QByteArray& name);
// The name of a copy in progress next to `destination`:
// ".NAME.XXXXXXXX.partial" with 8 random upper-case hexadecimal digits. NAME
// is shortened when the whole would exceed the 255-byte name limit. For a
// bare name, a bare name in the same folder.
QByteArray partialName(const QByteArray& destination);
} // namespace PathNames
