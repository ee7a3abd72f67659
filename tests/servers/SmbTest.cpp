/*
 * Checks how `SMB` lists and mounts Windows shares: first the parsing, the input checks and the
 * error texts, which need no server, then listing and mounting against test servers that the guard
 * macros ask for. Expected failures mostly pass through `errorOf`, which turns a thrown `Error`
 * into a value the tests can inspect. `SilentServer` supplies a port that hangs, for the cancel
 * tests, and `closedPort` one that refuses. A call under cancel blocks the test's own thread, so a
 * second thread has to end it through the shared `TaskContext`.
 */
#include "ConnectionServers.h"

#include "kit/BindMount.h"
#include "kit/TempTree.h"
#include "servers/SMB.h"
#include "tasks/TaskContext.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Output of "smbclient -g -L" from our test server, with the password prompt.
const char* const machineListing = "Password for [WORKGROUP\\quorvane-smb]:\n"
                                   "Disk|media|\n"
                                   "Disk|family photos|\n"
                                   "Disk|hidden$|\n"
                                   "IPC|IPC$|IPC Service (Samba 4.17.12-Debian)\n"
                                   "Printer|laser|Office\n"
                                   "SMB1 disabled -- no workgroup available\n";

// The column form of a listing. `C$` and `print$` are of type Disk too, so the type alone does not
// pick the visible shares: the trailing "$" has to rule them out, while `IPC$` already falls out
// as a Pipe.
const char* const tableListing =
    "Password for [WORKGROUP\\ann]:\n"
    "Share                                           Type    Comments\n"
    "-------------------------------\n"
    "Movies                                          Disk\n"
    "Family Photos                                   Disk    Shared pictures\n"
    "IPC$                                            Pipe    IPC Service\n"
    "C$                                              Disk    Default share\n"
    "print$                                          Disk\n"
    "\n"
    "5 shares listed\n";

QStringList names(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Runs `f` and hands back the `Error` it threw. An exception of another type passes through and
// fails the calling test.
template <typename F>
Error errorOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e;
    }
    // A call that did not throw becomes code -1. Tests of valid input look for that code, and
    // tests that expect a certain error fail on it, since neither kind nor text matches.
    return Error::wexlo(-1, QStringLiteral("no error"));
}

// A port that accepts connections but never says a word: the tool waits.
class SilentServer {
public:
    // The address starts zeroed, so `bind` asks for port 0 and the kernel picks a free one.
    SilentServer() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Nothing calls `accept`: the kernel completes the handshake for connections in the
        // backlog, so a client gets connected and then waits for a first answer.
        listen(m_fd, 8);
        socklen_t length = sizeof address;
        // Overwrites `address` with what was really bound, which is the only way to learn the
        // chosen port. It is in network byte order, hence `ntohs`.
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    // The port hangs clients only while the object lives, so it has to outlast the call under
    // test.
    ~SilentServer() { close(m_fd); }
    int port = 0;

private:
    int m_fd = -1;
};

// A port nothing listens on.
int closedPort() {
    // The return value is read before `probe` is destroyed, and the destructor then closes the
    // socket. The caller thus gets a port number that was just free to bind and has no listener
    // left.
    SilentServer probe;
    return probe.port;
}

} // namespace

