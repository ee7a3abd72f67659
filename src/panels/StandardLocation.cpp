/*
 * Normalizes a path purely as text, without consulting the file system about links: "/a//b/../c/"
 * becomes "/a/c".
 */
#include "panels/StandardLocation.h"

#include <QByteArrayList>

Location standardLocation(const Location& location) {
    const QByteArray& path = location.path();
    // An empty path stays empty; the join below would turn it into "/".
    if (path.isEmpty())
        return location;
    QByteArrayList parts;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return location.withPath('/' + parts.join('/'));
}
