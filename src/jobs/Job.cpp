#include "jobs/Job.h"

namespace {

bool anyOverlap(const QByteArrayList& a, const QByteArrayList& b) {
    for (const QByteArray& x : a)
        for (const QByteArray& y : b)
            if (Job::overlaps(x, y))
                return true;
    return false;
}

bool inside(const QByteArray& inner, const QByteArray& outer) {
    if (outer.endsWith('/'))
        return inner.startsWith(outer);
    return inner.size() > outer.size() && inner.startsWith(outer) && inner[outer.size()] == '/';
}

} // namespace

bool Job::overlaps(const QByteArray& a, const QByteArray& b) {
    return a == b || inside(a, b) || inside(b, a);
}

bool Job::conflicts(const Job& other) const {
    return anyOverlap(writes, other.reads) || anyOverlap(writes, other.writes) ||
           anyOverlap(other.writes, reads);
}

QByteArray Job::standardizedPath(const QByteArray& path) {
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
    const QByteArray joined = parts.join('/');
    if (absolute)
        return '/' + joined;
    return joined.isEmpty() ? QByteArray(".") : joined;
}

QByteArray Job::pathKey(const Location& location) {
    if (location.isLocal())
        return standardizedPath(location.path());
    QByteArray key = location.scheme().toUtf8() + "://";
    if (!location.user().isEmpty())
        key += location.user().toUtf8() + '@';
    key += location.host().toUtf8();
    key += location.path().isEmpty() ? QByteArray("/") : location.path();
    return key;
}
