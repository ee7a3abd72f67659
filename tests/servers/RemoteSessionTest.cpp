/*
 * Tests RemoteSession and its SFTP and FTP transports, from pure text checks up to logins and
 * transfers against the fixture servers. The first tests need no server: they cover refused login
 * fields, quoting, URLs and error classes. The later ones skip without a server, put files in
 * place or inspect them locally, and read /proc to see which client processes run. SFTP logins
 * share one background SSH connection per support folder, so many tests depend on whether it is
 * alive at that moment. Environment variables and the session table belong to the whole process.
 */
#include "RemoteServers.h"

#include "base/PathNames.h"
#include "servers/FtpTransport.h"
#include "servers/RemoteSession.h"
#include "servers/RemoteTool.h"
#include "servers/SftpClient.h"
#include "servers/SftpTransport.h"
#include "tasks/TaskContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/stat.h>

namespace {

using Proto = RemoteSession::Proto;

// Only builds the session; nothing is contacted until connect. The defaults suit checks that look
// at a single field.
std::shared_ptr<RemoteSession> session(const QString& host, const QString& user = {},
                                       const QString& password = {}, Proto proto = Proto::sftp,
                                       int port = 22) {
    return RemoteSession::create(proto, host, port, user, password);
}

QByteArray readFile(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    // A file that cannot be opened reads as empty. The /proc scans rely on this, because a process
    // may end between the listing and the read.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every command line of every process now running, as NUL-separated bytes.
QList<QByteArray> allCommandLines() {
    QList<QByteArray> lines;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Only the numeric folders of /proc are processes; this also passes over "." and "..".
        if (!pid.front().isDigit())
            continue;
        const QByteArray line = readFile("/proc/" + pid.toLatin1() + "/cmdline");
        // Kernel threads and processes that have just ended have no command line.
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// Whether a command line is a run of the protocol's tool against this test
// server (other test runs on the machine use the same tools at the same time,
// against servers of their own on other ports).
bool isToolRunFor(const QByteArray& line, const RemoteServer& server) {
    const QByteArray port = QByteArray::number(server.port);
    // The lengths keep the zero bytes inside the patterns: "/usr/bin/sftp" is 13 bytes and its
    // terminator the 14th, so a longer program name does not match. The port is closed off by
    // zeros on both sides, so 22 does not match 2222.
    if (server.proto == Proto::sftp)
        return line.startsWith(QByteArray("/usr/bin/sftp\0", 14)) &&
               line.contains(QByteArray("\0-P\0", 4) + port + '\0');
    // Here the port stands between a colon and a slash of the URL, which bounds it in the same
    // way.
    return line.startsWith(QByteArray("/usr/bin/curl\0", 14)) &&
           line.contains("://127.0.0.1:" + port + '/');
}

} // namespace

// Calls validateLogin alone, so no row needs a network. Code 5 marks a refused field and 0 an
// accepted one.
TEST(RemoteSession, LoginFieldsThatToolsWouldMisreadAreRefused) {
    struct Case {
        const char* label;
        QString host, user, password;
        int code;
    };
    // A leading hyphen would turn a host or user into an option, and "@" or ":" in a user would
    // shift the borders between user, password and host. Passwords may hold spaces, quotes and
    // backslashes, but nothing that ends a line, which includes U+2028, and no zero character.
    const Case cases[] = {
        {"plain", QStringLiteral("files.example.org"), QStringLiteral("ann"), QString(), 0},
        {"ipv6-in-brackets", QStringLiteral("[fe80::1%25eth0]"), QString(), QString(), 0},
        {"non-latin-host", QStringLiteral("сервер.рф"), QString(), QString(), 0},
        {"password-with-spaces-and-quotes", QStringLiteral("h"), QStringLiteral("u"),
         QStringLiteral("a b \"c' \\d"), 0},
        {"empty-host", QString(), QString(), QString(), 5},
        {"host-is-an-option", QStringLiteral("-oProxyCommand=x"), QString(), QString(), 5},
        {"host-with-space", QStringLiteral("a b"), QString(), QString(), 5},
        {"host-with-slash", QStringLiteral("a/b"), QString(), QString(), 5},
        {"user-is-an-option", QStringLiteral("h"), QStringLiteral("-lroot"), QString(), 5},
        {"user-with-line-break", QStringLiteral("h"), QStringLiteral("a\nb"), QString(), 5},
        {"user-with-at", QStringLiteral("h"), QStringLiteral("a@b"), QString(), 5},
        {"user-with-colon", QStringLiteral("h"), QStringLiteral("a:b"), QString(), 5},
        {"user-with-control", QStringLiteral("h"), QStringLiteral("a\x01"), QString(), 5},
        {"password-with-line-feed", QStringLiteral("h"), QString(), QStringLiteral("a\nb"), 5},
        {"password-with-line-separator", QStringLiteral("h"), QString(), QStringLiteral("a\u2028b"),
         5},
        {"password-with-nul", QStringLiteral("h"), QString(), QString(QChar(0)), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(errorCode([&] { session(c.host, c.user, c.password)->validateLogin(); }), c.code);
    }
    // A refused name also has to say which field was wrong, so the wording is checked for one
    // case.
    try {
        session(QStringLiteral("h"), QStringLiteral("a b"))->validateLogin();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.description(),
                  QStringLiteral("The user name contains characters that are not allowed."));
    }
}

TEST(RemoteSession, UnsafeLoginStartsNoProcess) {
    TaskContext ctx;
    const QByteArray marker = qgetenv("HOME") + "/never-created";
    // A host that would be an ssh option: refused before the client could run.
    EXPECT_EQ(errorCode([&] {
                  // connect has to refuse by itself, as nobody called validateLogin before it.
                  // Were the text to reach ssh as an option, the touch command would create the
                  // marker.
                  session(QStringLiteral("-oProxyCommand=touch ") + QString::fromUtf8(marker))
                      ->connect(ctx);
              }),
              5);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(marker)));
}

