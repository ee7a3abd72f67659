#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <memory>

// Where a panel, a job or a file item points: a local path, or a folder or
// file on a server. Paths are bytes from end to end (a local file name need
// not be valid UTF-8, and neither need a server's); decode only to show.
class Location {
public:
    Location() = default;

    static Location local(QByteArray path);
    // scheme "sftp" or "ftp"; port 0 means the scheme's default.
    static Location server(QString scheme, QString user, QString host, int port, QByteArray path);

    bool isLocal() const { return !m_server; }
    bool isEmpty() const { return isLocal() && m_path.isEmpty(); }
    // "file" for local locations.
    QString scheme() const { return isLocal() ? QStringLiteral("file") : m_server->scheme; }
    const QString& user() const { return isLocal() ? noText() : m_server->user; }
    const QString& host() const { return isLocal() ? noText() : m_server->host; }
    int port() const { return isLocal() ? 0 : m_server->port; }
    const QByteArray& path() const { return m_path; }

    // The same place with another path (same server, or local).
    Location withPath(QByteArray path) const;
    // path + "/" + name, without doubling a slash at the root.
    Location appending(const QByteArray& name) const;
    // The containing folder; the root stays the root.
    Location parent() const;
    // The last path component; empty at the root.
    QByteArray lastComponent() const;
    // True when `other` is this location or lies below it (same server),
    // by PathNames::isBelowOrAt.
    bool contains(const Location& other) const;
    // The same place with dot segments resolved and doubled and trailing
    // slashes dropped from its path (PathNames::standardized), on the same
    // server: a server location stays one.
    Location standardized() const;

    // Local: file URL with the path's bytes percent-encoded, so it survives a
    // round trip through a URL list. Server: scheme, user, host, port, path.
    QUrl toUrl() const;
    static Location fromUrl(const QUrl& url);

    // The path decoded for people; never use it to reach the file again.
    QString displayPath() const;

    friend bool operator==(const Location& a, const Location& b);

private:
    // The server half is shared by every location on that server, so a local
    // location (a panel row, say) costs one pointer and its path.
    struct Server {
        QString scheme;
        QString user;
        QString host;
        int port = 0;
        friend bool operator==(const Server&, const Server&) = default;
    };
    static const QString& noText();

    std::shared_ptr<const Server> m_server;
    QByteArray m_path;
};

size_t qHash(const Location& location, size_t seed = 0);

Q_DECLARE_TYPEINFO(Location, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(Location)
