/*
 * Gives the remote session tests their servers, local helpers and cancel harness. A state file
 * left by the fixture scripts becomes a RemoteServer, which makes sessions and translates one
 * relative path into the server's view and the local one. Tests can therefore act through the
 * protocol and check the result directly on disk. The SSH isolation works through environment
 * variables, so it has to run before the client does.
 */
#include "RemoteServers.h"

#include "kit/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Reads KEY=VALUE lines and ignores keys it does not know. The result is absent when the file
// cannot be opened or lacks a usable port or folder.
std::optional<RemoteServer> RemoteServer::running(RemoteSession::Proto proto) {
    const bool sftp = proto == RemoteSession::Proto::sftp;
    QFile file(QStringLiteral(QUORVANE_REMOTE_SERVERS) +
               (sftp ? QStringLiteral("/sshd/server.env") : QStringLiteral("/ftp/server.env")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    RemoteServer server;
    server.proto = proto;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Only the first equals sign separates, so "PASSWORD=a=b" gives the value "a=b".
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray name = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (name == "PORT")
            server.port = value.toInt();
        else if (name == "USER")
            server.user = QString::fromUtf8(value);
        else if (name == "PASSWORD")
            server.password = QString::fromUtf8(value);
        else if (name == "KEY")
            server.key = value;
        else if (name == "HOME" || name == "ROOT")
            server.folder = value;
    }
    // toInt gives 0 for text that is no number, so a malformed port is refused along with a
    // missing one.
    if (server.port <= 0 || server.folder.isEmpty())
        return std::nullopt;
    return server;
}

std::shared_ptr<RemoteSession> RemoteServer::session(const QString& withPassword) const {
    return RemoteSession::create(proto, QStringLiteral("127.0.0.1"), port, user, withPassword);
}

QByteArray RemoteServer::serverPath(const QByteArray& relative) const {
    // SFTP speaks the server's own paths; FTP paths start at the login folder.
    if (proto == RemoteSession::Proto::sftp)
        return folder + '/' + relative;
    return '/' + relative;
}

void isolateSshClient(const QByteArray& key) {
    const QByteArray home = qgetenv("HOME");
    QByteArray options = "UserKnownHostsFile=" + home +
                         "/known_hosts\n"
                         "GlobalKnownHostsFile=/dev/null\n"
                         "IdentitiesOnly=yes\n";
    // Exactly one way to log in stays open: with a key, passwords are off, so a successful login
    // proves the key was used.
    options += key.isEmpty() ? QByteArray("PubkeyAuthentication=no\n")
                             : "IdentityFile=" + key + "\nPasswordAuthentication=no\n";
    setenv("WEXLO_SSH_OPTIONS", options.constData(), 1);
    unsetenv("SSH_AUTH_SOCK");
}

// Only Error is turned into a code; an exception of another type passes through to the caller.
int errorCode(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.code();
    }
    return 0;
}

void PrintTo(RemoteSession::Proto proto, std::ostream* out) {
    *out << RemoteSession::title(proto).toStdString();
}

QByteArrayList localNames(const QByteArray& folder) {
    QByteArrayList out;
    DIR* dir = ::opendir(folder.constData());
    // A marker entry tells a folder that cannot be opened from an empty one.
    if (!dir)
        return {"<unreadable>"};
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            out.append(name);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

bool exists(const QByteArray& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    return ::lstat(path.constData(), &st) == 0;
}

std::string readAll(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    std::string out;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    ::close(fd);
    return out;
}

// Only chooses the name, such as "scratch-42" for process 42; nothing is created here. The server
// is kept by reference and must outlive this object.
ServerScratch::ServerScratch(const RemoteServer& s)
    : server(s)
    , name("scratch-" + QByteArray::number(::getpid())) {}

ServerScratch::~ServerScratch() {
    removeTree(server.localPath(name));
}

QByteArray ServerScratch::path(const QByteArray& relative) const {
    // An empty relative path means the scratch folder itself, without a trailing slash.
    return server.serverPath(relative.isEmpty() ? name : name + '/' + relative);
}

QByteArray ServerScratch::local(const QByteArray& relative) const {
    return server.localPath(relative.isEmpty() ? name : name + '/' + relative);
}

CancelledRun cancelOnceArriving(TaskContext& ctx, const std::function<void()>& transfer,
                                const std::function<bool()>& arriving) {
    CancelledRun run;
    // The worker writes only cancelled and this thread only arrived; the result is read after the
    // join, so the two need no lock.
    std::thread worker([&] {
        try {
            transfer();
        } catch (const Cancelled&) {
            run.cancelled = true;
        } catch (const Error& e) {
            ADD_FAILURE() << e.description().toStdString();
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The assignment keeps the last answer, and arriving is asked at least once before the
    // deadline counts.
    while (!(run.arrived = arriving()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Cancelling also after a timeout lets a stuck transfer end, so that the join can return.
    ctx.cancel();
    worker.join();
    return run;
}