// Code 3 marks a path that cannot be put on one command line. A line break would end the command
// early and a zero byte would cut the path short.
TEST(RemoteSession, PathsAreCheckedAndQuotedForBatchLines) {
    struct Case {
        const char* label;
        QByteArray path;
        QByteArray quoted; // empty: refused with code 3
    };
    // Inside the quotes only a quote and a backslash get a backslash before them: /x/q"b\c becomes
    // "/x/q\"b\\c". Glob characters and bytes that are not UTF-8 stay as they are. The zero byte
    // row gives its length, 6, because the literal would otherwise end at the zero.
    const Case cases[] = {
        {"globs-are-literal-inside-quotes", "/tmp/a b [1]*.txt", "\"/tmp/a b [1]*.txt\""},
        {"quote-and-backslash-escaped", "/x/q\"b\\c", "\"/x/q\\\"b\\\\c\""},
        {"non-utf8-bytes-as-they-are", "/x/\xff\xfe", "\"/x/\xff\xfe\""},
        {"line-feed", "/x/a\nb", {}},
        {"carriage-return", "/x/a\rb", {}},
        {"nul", QByteArray("/x/a\0b", 6), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.quoted.isEmpty()) {
            // Both transports must refuse the same paths, although they write accepted ones
            // differently.
            EXPECT_EQ(errorCode([&] { SftpTransport::quoted(c.path); }), 3);
            EXPECT_EQ(errorCode([&] { FtpTransport::commandPath(c.path); }), 3);
        } else {
            EXPECT_EQ(SftpTransport::quoted(c.path), c.quoted);
        }
    }
    // The client reads a line into a buffer of 2048 bytes and would run the
    // rest of a longer one as a command of its own.
    const QByteArray deep = '/' + QByteArray(2100, 'd');
    // The path has 2101 bytes; two quotes and "rm " bring the line to 2106, which is over the 2048
    // of the buffer.
    EXPECT_EQ(errorCode([&] { SftpTransport::checkLines("rm " + SftpTransport::quoted(deep)); }),
              3);
    // Lines are measured one by one, so a long second line is caught behind a short first one.
    EXPECT_EQ(errorCode([&] {
                  SftpTransport::checkLines("cd \"/\"\nrm " + SftpTransport::quoted(deep) + '\n');
              }),
              3);
    const QByteArray longestLine(SftpClient::longestLine, 'x');
    // Two lines of exactly the permitted length pass, although together they exceed it: the limit
    // is per line and inclusive.
    EXPECT_EQ(errorCode([&] { SftpTransport::checkLines(longestLine + '\n' + longestLine); }), 0);
    EXPECT_EQ(PathNames::joined("/a", "b"), QByteArray("/a/b"));
    // The root already ends in a slash, so joining must not produce "//b".
    EXPECT_EQ(PathNames::joined("/", "b"), QByteArray("/b"));
}