TEST(SmbParse, SharesFromBothListingForms) {
    struct Row {
        const char* name;
        const char* text;
        QStringList shares;
    };
    // The single-space row shows how the table form is split: in "Movies Disk" one space does not
    // end the name, so no share comes of it, while the three spaces in "Other   Disk" do and give
    // "Other". Names may hold single spaces themselves, as "Family Photos" does.
    const Row rows[] = {
        {"machine-form-disk-only-no-hidden", machineListing, names({"media", "family photos"})},
        {"table-form", tableListing, names({"Movies", "Family Photos"})},
        {"table-single-space-before-type-is-no-row", "Movies Disk\nOther   Disk\n",
         names({"Other"})},
        {"names-trimmed-of-tabs-and-spaces", "Disk| \tspaced name\t |c\n\t Docs\t  Disk\n",
         names({"spaced name", "Docs"})},
        {"empty-name-left-out", "Disk||\nDisk|  |x\n", {}},
        {"disk-as-word-only", "Movies   Diskette\nDisk|a|Disk\nDiskx|b|\n", names({"a"})},
        {"no-shares", "SMB1 disabled -- no workgroup available\n", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SMB::parseShares(QString::fromUtf8(row.text)), row.shares) << row.name;
}

TEST(SmbValidate, HostCharacters) {
    struct Row {
        const char* host;
        bool valid;
    };
    // Letters outside ASCII and a bracketed IPv6 address with its zone are valid. A leading dash
    // is not, as a command line tool could take such a host for an option.
    const Row rows[] = {
        {"nas.local", true},
        {"192.168.1.10", true},
        {"[fe80::1%eth0]", true},
        {"f\u00fcr-server_2", true},
        {"\u670d\u52a1\u5668", true},
        {"", false},
        {"-oProxy", false},
        {"nas local", false},
        {"nas/share", false},
        {"a;b", false},
        {"host\n", false},
        {"user@nas", false},
    };
    for (const Row& row : rows) {
        const Error e = errorOf([&] { SMB::validate(QString::fromUtf8(row.host)); });
        if (row.valid) {
            // -1 is the code `errorOf` gives when nothing was thrown, so this says that `validate`
            // accepted the host.
            EXPECT_EQ(e.code(), -1) << row.host;
        } else {
            EXPECT_TRUE(e.isWexlo(Error::invalidSmbAddress)) << row.host;
            EXPECT_EQ(e.description(), QStringLiteral("Invalid server address.")) << row.host;
        }
    }
}

TEST(SmbValidate, BadInputRunsNoTool) {
    TaskContext context;
    EXPECT_TRUE(errorOf([&] {
                    SMB::listShares(QStringLiteral("-N"), 445, {}, {}, context);
                }).isWexlo(Error::invalidSmbAddress));
    // The host is fine here; the empty share name is what gets refused, with the same error as a
    // bad host.
    EXPECT_TRUE(errorOf([&] {
                    SMB::mount(QStringLiteral("nas"), 445, {}, {}, {}, context);
                }).isWexlo(Error::invalidSmbAddress));
    // smbclient would read what follows "%" in its user argument as a password.
    EXPECT_TRUE(errorOf([&] {
                    SMB::listShares(QStringLiteral("nas"), 445, QStringLiteral("ann%secret"),
                                    QStringLiteral("x"), context);
                }).isWexlo(Error::unsafeLogin));
    // Here the user name is plain and the line break sits in the password, which is checked as
    // well.
    EXPECT_TRUE(errorOf([&] {
                    SMB::mount(QStringLiteral("nas"), 445, QStringLiteral("media"),
                               QStringLiteral("ann"), QStringLiteral("pw\nroot"), context);
                }).isWexlo(Error::unsafeLogin));
}

// The error alone would not show that the check came first, so each refused call is followed by a
// look at the run file, which must still be empty.
TEST(SmbValidate, ALineBreakInTheUserNameIsRefusedBeforeAnyToolRuns) {
    // Both tools are replaced, for this thread and what it starts, by a
    // script that notes each run in a file.
    TempTree tree;
    const QByteArray runs = tree.path("runs");
    const QByteArray recorder = tree.path("recorder");
    // `$0` is the path the script was started by, so one script bound over both tools still tells
    // them apart. The temporary stream closes at the end of the statement, which leaves the script
    // complete on disk before anything can run it.
    std::ofstream(recorder.toStdString())
        << "#!/bin/sh\necho \"$0\" >> '" << runs.toStdString() << "'\nexit 1\n";
    ASSERT_EQ(::chmod(recorder.constData(), 0755), 0);
    // Both binds are declared after `tree`, so they are destroyed before the folder that holds
    // their script.
    BindMount smbclient(recorder, "/usr/bin/smbclient");
    BindMount gio(recorder, "/usr/bin/gio");
    for (const BindMount* bind : {&smbclient, &gio}) {
        if (!bind->ok()) {
            if (qgetenv("CI") == "true")
                FAIL() << "cannot stand in for the tools: " << bind->why();
            GTEST_SKIP() << "cannot stand in for the tools here: " << bind->why();
        }
    }
    const auto toolRuns = [&] {
        QFile file(QString::fromUtf8(runs));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    struct Row {
        const char* name;
        const char* user;
        std::optional<QString> password;
        bool mount;
    };
    const std::optional<QString> secret = QStringLiteral("pw");
    // The guest row has no password at all: the user name must be checked in that case too.
    const Row rows[] = {
        {"listing, line feed", "ann\nroot", secret, false},
        {"listing, carriage return", "ann\rroot", secret, false},
        {"listing as guest, line feed at the end", "ann\n", std::nullopt, false},
        {"mount, line feed", "ann\nroot", secret, true},
        {"mount, carriage return", "ann\rroot", secret, true},
    };
    TaskContext context;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString user = QString::fromUtf8(row.user);
        const Error e = errorOf([&] {
            if (row.mount)
                SMB::mount(QStringLiteral("nas"), 445, QStringLiteral("media"), user, row.password,
                           context);
            else
                SMB::listShares(QStringLiteral("nas"), 445, user, row.password, context);
        });
        EXPECT_TRUE(e.isWexlo(Error::unsafeLogin)) << e.what();
        // The file is never cleared between rows, so a run noted in one row would also fail the
        // rows after it.
        EXPECT_EQ(toolRuns(), QByteArray());
    }

    // The stand-ins do note a run: the same calls with a plain name reach them.
    errorOf([&] {
        // The recorder exits with 1, so these calls are expected to fail; `errorOf` is used just
        // to swallow the error.
        SMB::listShares(QStringLiteral("nas"), 445, QStringLiteral("ann"), secret, context);
    });
    errorOf([&] {
        SMB::mount(QStringLiteral("nas"), 445, QStringLiteral("media"), QStringLiteral("ann"),
                   secret, context);
    });
    // One line for each call, in call order. A tool started twice would add a line and fail this.
    EXPECT_EQ(toolRuns(), QByteArray("/usr/bin/smbclient\n/usr/bin/gio\n"));
}

TEST(SmbError, StatusMessages) {
    struct Row {
        int status;
        const char* message;
    };
    // Several network errors share one text. 0 and negative values are no errno, so they get the
    // text with the number in it, while an errno without a text of its own, such as `EIO`, gets
    // the system's.
    const Row rows[] = {
        {ECONNREFUSED, "The server cannot be reached."},
        {ETIMEDOUT, "The server cannot be reached."},
        {EHOSTUNREACH, "The server cannot be reached."},
        {ENETUNREACH, "The server cannot be reached."},
        {EHOSTDOWN, "The server cannot be reached."},
        {ENOENT, "The share was not found on the server."},
        {0, "The share could not be mounted (error 0)."},
        {-5, "The share could not be mounted (error -5)."},
        {EIO, "Input/output error"},
    };
    for (const Row& row : rows) {
        const Error e = SMB::error(row.status);
        EXPECT_EQ(e.domain(), Error::wexloDomain);
        // The status survives as the code even where the message is shared, so `ETIMEDOUT` and
        // `EHOSTDOWN` can still be told apart.
        EXPECT_EQ(e.code(), row.status);
        EXPECT_EQ(e.description(), QString::fromUtf8(row.message)) << row.status;
    }
}

TEST(SmbShares, UserSeesItsDiskShares) {
    REQUIRE_CONNECTION_SERVER(smb, "smb");
    TaskContext context;
    const QStringList shares = SMB::listShares(smb["SMB_HOST"], smb["SMB_PORT"].toInt(),
                                               smb["SMB_USER"], smb["SMB_PASSWORD"], context);
    EXPECT_EQ(shares, names({"media", "family photos", "rate%41"}));
}

TEST(SmbShares, RefusedLoginsNeedALogin) {
    REQUIRE_CONNECTION_SERVER(smb, "smb");
    const QString host = smb["SMB_HOST"];
    const int port = smb["SMB_PORT"].toInt();
    struct Row {
        const char* name;
        QString user;
        std::optional<QString> password;
    };
    // `std::nullopt` means a guest, whereas `QString()` is a password that is present but empty.
    // Both must end in a request for a login.
    const Row rows[] = {
        {"guest", {}, std::nullopt},
        {"guest-with-user-name", smb["SMB_USER"], std::nullopt},
        {"wrong-password", smb["SMB_USER"], QStringLiteral("wrong")},
        {"empty-password", smb["SMB_USER"], QString()},
        {"unknown-user", QStringLiteral("nobody-here"), QStringLiteral("x")},
    };
    for (const Row& row : rows) {
        TaskContext context;
        EXPECT_THROW(SMB::listShares(host, port, row.user, row.password, context), SMB::LoginNeeded)
            << row.name;
    }
}

TEST(SmbShares, GuestListsWhereGuestsAreWelcome) {
    REQUIRE_CONNECTION_SERVER(smb, "smbguest");
    TaskContext context;
    EXPECT_EQ(SMB::listShares(smb["SMB_HOST"], smb["SMB_PORT"].toInt(), {}, std::nullopt, context),
              names({"media", "family photos", "rate%41"}));
}

TEST(SmbShares, UnreachableServer) {
    TaskContext context;
    const Error e = errorOf(
        [&] { SMB::listShares(QStringLiteral("127.0.0.1"), closedPort(), {}, {}, context); });
    EXPECT_EQ(e.description(), QStringLiteral("The server cannot be reached."));
    // Only a code other than 0 is asked for, as the exact value is not part of what this test
    // fixes.
    EXPECT_NE(e.code(), 0);
}

TEST(SmbShares, CancelStopsTheToolAndNoCommandLineHoldsThePassword) {
    SilentServer silent;
    // The process id makes the password unique to this run, so a match cannot stem from another
    // run of the test.
    const QString password = QStringLiteral("never-on-a-command-line-") + QString::number(getpid());
    const QByteArray address = "//127.0.0.1";
    const QByteArray port = QByteArray::number(silent.port);
    TaskContext context;
    // Written by the watcher and read by the test's thread, hence atomic.
    std::atomic<bool> sawTool = false;
    std::atomic<bool> sawPassword = false;
    std::thread watcher([&] {
        // smbclient waits for the silent server's answer: look at every
        // command line meanwhile, then cancel.
        for (int attempt = 0; attempt < 200 && !sawTool; ++attempt) {
            // At most 200 rounds of 50 ms, so about 10 seconds of waiting plus the scans, before
            // the watcher gives up looking.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
            for (const QString& pid : processes) {
                QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
                // `/proc` also holds folders that are no process, and a process may end between
                // the listing and the open; both are passed over.
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray commandLine = file.readAll();
                // The inner loop does not stop at the tool: the round is finished, so processes
                // listed after it are searched for the password as well.
                if (commandLine.contains(password.toUtf8()))
                    sawPassword = true;
                // Arguments in `cmdline` are separated by NUL bytes, so address and port are
                // looked for one by one and not as a single string. Together they single out the
                // tool talking to this `SilentServer`.
                if (commandLine.contains(address) && commandLine.contains(port))
                    sawTool = true;
            }
        }
        // Reached whether or not the tool was seen; otherwise `listShares` would go on waiting for
        // the silent server.
        context.cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(SMB::listShares(QStringLiteral("127.0.0.1"), silent.port, QStringLiteral("u"),
                                 password, context),
                 Cancelled);
    // The join comes before the flags are read, so they hold the watcher's final result.
    watcher.join();
    EXPECT_TRUE(sawTool);
    EXPECT_FALSE(sawPassword);
    // smbclient itself would wait far longer for an answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// One test for the live mounts: they share one gvfs daemon and one server.
TEST(SmbMount, LiveGvfs) {
    REQUIRE_CONNECTION_SERVER(smb, "smb");
    REQUIRE_CONNECTION_SERVER(gvfs, "gvfs");
    ConnectionServers::useSessionOf(gvfs);
    const QString host = smb["SMB_HOST"];
    const int port = smb["SMB_PORT"].toInt();
    const QString user = smb["SMB_USER"];
    const QString password = smb["SMB_PASSWORD"];

    {
        SCOPED_TRACE("a share with a space mounts and its files are readable");
        TaskContext context;
        // The result is a local path in file name bytes, so it goes through `QFile::decodeName`
        // before `QFile` gets it.
        const QByteArray folder =
            SMB::mount(host, port, QStringLiteral("family photos"), user, password, context);
        EXPECT_TRUE(folder.startsWith(qgetenv("XDG_RUNTIME_DIR") + "/gvfs/")) << folder.data();
        QFile file(QFile::decodeName(folder + "/beach.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << folder.data();
        EXPECT_EQ(file.readAll(), QByteArray("holiday\n"));

        SCOPED_TRACE("mounting it again returns the same folder");
        TaskContext again;
        EXPECT_EQ(SMB::mount(host, port, QStringLiteral("family photos"), user, password, again),
                  folder);
    }
    {
        SCOPED_TRACE("a \"%\" in a share name is a character, not an escape");
        TaskContext context;
        // "%41" is the URL escape for "A": a name put into an address without escaping its "%"
        // would ask for a share called "rateA".
        const QByteArray folder =
            SMB::mount(host, port, QStringLiteral("rate%41"), user, password, context);
        QFile file(QFile::decodeName(folder + "/literal.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << folder.data();
        EXPECT_EQ(file.readAll(), QByteArray("escaped\n"));
    }
    struct Row {
        const char* name;
        const char* share;
        QString user;
        std::optional<QString> password;
        const char* message; // empty: a login is needed
    };
    // A share no other test mounts: one mounted already (the server commands'
    // tests mount "media" on the same gvfs) opens without a login.
    const Row rows[] = {
        {"wrong-password", "hidden$", user, QStringLiteral("wrong"), ""},
        {"guest", "hidden$", {}, std::nullopt, ""},
        {"missing-share", "nosuch", user, password, "The share was not found on the server."},
    };
    for (const Row& row : rows) {
        TaskContext context;
        try {
            SMB::mount(host, port, QString::fromUtf8(row.share), row.user, row.password, context);
            ADD_FAILURE() << row.name << ": mounted";
        } catch (const SMB::LoginNeeded&) {
            // Caught ahead of `Error`, so that a needed login is kept apart from other failures.
            // It is right only for rows with an empty message; "missing-share" would fail here.
            EXPECT_STREQ(row.message, "") << row.name;
        } catch (const Error& e) {
            EXPECT_EQ(e.description(), QString::fromUtf8(row.message)) << row.name;
        }
    }
    TaskContext context;
    EXPECT_EQ(errorOf([&] {
                  SMB::mount(QStringLiteral("127.0.0.1"), closedPort(), QStringLiteral("media"),
                             user, password, context);
              }).description(),
              QStringLiteral("The server cannot be reached."));

    // The guest server is optional: without it this block is left out and the rest of the test
    // still runs.
    if (const auto welcoming = ConnectionServers::state("smbguest")) {
        SCOPED_TRACE("a guest mounts where guests are welcome");
        TaskContext guest;
        const QByteArray folder =
            SMB::mount((*welcoming)["SMB_HOST"], (*welcoming)["SMB_PORT"].toInt(),
                       QStringLiteral("media"), {}, std::nullopt, guest);
        QFile file(QFile::decodeName(folder + "/film.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << folder.data();
        EXPECT_EQ(file.readAll(), QByteArray("film bytes\n"));
    }

    SCOPED_TRACE("a cancel stops a mount that hangs");
    SilentServer silent;
    TaskContext hanging;
    // The half second gives the mount time to start, so that the cancel meets a call that is
    // already waiting.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        hanging.cancel();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(SMB::mount(QStringLiteral("127.0.0.1"), silent.port, QStringLiteral("media"), user,
                            password, hanging),
                 Cancelled);
    // Joined before the scope ends, because the thread holds a reference to `hanging`, and
    // destroying a thread that is still joinable ends the program.
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}
