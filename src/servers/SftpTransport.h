#pragma once

#include "servers/RemoteLogin.h"
#include "servers/RemoteTransport.h"
#include "tasks/TaskContext.h"

#include <QByteArrayList>

#include <memory>

class SftpClient;

// SFTP through OpenSSH's sftp in batch mode: one run per operation, or, for a
// batch, one client that carries out every operation of a job. A shared SSH
// control master keeps the authenticated connection for 120 s, so later runs
// need no new login. Paths are the server's own.
class SftpTransport final : public RemoteTransport {
public:
    explicit SftpTransport(RemoteLogin login);
    ~SftpTransport() override;

    std::unique_ptr<RemoteTransport> batch() const override;

    QByteArray connect(TaskContext& ctx) const override;
    QList<RemoteEntry> list(const QByteArray& path, TaskContext& ctx) const override;
    void get(const QByteArray& path, const QByteArray& localPath, TaskContext& ctx) const override;
    bool getsTrees() const override { return true; }
    void getTree(const QByteArray& path, const QByteArray& localPath,
                 TaskContext& ctx) const override;
    bool putsTrees() const override { return true; }
    void putTree(const QByteArray& localFolder, const QByteArray& path,
                 TaskContext& ctx) const override;
    void getEach(const QList<FileCopy>& files, TaskContext& ctx, const Done& done) const override;
    void putEach(const QList<FileCopy>& files, TaskContext& ctx, const Done& done) const override;
    void put(const QByteArray& localPath, const QByteArray& path, TaskContext& ctx) const override;
    void putThrough(const QByteArray& localPath, const QByteArray& temporary,
                    const QByteArray& path, TaskContext& ctx) const override;
    void rename(const QByteArray& from, const QByteArray& to, TaskContext& ctx) const override;
    bool refusedAsTaken(const Error& error) const override;
    void replaceEach(const QList<Move>& moves, TaskContext& ctx, const Done& done) const override;
    void removeQuietly(const QList<QByteArray>& paths, TaskContext& ctx) const override;
    void removeFile(const QByteArray& path, TaskContext& ctx) const override;
    void removeFolder(const QByteArray& path, TaskContext& ctx) const override;
    void makeFolder(const QByteArray& path, TaskContext& ctx) const override;

    // A path quoted for a batch line; throws Error code 3 for one that no
    // line can carry.
    static QByteArray quoted(const QByteArray& path);
    // Throws Error code 3 for a script with a line longer than the client
    // reads whole.
    static void checkLines(const QByteArray& script);

    // "wexlo" in the user's cache folder, mode 0700: the askpass script and
    // the SSH control sockets.
    static QByteArray supportDirectory();
    static QByteArray askpass();
    // Ends the shared SSH connections by removing their control sockets.
    static void endSharedConnections();

private:
    SftpTransport(RemoteLogin login, std::unique_ptr<SftpClient> client);

    QByteArray run(const QByteArray& script, TaskContext& ctx) const;
    QByteArrayList arguments() const;
    TaskContext::Environment environment() const;
    // One line per file through the batch's client.
    void eachLine(const QList<FileCopy>& files, bool get, TaskContext& ctx, const Done& done) const;
    bool isFolder(const QByteArray& path, TaskContext& ctx) const;
    // Reports script `index` of a run, which ended with a rename of `from`
    // onto `to`: a refusal of a name that is there is settled first, the
    // way a server without the replacing rename allows (the failure ended
    // the client; the run of replaceAfter starts a new one, on which the
    // scripts after this one go on).
    void reportReplace(qsizetype index, const Error* error, const QByteArray& from,
                       const QByteArray& to, TaskContext& ctx, const Done& done) const;
    // The same without a failed command, which would end the batch's client.
    bool isFolderQuietly(const QByteArray& path, TaskContext& ctx) const;

    const RemoteLogin m_login;
    // The client a batch keeps running; none for single runs.
    const std::unique_ptr<SftpClient> m_client;
};
