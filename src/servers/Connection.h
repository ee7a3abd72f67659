#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One saved server entry of the user's connection list. Never holds a
// password: that lives in the keyring under `id` (see Keychain).
struct Connection {
    enum class Kind { sftp, ftp, smb };

    // A new connection: a fresh upper-case UUID as id, kind sftp, port 22,
    // everything else empty.
    Connection();

    QString id;
    QString name;
    Kind kind = Kind::sftp;
    QString host;
    int port = 22;
    QString user;
    // SFTP/FTP: the server folder to open. SMB: the share, optionally
    // followed by "/" and a folder inside it.
    QString remotePath;
    QString localPath;
    bool savePassword = false;

    // The text shown in the connection list, e.g. "smb://ann@nas/media/films".
    QString address() const;

    QJsonObject toJson() const;
    // Absent when a key is missing, has the wrong type, or names no kind.
    static std::optional<Connection> fromJson(const QJsonObject& object);

    static QString rawText(Kind kind);
    static std::optional<Kind> kindFromRawText(const QString& text);
    static int defaultPort(Kind kind);
    static const QList<Kind>& allKinds();

    friend bool operator==(const Connection&, const Connection&) = default;
};
