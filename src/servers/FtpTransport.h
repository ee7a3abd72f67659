#pragma once

#include "servers/RemoteLogin.h"
#include "servers/RemoteTransport.h"

#include <QByteArrayList>

// FTP through curl, one run per operation, the login on standard input. Paths
// start at the login folder.
class FtpTransport final : public RemoteTransport {
public:
    explicit FtpTransport(RemoteLogin login);

    QByteArray connect(TaskContext& ctx) const override;
    QList<RemoteEntry> list(const QByteArray& path, TaskContext& ctx) const override;
    void get(const QByteArray& path, const QByteArray& localPath, TaskContext& ctx) const override;
    void put(const QByteArray& localPath, const QByteArray& path, TaskContext& ctx) const override;
    void putThrough(const QByteArray& localPath, const QByteArray& temporary,
                    const QByteArray& path, TaskContext& ctx) const override;
    void rename(const QByteArray& from, const QByteArray& to, TaskContext& ctx) const override;
    bool refusedAsTaken(const Error& error) const override;
    void removeQuietly(const QList<QByteArray>& paths, TaskContext& ctx) const override;
    void removeFile(const QByteArray& path, TaskContext& ctx) const override;
    void removeFolder(const QByteArray& path, TaskContext& ctx) const override;
    void makeFolder(const QByteArray& path, TaskContext& ctx) const override;

    // The URL curl is given for a server path (a folder's ends with "/").
    QByteArray url(const QByteArray& path, bool directory) const;
    // A server path as an FTP command's argument: relative to the login
    // folder, "." for the login folder itself.
    static QByteArray commandPath(const QByteArray& path);

private:
    QByteArray curl(const QByteArrayList& arguments, TaskContext& ctx) const;
    void commands(const QByteArrayList& commands, TaskContext& ctx) const;
    bool isFolder(const QByteArray& path, TaskContext& ctx) const;

    const RemoteLogin m_login;
};
