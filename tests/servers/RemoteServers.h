#pragma once

#include "servers/RemoteSession.h"
#include "tasks/TaskContext.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

// The SFTP and FTP servers the fixture scripts started, as their state files
// describe them.
struct RemoteServer {
    RemoteSession::Proto proto = RemoteSession::Proto::sftp;
    int port = 0;
    QString user;
    QString password;
    // SFTP: the client key the server accepts.
    QByteArray key;
    // The folder on this machine the server serves: the SFTP user's home, the
    // FTP login folder. Tests look behind the server's back through it.
    QByteArray folder;

    // Absent when the server is not running (its start was skipped).
    static std::optional<RemoteServer> running(RemoteSession::Proto proto);

    std::shared_ptr<RemoteSession> session(const QString& password) const;
    std::shared_ptr<RemoteSession> session() const { return session(this->password); }
    // The server path of a path below `folder`.
    QByteArray serverPath(const QByteArray& relative) const;
    // The local path of a server path.
    QByteArray localPath(const QByteArray& relative) const { return folder + '/' + relative; }
};

// Points the SSH client at a known-hosts file inside the test's home and away
// from the real user's keys, agent and files; with `key`, offers that key.
void isolateSshClient(const QByteArray& key = {});

// Test names and failure messages show "SFTP" or "FTP".
void PrintTo(RemoteSession::Proto proto, std::ostream* out);

// The code of the Error an action throws, 0 when it throws none.
int errorCode(const std::function<void()>& action);

// Names in a local folder as bytes, sorted: QDir would decode them and lose
// what is not UTF-8.
QByteArrayList localNames(const QByteArray& folder);
bool exists(const QByteArray& path);
// A file's bytes, or "<missing>".
std::string readAll(const QByteArray& path);

// Runs `transfer` on a thread of its own and cancels `ctx` once `arriving`
// says its bytes are on their way, or after 30 s; an Error out of the
// transfer fails the test.
struct CancelledRun {
    bool arrived = false;   // `arriving` said so before the cancel
    bool cancelled = false; // the transfer ended by the cancel
};
CancelledRun cancelOnceArriving(TaskContext& ctx, const std::function<void()>& transfer,
                                const std::function<bool()>& arriving);

// A folder of the server's own, removed afterwards behind the server's back.
struct ServerScratch {
    explicit ServerScratch(const RemoteServer& s);
    ~ServerScratch();
    ServerScratch(const ServerScratch&) = delete;
    ServerScratch& operator=(const ServerScratch&) = delete;
    QByteArray path(const QByteArray& relative = {}) const;
    QByteArray local(const QByteArray& relative = {}) const;
    const RemoteServer& server;
    QByteArray name;
};

// Skips the test (outside CI) or fails it (in CI) when the server is not there.
#define REQUIRE_REMOTE_SERVER(var, proto)                                                          \
    const std::optional<RemoteServer> var##Found = RemoteServer::running(proto);                   \
    if (!var##Found) {                                                                             \
        if (qgetenv("CI") == "true")                                                               \
            FAIL() << "the test server is not running";                                            \
        GTEST_SKIP() << "the test server is not running";                                          \
    }                                                                                              \
    const RemoteServer& var = *var##Found
