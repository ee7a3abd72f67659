#include "jobs/Job.h"

#include "base/PathNames.h"

namespace {

bool anyOverlap(const QByteArrayList& a, const QByteArrayList& b) {
    for (const QByteArray& x : a)
        for (const QByteArray& y : b)
            if (Job::overlaps(x, y))
                return true;
    return false;
}

} // namespace

bool Job::isPausable() const {
    return state == State::running && context && !context->isCancelled();
}

bool Job::overlaps(const QByteArray& a, const QByteArray& b) {
    return PathNames::isBelowOrAt(a, b) || PathNames::isBelowOrAt(b, a);
}

bool Job::conflicts(const Job& other) const {
    return anyOverlap(writes, other.reads) || anyOverlap(writes, other.writes) ||
           anyOverlap(other.writes, reads);
}

QByteArray Job::pathKey(const Location& location) {
    if (location.isLocal())
        return PathNames::standardized(location.path());
    QByteArray key = location.scheme().toUtf8() + "://";
    if (!location.user().isEmpty())
        key += location.user().toUtf8() + '@';
    key += location.host().toUtf8();
    // An empty server path gets the same key as the server's root.
    key += location.path().isEmpty() ? QByteArray("/") : location.path();
    return key;
}