TEST(RemoteSession, UrlKeyAndDisplay) {
    const auto withUser = session(QStringLiteral("host"), QStringLiteral("ann"));
    // A path without a leading slash is taken from the root, so "docs" becomes "/docs".
    const Location docs = withUser->url("docs");
    EXPECT_EQ(docs, Location::server(QStringLiteral("sftp"), QStringLiteral("ann"),
                                     QStringLiteral("host"), 22, "/docs"));
    // The key identifies a login, so it names user and port and leaves the path out. The display
    // form keeps the path and drops the port.
    EXPECT_EQ(RemoteSession::key(docs), QStringLiteral("sftp://ann@host:22"));
    EXPECT_EQ(RemoteSession::display(docs), QStringLiteral("sftp://ann@host/docs"));

    const Location anonymous = session(QStringLiteral("host"), {}, {}, Proto::ftp, 2121)->url("/");
    EXPECT_TRUE(anonymous.user().isEmpty());
    // An empty user still leaves its "@" in the key, while the display form shows neither the user
    // nor the sign.
    EXPECT_EQ(RemoteSession::key(anonymous), QStringLiteral("ftp://@host:2121"));
    EXPECT_EQ(RemoteSession::display(anonymous), QStringLiteral("ftp://host/"));
    // An empty path is displayed like the root.
    EXPECT_EQ(RemoteSession::display(anonymous.withPath({})), QStringLiteral("ftp://host/"));

    EXPECT_EQ(RemoteSession::title(Proto::sftp), QStringLiteral("SFTP"));
    EXPECT_EQ(RemoteSession::protoFromRawText(QStringLiteral("ftp")), Proto::ftp);
    // An unknown protocol gives no value instead of falling back to one of the two.
    EXPECT_EQ(RemoteSession::protoFromRawText(QStringLiteral("smb")), std::nullopt);
    EXPECT_EQ(RemoteSession::defaultPort(Proto::ftp), 21);
}

TEST(RemoteSession, FtpUrlsAndCommandPaths) {
    const FtpTransport ftp(RemoteLogin{QStringLiteral("h"), 21, {}, {}});
    // The second argument marks a folder, whose URL has to end in a slash; curl lists such a URL
    // and fetches one without the slash as a file.
    EXPECT_EQ(ftp.url("/", true), QByteArray("ftp://h:21/"));
    EXPECT_EQ(ftp.url("/a b/c", false), QByteArray("ftp://h:21/a%20b/c"));
    // Empty parts are dropped, so doubled slashes collapse to one.
    EXPECT_EQ(ftp.url("/a//b/", true), QByteArray("ftp://h:21/a/b/"));
    // Escaping works on bytes, not characters. The percent sign is escaped too, or a name holding
    // "%41" would reach the server as "A".
    EXPECT_EQ(ftp.url("/\xff%#?", false), QByteArray("ftp://h:21/%FF%25%23%3F"));
    // On the control connection the line break would end one command and start a deletion.
    EXPECT_EQ(errorCode([&] { ftp.url("/a\r\nDELE x", false); }), 3);
    // Command paths are relative to the login folder, so the leading slash goes, and the root,
    // which would leave nothing, becomes ".".
    EXPECT_EQ(FtpTransport::commandPath("/"), QByteArray("."));
    EXPECT_EQ(FtpTransport::commandPath("/docs/x.txt"), QByteArray("docs/x.txt"));
    EXPECT_EQ(FtpTransport::commandPath("//docs/"), QByteArray("docs"));
}

TEST(RemoteSession, LoginFailuresAreRecognised) {
    struct Case {
        const char* label;
        Error error;
        bool refused;
    };
    // ssh ends with 255 for every failure of its own, so its text has to decide: "Permission
    // denied" is a refused login, "Connection refused" is not. curl has the exit code 67 for a
    // denied login, but the number counts only in an error of the wexlo kind; the same 67 as a
    // POSIX error means something else.
    const Case cases[] = {
        {"ssh-password", Error::wexlo(255, QStringLiteral("u@h: Permission denied (password).")),
         true},
        {"ssh-too-many", Error::wexlo(255, QStringLiteral("Too many authentication failures")),
         true},
        {"curl-exit-67", Error::wexlo(67, QStringLiteral("curl: (67) Access denied: 530")), true},
        {"login-denied", Error::wexlo(1, QStringLiteral("Login denied")), true},
        {"unreachable", Error::wexlo(255, QStringLiteral("Connection refused")), false},
        {"posix-67-is-not-curl", Error::posix(67), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RemoteSession::isLoginFailure(c.error), c.refused);
    }
}

