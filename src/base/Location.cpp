/*
 * Builds, compares and converts places made of a byte path and an optional shared server record. A
 * null record is what makes a location local, so code checks isLocal() before it follows the
 * pointer. Path changes go through withPath, which keeps the record, and the text rules for paths
 * are left to PathNames.
 */
#include "base/Location.h"

#include "base/PathNames.h"

#include <QFile>
#include <QHashFunctions>

Location Location::local(QByteArray path) {
    Location l;
    l.m_path = std::move(path);
    return l;
}

// An empty scheme gives a local location: user, host and port are then dropped and only the path
// is kept.
Location Location::server(QString scheme, QString user, QString host, int port, QByteArray path) {
    Location l;
    if (!scheme.isEmpty())
        l.m_server = std::make_shared<const Server>(
            Server{std::move(scheme), std::move(user), std::move(host), port});
    l.m_path = std::move(path);
    return l;
}

const QString& Location::noText() {
    static const QString empty;
    return empty;
}

bool operator==(const Location& a, const Location& b) {
    if (a.m_path != b.m_path || a.isLocal() != b.isLocal())
        return false;
    // Locality already matches here, so both records exist once isLocal() is false. The pointer
    // test saves comparing fields when the record is shared; separately built records still
    // compare by value.
    return a.isLocal() || a.m_server == b.m_server || *a.m_server == *b.m_server;
}

Location Location::withPath(QByteArray path) const {
    Location l = *this;
    l.m_path = std::move(path);
    return l;
}

Location Location::appending(const QByteArray& name) const {
    if (m_path.endsWith('/'))
        return withPath(m_path + name);
    return withPath(m_path + '/' + name);
}

// Trailing slashes go first, so "/a/b/" gives "/a" and not "/a/b". A path without a slash has no
// folder in its text: a local "b" gives ".", a server's "b" gives "/".
Location Location::parent() const {
    QByteArray p = m_path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf('/');
    if (slash < 0)
        return withPath(isLocal() ? QByteArray(".") : QByteArray("/"));
    if (slash == 0)
        return withPath("/");
    return withPath(p.left(slash));
}

QByteArray Location::lastComponent() const {
    return PathNames::lastComponent(m_path);
}

bool Location::contains(const Location& other) const {
    if (isLocal() != other.isLocal() ||
        (!isLocal() && m_server != other.m_server && !(*m_server == *other.m_server)))
        return false;
    return PathNames::isBelowOrAt(other.m_path, m_path);
}

Location Location::standardized() const {
    return withPath(PathNames::standardized(m_path));
}

QUrl Location::toUrl() const {
    QUrl url;
    url.setScheme(scheme());
    if (!isLocal()) {
        url.setUserName(user());
        url.setHost(host());
        if (port() > 0)
            url.setPort(port());
    }
    // Percent-encode the bytes ourselves: QUrl would decode them as UTF-8.
    url.setPath(QString::fromLatin1(m_path.toPercentEncoding("/")), QUrl::TolerantMode);
    return url;
}

Location Location::fromUrl(const QUrl& url) {
    // Taking the path fully encoded and decoding it once restores the exact bytes: "%FF" becomes
    // the single byte FF, which need not be valid UTF-8.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (url.isLocalFile() || url.scheme().isEmpty())
        return local(path);
    return server(url.scheme(), url.userName(), url.host(), url.port(0), path);
}

QString Location::displayPath() const {
    return QString::fromUtf8(m_path);
}

size_t qHash(const Location& location, size_t seed) {
    // Hashes the server's values and not the pointer, because equal locations may hold different
    // records.
    return qHashMulti(seed, location.scheme(), location.user(), location.host(), location.port(),
                      location.path());
}
