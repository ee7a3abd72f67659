/*
 * Sorts typed paths by their first bytes alone, without checking that anything exists. A path
 * starting at home or at "/" leaves the given folder, and its server, behind.
 */
#include "base/TypedPath.h"

#include <QDir>
#include <QFile>

namespace {
bool startsAtHome(const QByteArray& typed) {
    return typed == "~" || typed.startsWith("~/");
}
} // namespace

namespace TypedPath {

bool isRelative(const QByteArray& typed) {
    return !typed.startsWith('/') && !startsAtHome(typed);
}

QByteArray withHome(const QByteArray& typed) {
    if (!startsAtHome(typed))
        return typed;
    // Dropping only the "~" keeps the slash after it.
    return QFile::encodeName(QDir::homePath()) + typed.mid(1);
}

Location resolved(const QByteArray& typed, const Location& folder) {
    if (isRelative(typed))
        return folder.appending(typed);
    return Location::local(withHome(typed));
}

} // namespace TypedPath
