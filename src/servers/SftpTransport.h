#pragma once

#include "servers/RemoteLogin.h"
#include "servers/RemoteTransport.h"

#include <QByteArrayList>

// SFTP through OpenSSH's sftp in batch mode, one run per operation. A shared
// SSH control master keeps the authenticated connection for 120 s, so later
// runs need no new login. Paths are the server's own.
class SftpTransport final : public RemoteTransport {
public:
    explicit SftpTransport(RemoteLogin login);

    QByteArray connect(TaskContext& ctx) const override;
    QList<RemoteEntry> list(const QByteArray& path, TaskContext& ctx) const override;
    void get(const QByteArray& path, const QByteArray& localPath, TaskContext& ctx) const override;
    void put(const QByteArray& localPath, const QByteArray& path, TaskContext& ctx) const override;
    void rename(const QByteArray& from, const QByteArray& to, TaskContext& ctx) const override;
    void removeFile(const QByteArray& path, TaskContext& ctx) const override;
    void removeFolder(const QByteArray& path, TaskContext& ctx) const override;
    void makeFolder(const QByteArray& path, TaskContext& ctx) const override;

    // A path quoted for a batch line; throws Error code 3 for one that no
    // line can carry.
    static QByteArray quoted(const QByteArray& path);

    // "wexlo" in the user's cache folder, mode 0700: the askpass script and
    // the SSH control sockets.
    static QByteArray supportDirectory();
    static QByteArray askpass();
    // Ends the shared SSH connections by removing their control sockets.
    static void endSharedConnections();

private:
    QByteArray run(const QByteArray& script, TaskContext& ctx) const;
    QByteArrayList arguments() const;
    bool isFolder(const QByteArray& path, TaskContext& ctx) const;

    const RemoteLogin m_login;
};