TEST(RemoteSession, SupportFolderIsPrivateAndAskpassHoldsNoSecret) {
    const QByteArray folder = SftpTransport::supportDirectory();
    EXPECT_EQ(folder, qgetenv("XDG_CACHE_HOME") + "/wexlo");
    struct stat st {};
    ASSERT_EQ(::stat(folder.constData(), &st), 0);
    // The mask keeps the set-id and sticky bits as well, so the folder must have exactly the
    // owner's rights and nothing more.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    const QByteArray script = SftpTransport::askpass();
    // The script prints the password from its environment, so none is written to disk. printf with
    // "%s" leaves backslashes and percent signs in it alone.
    EXPECT_EQ(readFile(script), QByteArray("#!/bin/sh\nprintf '%s\\n' \"$WEXLO_PASSWORD\"\n"));
    ASSERT_EQ(::stat(script.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    TaskContext ctx;
    // The quotes and the dollar sign come back unchanged, which shows that the shell does not
    // expand the value a second time.
    EXPECT_EQ(ctx.run(script, {}, {{"WEXLO_PASSWORD", "a \"b\" $c"}}),
              QStringLiteral("a \"b\" $c\n"));
}

TEST(RemoteSession, ConnectRegistersOnTheMainThreadAndForgetAllClearsIt) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    QByteArray start;
    // From a worker, as the wait window runs it: the table is written on the
    // main thread while the worker waits.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        start = remote->connect(ctx);
        done = true;
    });
    // Without this loop the worker would wait for the main thread, and the main thread for the
    // worker. Each round handles events for at most 50 ms, then looks at done again.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    worker.join();
    // start is an ordinary variable, written by the worker and read only after the join.
    EXPECT_EQ(start, server.folder);
    // The lookup goes by the login and not by the path, so a path that was never visited finds the
    // same session.
    EXPECT_EQ(RemoteSession::session(remote->url("/elsewhere")), remote);

    RemoteSession::forgetAll();
    EXPECT_EQ(RemoteSession::session(remote->url("/")), nullptr);
    // QDir::System makes sockets visible. Without it, a control socket left behind by forgetAll
    // would go unnoticed.
    const QDir support(QFile::decodeName(SftpTransport::supportDirectory()));
    EXPECT_EQ(
        support.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("askpass.sh")});
}

TEST(RemoteSession, WrongPasswordsAreLoginFailures) {
    for (Proto proto : RemoteSession::allProtos()) {
        SCOPED_TRACE(RemoteSession::title(proto).toStdString());
        REQUIRE_REMOTE_SERVER(server, proto);
        isolateSshClient();
        TaskContext ctx;
        // The wrong password must come first. After a good SFTP login the shared connection is up,
        // and a wrong password would ride on it without being checked.
        const auto wrong = server.session(server.password + QStringLiteral("x"));
        try {
            wrong->connect(ctx);
            ADD_FAILURE() << "a wrong password was accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(RemoteSession::isLoginFailure(e)) << e.description().toStdString();
        }
        EXPECT_EQ(RemoteSession::session(wrong->url("/")), nullptr)
            << "nothing is registered for a failed login";
        const auto right = server.session();
        EXPECT_NO_THROW(right->connect(ctx));
        // The password is no part of the key, so the URL of the refused session now leads to the
        // one that logged in.
        EXPECT_EQ(RemoteSession::session(wrong->url("/")), right);
    }
}

TEST(RemoteSession, KeyLoginNeedsNoPassword) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient(server.key);
    TaskContext ctx;
    // The session has no password and isolateSshClient has switched password logins off, so only
    // the key can open this connection.
    EXPECT_EQ(server.session(QString())->connect(ctx), server.folder);
}

TEST(RemoteSession, UnreachablePortFailsAndIsNoLoginFailure) {
    for (Proto proto : RemoteSession::allProtos()) {
        SCOPED_TRACE(RemoteSession::title(proto).toStdString());
        isolateSshClient();
        // A port that was free a moment ago; nothing answers there.
        const int port = [] {
            TaskContext probe;
            return probe
                .run("/usr/bin/python3",
                     {"-c", "import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); "
                            "print(s.getsockname()[1])"})
                .trimmed()
                .toInt();
        }();
        TaskContext ctx;
        try {
            RemoteSession::create(proto, QStringLiteral("127.0.0.1"), port, QStringLiteral("u"),
                                  QStringLiteral("p"))
                ->connect(ctx);
            ADD_FAILURE() << "connected to nothing";
        } catch (const Error& e) {
            // A refused connection says nothing about the password, so it must not be classed as a
            // login failure.
            EXPECT_FALSE(RemoteSession::isLoginFailure(e)) << e.description().toStdString();
        }
    }
}

