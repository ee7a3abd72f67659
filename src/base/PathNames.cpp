/*
 * Works on paths as plain bytes, with slashes as the only separators. Only resolvedParent asks the
 * file system; the other functions judge the text alone. It standardizes first, then splits and
 * rejoins with lastComponent and joined, which treat the root and empty names specially so that no
 * slash is doubled.
 */
#include "base/PathNames.h"

#include <QByteArrayList>
#include <QRandomGenerator>

#include <climits>
#include <cstdlib>

namespace {
constexpr qsizetype nameMax = 255;

QByteArray withoutTrailingSlashes(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}
} // namespace

namespace PathNames {

// Folds from left to right. In "/a/../../b" the second ".." has nothing left to remove and is
// dropped at the root, giving "/b"; the relative "a/../../b" must keep it and gives "../b".
QByteArray standardized(const QByteArray& path) {
    const bool absolute = path.startsWith('/');
    QByteArrayList parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty() && parts.last() != "..")
                parts.removeLast();
            else if (!absolute)
                parts.append(part);
            continue;
        }
        parts.append(part);
    }
    const QByteArray joinedParts = parts.join('/');
    if (absolute)
        return '/' + joinedParts;
    return joinedParts.isEmpty() ? QByteArray(".") : joinedParts;
}

// Suppose "/link" leads to "/data" and "/link/new" does not exist. For "/link/new/f" the first
// realpath fails, "new" moves in front of "f", and the next try resolves "/link", giving
// "/data/new/f". If no folder on the way up resolves, the standardized text is returned.
QByteArray resolvedParent(const QByteArray& path) {
    QByteArray rest = lastComponent(standardized(path));
    QByteArray folder = standardized(path);
    folder.chop(rest.size());
    // Climb until a folder exists, keeping the missing components in order.
    for (;;) {
        while (folder.size() > 1 && folder.endsWith('/'))
            folder.chop(1);
        char resolved[PATH_MAX];
        // An empty folder means the path was a bare name, which is relative to the current
        // directory.
        if (::realpath(folder.isEmpty() ? "." : folder.constData(), resolved))
            return joined(QByteArray(resolved), rest);
        if (folder == "/" || folder.isEmpty() || folder == ".")
            return standardized(path);
        const QByteArray up = lastComponent(folder);
        rest = rest.isEmpty() ? up : up + '/' + rest;
        folder.chop(up.size());
    }
}

bool isBelowOrAt(const QByteArray& inner, const QByteArray& outer) {
    const QByteArray in = withoutTrailingSlashes(inner);
    const QByteArray out = withoutTrailingSlashes(outer);
    if (in == out)
        return true;
    // The root needs its own case: it ends in the slash that the test below expects after the
    // outer path. For "/a" under "/", that test would look at "a".
    if (out == "/")
        return in.startsWith('/');
    // The size test comes first because it keeps the index within the inner path.
    return in.size() > out.size() && in.startsWith(out) && in[out.size()] == '/';
}

bool isBelow(const QByteArray& inner, const QByteArray& outer) {
    return isBelowOrAt(inner, outer) &&
           withoutTrailingSlashes(inner) != withoutTrailingSlashes(outer);
}

QByteArray lastComponent(const QByteArray& path) {
    QByteArray p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    if (p == "/")
        return {};
    return p.mid(p.lastIndexOf('/') + 1);
}

QByteArray joined(const QByteArray& folder, const QByteArray& name) {
    if (name.isEmpty())
        return folder;
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

QByteArray partialName(const QByteArray& destination) {
    QByteArray name = lastComponent(destination);
    // A bare name (relative to a folder's descriptor) gives a bare name.
    const QByteArray folder = destination.left(destination.size() - name.size());
    const QByteArray tag = QByteArray::number(QRandomGenerator::global()->generate(), 16)
                               .rightJustified(8, '0')
                               .toUpper();
    // Two dots, 8 digits and the 8 bytes of ".partial" leave 255 - 18 = 237 bytes for the name.
    const qsizetype room =
        nameMax - qsizetype(sizeof(".") - 1) * 2 - tag.size() - qsizetype(sizeof(".partial") - 1);
    if (name.size() > room)
        name.truncate(room);
    return folder + '.' + name + '.' + tag + ".partial";
}

} // namespace PathNames