TEST(RemoteSession, PasswordNeverAppearsOnACommandLine) {
    for (Proto proto : RemoteSession::allProtos()) {
        SCOPED_TRACE(RemoteSession::title(proto).toStdString());
        REQUIRE_REMOTE_SERVER(server, proto);
        isolateSshClient();
        const QByteArray secret = server.password.toUtf8();
        // Watch every command line while logins run (on SFTP the first starts
        // the shared connection; later runs go through it). A tool's run is
        // short, so logins go on until the watcher has caught one: a scan
        // that never saw the tool would prove nothing.
        std::atomic<bool> done = false;
        // The watcher sets these flags while this thread reads toolSeen in its loop condition, so
        // they are atomic.
        std::atomic<bool> leaked = false;
        std::atomic<bool> toolSeen = false;
        std::thread watcher([&] {
            while (!done)
                for (const QByteArray& line : allCommandLines()) {
                    if (line.contains(secret))
                        leaked = true;
                    if (isToolRunFor(line, server))
                        toolSeen = true;
                }
        });
        TaskContext ctx;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // At least three logins run. After that they repeat only until the tool has been seen or
        // 60 seconds are over. Errors are caught inside the loop, because an exception leaving it
        // would destroy a running thread and end the process.
        for (int i = 0; i < 3 || (!toolSeen && std::chrono::steady_clock::now() < deadline); ++i)
            EXPECT_NO_THROW(server.session()->connect(ctx));
        // The watcher loops until this is set, so it has to come before the join.
        done = true;
        watcher.join();
        EXPECT_TRUE(toolSeen) << "the scan never saw the tool's command line";
        EXPECT_FALSE(leaked);
    }

    // The shared SSH connection outlives the runs; its command line holds no
    // password either, and it is found by its control path.
    REQUIRE_REMOTE_SERVER(sftp, Proto::sftp);
    const QByteArray support = SftpTransport::supportDirectory();
    bool masterSeen = false;
    for (const QByteArray& line : allCommandLines()) {
        // The control socket lies in the support folder, so the path picks out this process's
        // shared connection among other ssh processes.
        if (!line.contains(support) || !line.contains("ssh"))
            continue;
        masterSeen = true;
        EXPECT_FALSE(line.contains(sftp.password.toUtf8()));
    }
    // Had the loop matched nothing, it would have passed without checking any command line.
    EXPECT_TRUE(masterSeen);
}

TEST(RemoteSession, FtpWithoutUserLogsInAsAnonymous) {
    REQUIRE_REMOTE_SERVER(server, Proto::ftp);
    QFile greeting(QFile::decodeName(server.folder + "/anonymous/welcome.txt"));
    // Opening for writing creates the file, or empties an old one, so the guest has something to
    // find.
    ASSERT_TRUE(greeting.open(QIODevice::WriteOnly));
    greeting.close();
    const auto guest = RemoteSession::create(Proto::ftp, QStringLiteral("127.0.0.1"), server.port,
                                             QString(), QStringLiteral("guest@"));
    TaskContext ctx;
    EXPECT_EQ(guest->connect(ctx), QByteArray("/"));
    const QList<RemoteEntry> entries = guest->list("/", ctx);
    // One entry shows that the guest starts in the anonymous folder and not in the one above it.
    // The assertion also guards the index below.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QByteArray("welcome.txt"));
}

// The support folder is set up once per process (each test here runs in a
// process of its own under CTest).
bool useCacheFolder(const QByteArray& cache) {
    // Has to happen before anything asks for the support folder. If it was already set up
    // elsewhere, the comparison fails and the caller skips its test.
    setenv("XDG_CACHE_HOME", cache.constData(), 1);
    return SftpTransport::supportDirectory() == cache + "/wexlo";
}

QStringList supportEntries() {
    // Sockets and hidden files are listed too, since the callers count everything in the folder
    // apart from "." and "..".
    return QDir(QFile::decodeName(SftpTransport::supportDirectory()))
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(RemoteSession, CacheFolderWithSpaceAndPercentStillSharesTheConnection) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    // ssh expands percent signs in a control path and splits option text at spaces, so both
    // characters must be escaped for the socket to land in this folder.
    if (!useCacheFolder(qgetenv("HOME") + "/c %"))
        GTEST_SKIP() << "the support folder was set up earlier in this process";
    isolateSshClient();
    TaskContext ctx;
    EXPECT_EQ(server.session()->connect(ctx), server.folder);
    // askpass.sh and the control socket of the shared connection.
    EXPECT_EQ(supportEntries().size(), 2) << supportEntries().join(QLatin1Char(' ')).toStdString();
}

TEST(RemoteSession, CacheFolderTooDeepForASocketStillLogsIn) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    // A Unix socket address on Linux holds 108 bytes of path, so no control socket can be made
    // this deep.
    if (!useCacheFolder(qgetenv("HOME") + "/a-cache-folder-whose-path-is-too-long-for-a-socket"))
        GTEST_SKIP() << "the support folder was set up earlier in this process";
    isolateSshClient();
    TaskContext ctx;
    EXPECT_EQ(server.session()->connect(ctx), server.folder);
    // With no connection to share, the second login has to work by itself as well.
    EXPECT_EQ(server.session()->connect(ctx), server.folder);
    // No socket may be left here, which shows that sharing was given up and not merely failed
    // halfway.
    EXPECT_EQ(supportEntries(), QStringList{QStringLiteral("askpass.sh")});
}

TEST(RemoteSession, ChangedHostKeyIsRefused) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    TaskContext ctx;
    // The first login accepts the unknown key and remembers it.
    server.session()->connect(ctx);
    const QByteArray knownHosts = qgetenv("HOME") + "/known_hosts";
    const QByteArrayList remembered = readFile(knownHosts).trimmed().split(' ');
    // One known-hosts line is a host, a key type and a key. Exactly three parts also show that
    // only one line was written.
    ASSERT_EQ(remembered.size(), 3);

    // Another key under the same name: what a server in the middle would show.
    const QByteArrayList other = readFile(server.key + ".pub").trimmed().split(' ');
    // A public key file holds the type, the key and perhaps a comment, so two parts are enough.
    ASSERT_GE(other.size(), 2);
    QFile file(QFile::decodeName(knownHosts));
    // Truncating removes the genuine line, so the host is known by the wrong key only.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(remembered[0] + ' ' + other[0] + ' ' + other[1] + '\n');
    file.close();
    // Ends the shared connection. Otherwise the next login would run through it and never compare
    // a host key.
    RemoteSession::forgetAll();

    try {
        server.session()->connect(ctx);
        FAIL() << "a changed host key was accepted";
    } catch (const Error& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("Host key verification failed")))
            << e.description().toStdString();
        // A changed key is no wrong password, so it must not be treated as one.
        EXPECT_FALSE(RemoteSession::isLoginFailure(e));
    }
}

TEST(RemoteSession, MissingClientNamesItsPackage) {
    TaskContext ctx;
    try {
        // The package name is passed only for the message; the error itself stays ENOENT, so
        // callers can still test for it.
        RemoteTool::run(ctx, "/nonexistent/bin/sftp", "openssh-client", {}, {}, {});
        FAIL() << "a missing program ran";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isPosix(ENOENT));
        EXPECT_EQ(e.description(), QStringLiteral("/nonexistent/bin/sftp is not installed (Debian "
                                                  "package openssh-client)."));
    }
    // Other failures of a program that is there pass through unchanged.
    EXPECT_EQ(errorCode([&] { RemoteTool::run(ctx, "/bin/false", "coreutils", {}, {}, {}); }), 1);
}

namespace {
// The background processes holding the shared SSH connections of this
// process's support folder: ssh names each one after its control socket.
QList<pid_t> sharedConnectionMasters() {
    QList<pid_t> pids;
    // The slash at the end keeps out a folder whose name merely begins like this one.
    const QByteArray prefix = "ssh: " + SftpTransport::supportDirectory() + '/';
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.front().isDigit())
            continue;
        const QByteArray line = readFile("/proc/" + pid.toLatin1() + "/cmdline");
        if (line.startsWith(prefix) && line.contains("[mux]"))
            pids.append(pid_t(pid.toInt()));
    }
    return pids;
}
} // namespace

// The shared connection dies (its master is killed, as when the network
// drops it): the next listing and the next transfer log in again by
// themselves with the session's password, and share a new connection.
TEST(RemoteSession, AKilledSharedConnectionIsMadeAgain) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    remote->connect(ctx);
    const QList<pid_t> masters = sharedConnectionMasters();
    ASSERT_EQ(masters.size(), 1);
    ASSERT_EQ(::kill(masters.first(), SIGKILL), 0);
    // Signal 0 only asks whether the process still exists. The loop waits up to 200 times 50 ms,
    // so ten seconds, for it to go.
    for (int i = 0; i < 200 && ::kill(masters.first(), 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(::kill(masters.first(), 0), 0) << "the master did not end";
    EXPECT_TRUE(sharedConnectionMasters().isEmpty());

    const QByteArray name = "reconnect-" + QByteArray::number(::getpid());
    // The file is made behind the server's back, so seeing it in the listing proves that the
    // answer came over a new login.
    QFile file(QFile::decodeName(server.localPath(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    bool listed = false;
    for (const RemoteEntry& entry : remote->list(server.serverPath({}), ctx))
        listed = listed || entry.name == name;
    EXPECT_TRUE(listed);
    const QList<pid_t> again = sharedConnectionMasters();
    // One master with a new id means that the listing did not just log in again but also left a
    // connection to share.
    ASSERT_EQ(again.size(), 1);
    EXPECT_NE(again.first(), masters.first());

    // Killed a second time, because the listing has already restored the connection and the
    // download has to do so by itself too.
    ASSERT_EQ(::kill(again.first(), SIGKILL), 0);
    for (int i = 0; i < 200 && ::kill(again.first(), 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const QByteArray local = qgetenv("HOME") + "/" + name + ".down";
    remote->download(server.serverPath(name), false, local, ctx);
    EXPECT_TRUE(QFile::exists(QFile::decodeName(local)));
    ::unlink(server.localPath(name).constData());
}

namespace {
// The sftp clients this process runs now against the server: children whose
// command line names the server's port.
QList<pid_t> runningClients(const RemoteServer& server) {
    QList<pid_t> pids;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.front().isDigit())
            continue;
        // After the last bracket come the state and the parent's id: "42 (a b) S 7 ..." gives "S"
        // and "7". For a process that has ended the text is empty, which leaves a single field and
        // is skipped below.
        const QByteArray stat = readFile("/proc/" + pid.toLatin1() + "/stat");
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const QByteArrayList fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // Only children of this process count, so clients of other test runs stay out.
        if (fields.size() < 2 || fields[1].toInt() != ::getpid())
            continue;
        if (isToolRunFor(readFile("/proc/" + pid.toLatin1() + "/cmdline"), server))
            pids.append(pid_t(pid.toInt()));
    }
    return pids;
}
} // namespace

// Inside a batch every operation goes through one running client; a command
// the server refuses fails alone with the server's answer, and the next one
// runs on a new client. Once the batch ends no client is left.
TEST(RemoteSession, ABatchCarriesItsOperationsOnOneClient) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    remote->connect(ctx);
    const QByteArray name = "batch-" + QByteArray::number(::getpid());
    {
        // The block closes the file, so its content is on disk before the server reads it.
        QFile file(QFile::decodeName(server.localPath(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("batched");
    }
    const QByteArray local = qgetenv("HOME") + "/" + name + ".down";
    const auto listed = [&](const QByteArray& wanted) {
        for (const RemoteEntry& entry : remote->list(server.serverPath({}), ctx))
            if (entry.name == wanted)
                return true;
        return false;
    };
    // Outside a batch a client ends with its operation, so none is left from connect.
    EXPECT_TRUE(runningClients(server).isEmpty());
    {
        const RemoteSession::Batch batch(*remote);
        // The batch's client keeps the options it was made with; a run of
        // its own from now on would go to a host that does not exist.
        const QByteArray options = qgetenv("WEXLO_SSH_OPTIONS");
        qputenv("WEXLO_SSH_OPTIONS", options + "\nHostName=unreachable.invalid");
        // Declared after the batch, this runs before the batch ends, and also when an assertion
        // leaves the test early. Later logins then see the usual options again.
        const auto restore = qScopeGuard([&] { qputenv("WEXLO_SSH_OPTIONS", options); });
        EXPECT_TRUE(listed(name));
        const QList<pid_t> client = runningClients(server);
        ASSERT_EQ(client.size(), 1) << "a batch keeps one client running";
        // Tree walks inside the job's batch use its client too.
        remote->download(server.serverPath(name), false, local, ctx);
        remote->makeDirectory(server.serverPath(name + ".tree"), ctx);
        remote->upload(local, server.serverPath(name + ".tree/inner"), ctx);
        // The folder still holds the uploaded file, so the removal has to go through the tree.
        remote->remove(server.serverPath(name + ".tree"), true, ctx);
        remote->rename(server.serverPath(name), server.serverPath(name + ".renamed"), ctx);
        remote->makeDirectory(server.serverPath(name + ".folder"), ctx);
        EXPECT_TRUE(listed(name + ".renamed"));
        EXPECT_TRUE(listed(name + ".folder"));
        // The same process id after all these operations shows that none of them started a client
        // of its own.
        EXPECT_EQ(runningClients(server), client);

        try {
            remote->remove(server.serverPath(name + ".missing"), false, ctx);
            ADD_FAILURE() << "removing a missing file succeeded";
        } catch (const Error& e) {
            EXPECT_TRUE(e.description().contains(QLatin1String("No such file")))
                << e.description().toStdString();
        }
        // Works although the refused removal came just before, so one failure does not spoil the
        // rest of the batch.
        remote->remove(server.serverPath(name + ".folder"), true, ctx);
        EXPECT_FALSE(listed(name + ".folder"));
        // Only the number is compared here, because the refusal replaced the client and its id may
        // differ.
        EXPECT_EQ(runningClients(server).size(), 1);
    }
    EXPECT_TRUE(runningClients(server).isEmpty()) << "the batch's client ended with it";
    // The text written on the server's side has come back through the batch's download.
    EXPECT_EQ(readFile(local), "batched");
    ::unlink(local.constData());
    ::unlink(server.localPath(name + ".renamed").constData());
}

// The shared connection dies under a running batch: its client goes with it,
// and the next operation starts a client that makes the connection again.
TEST(RemoteSession, ABatchOutlivesAKilledSharedConnection) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    remote->connect(ctx);
    const RemoteSession::Batch batch(*remote);
    // An operation has to run first, so that the batch has a client whose id can be noted.
    remote->list(server.serverPath({}), ctx);
    const QList<pid_t> client = runningClients(server);
    ASSERT_EQ(client.size(), 1);
    const QList<pid_t> masters = sharedConnectionMasters();
    ASSERT_EQ(masters.size(), 1);
    ASSERT_EQ(::kill(masters.first(), SIGKILL), 0);
    for (int i = 0; i < 200 && ::kill(masters.first(), 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    const QByteArray name = "batch-reconnect-" + QByteArray::number(::getpid());
    QFile file(QFile::decodeName(server.localPath(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    bool listed = false;
    for (const RemoteEntry& entry : remote->list(server.serverPath({}), ctx))
        listed = listed || entry.name == name;
    EXPECT_TRUE(listed);
    const QList<pid_t> again = runningClients(server);
    ASSERT_EQ(again.size(), 1);
    // A different id shows that the old client did not survive its connection and that the batch
    // replaced it.
    EXPECT_NE(again, client);
    ::unlink(server.localPath(name).constData());
}

namespace {
// Kills the shared connections of this process's support folder and waits
// until they are gone.
void killSharedConnections() {
    // Walks a list taken at the start and waits up to ten seconds for each process, so callers do
    // not meet a connection that is still dying.
    for (pid_t master : sharedConnectionMasters()) {
        ::kill(master, SIGKILL);
        for (int i = 0; i < 200 && ::kill(master, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
} // namespace

// A session whose password the server no longer takes (it rode on a shared
// connection that has since died): the next operation asks the password
// source, again after each refusal, and goes on with the password that
// works; a source that gives up leaves the refusal as the error.
TEST(RemoteSession, ARefusedPasswordIsAskedForAgainAfterTheConnectionDied) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    TaskContext ctx;
    // This good login opens the shared connection that the session with the stale password rides
    // on below.
    server.session()->connect(ctx);
    const auto remote = server.session(QStringLiteral("stale"));
    remote->connect(ctx); // through the shared connection: no login of its own
    int asked = 0;
    QStringList accepted;
    // The first function supplies the next password to try, or nothing to give up; the second is
    // told which password the server accepted.
    remote->setPasswordSource({[&]() -> std::optional<QString> {
                                   ++asked;
                                   // The first answer is wrong on purpose, so the source has to be
                                   // asked a second time after another refusal.
                                   return asked == 1 ? QStringLiteral("still wrong")
                                                     : server.password;
                               },
                               [&](const QString& password) { accepted << password; }});
    // While the shared connection lives, the stale password is never tried, so it has to go before
    // the listing.
    killSharedConnections();
    {
        const RemoteSession::Batch batch(*remote);
        EXPECT_NO_THROW(remote->list(server.serverPath({}), ctx));
        // One question brought the wrong password and the next the right one. Only the right one
        // is reported as accepted, and the session keeps it.
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(accepted, QStringList{server.password});
        EXPECT_EQ(remote->password(), server.password);
        EXPECT_NO_THROW(remote->list(server.serverPath({}), ctx));
    }
    // The batch is over, so this listing runs on a client of its own, and it still needs no new
    // question.
    EXPECT_NO_THROW(remote->list(server.serverPath({}), ctx));
    EXPECT_EQ(asked, 2) << "a password the server takes is not asked for again";
    EXPECT_EQ(accepted.size(), 1);

    const auto givingUp = server.session(QStringLiteral("stale"));
    // Succeeds with the stale password, because the listings above have made a shared connection
    // again.
    givingUp->connect(ctx);
    int declined = 0;
    givingUp->setPasswordSource({[&]() -> std::optional<QString> {
                                     ++declined;
                                     return std::nullopt;
                                 },
                                 {}});
    killSharedConnections();
    try {
        givingUp->list(server.serverPath({}), ctx);
        ADD_FAILURE() << "a refused login listed";
    } catch (const Error& e) {
        // When the source gives up, the caller sees the server's refusal, still recognisable as a
        // login failure.
        EXPECT_TRUE(RemoteSession::isLoginFailure(e)) << e.description().toStdString();
    }
    // An empty answer ends the asking at once, without another attempt.
    EXPECT_EQ(declined, 1);
}
