/*
 * Connects to the test server through names that exist in an ssh client configuration alone: first
 * by way of a second sshd as jump host with a key file, then directly with a key held by
 * ssh-agent. The jump host must be up before the configuration is written, because its port goes
 * into it, and the configuration must be bound over the account's .ssh folder before a session
 * connects. SSH_AUTH_SOCK is cleared for the first session and set for the second.
 */
#include "RemoteServers.h"

#include "base/UniqueFd.h"
#include "kit/BindMount.h"
#include "servers/RemoteSession.h"
#include "tasks/TaskContext.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray folderOf(const QByteArray& path) {
    return path.left(path.lastIndexOf('/'));
}

bool writeFile(const QByteArray& path, const QByteArray& text) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port nobody listens on now (the kernel's pick for port 0).
int freePort() {
    // The probe is bound but never listens. It is released on return, which leaves the port free
    // for sshd to bind; 0 means that no port was found.
    const UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(probe.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// A finished TCP handshake is the whole test: nothing is sent and nobody logs in. A failed socket
// call gives an invalid descriptor, so connect fails and the answer is false.
bool accepts(int port) {
    const UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = loopback(port);
    return ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
           0;
}

// The keys file the test server reads, from its configuration.
QByteArray authorizedKeysOf(const RemoteServer& server) {
    QFile config(QFile::decodeName(folderOf(server.key) + "/sshd_config"));
    if (!config.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : config.readAll().split('\n')) {
        // The array size counts the terminating zero: 18 letters and 1 make 19, which is also the
        // length of the keyword with its space, so mid(19) starts at the path.
        if (line.startsWith("AuthorizedKeysFile "))
            return line.mid(int(sizeof "AuthorizedKeysFile")).trimmed();
    }
    return {};
}

// A second sshd on this machine that only lets the test server's user
// through to other hosts: the jump host of the configuration below.
class JumpHost {
public:
    // A failed key or start returns early with no process running; nothing is thrown, so the
    // caller has to check running() before it uses port.
    JumpHost(const RemoteServer& target, const QByteArray& folder) {
        const QByteArray hostKey = folder + "/jump_host_key";
        if (QProcess::execute(QStringLiteral("ssh-keygen"),
                              {QStringLiteral("-q"), QStringLiteral("-t"),
                               QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
                               QStringLiteral("-f"), QFile::decodeName(hostKey)}) != 0)
            return;
        port = freePort();
        const QByteArray config = folder + "/jump_sshd_config";
        // The jump host reads the test server's own authorized keys, so one key opens both.
        // Passwords and keyboard prompts are off; StrictModes no accepts files whose owner or mode
        // sshd would otherwise refuse; forwarding is what ProxyJump uses to reach the next host.
        writeFile(config, "ListenAddress 127.0.0.1\nPort " + QByteArray::number(port) +
                              "\nHostKey " + hostKey + "\nPidFile " + folder +
                              "/jump.pid\nAuthorizedKeysFile " + authorizedKeysOf(target) +
                              "\nAllowUsers " + target.user.toUtf8() +
                              "\nPermitRootLogin no\nUsePAM no\nPasswordAuthentication no\n"
                              "KbdInteractiveAuthentication no\nStrictModes no\n"
                              "AllowTcpForwarding yes\n");
        m_log = folder + "/jump.log";
        // sshd wants to be called by its absolute path. -D keeps it in the foreground; without it
        // the started process would fork and exit, and state() and terminate() would no longer
        // concern the daemon. -E writes the log to the file that log() reads.
        m_sshd.start(QStringLiteral("/usr/sbin/sshd"),
                     {QStringLiteral("-D"), QStringLiteral("-E"), QFile::decodeName(m_log),
                      QStringLiteral("-f"), QFile::decodeName(config)});
        if (!m_sshd.waitForStarted())
            return;
        // waitForFinished(100) serves as a pause of 100 ms that ends early if sshd exits, so the
        // wait for an open port is about 10 seconds at most.
        for (int i = 0; i < 100 && !accepts(port); ++i)
            m_sshd.waitForFinished(100);
    }
    ~JumpHost() {
        m_sshd.terminate();
        m_sshd.waitForFinished();
    }
    // Both conditions count: a process may be up without listening, and another program could hold
    // the port. The probe does not log in, so it adds no "Accepted publickey" to the log checked
    // at the end of the test.
    bool running() const { return m_sshd.state() == QProcess::Running && accepts(port); }
    QByteArray log() const {
        QFile file(QFile::decodeName(m_log));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    int port = 0;

private:
    QByteArray m_log;
    QProcess m_sshd;
};

} // namespace

// A connection whose host is a Host alias of the user's own ~/.ssh/config
// reaches the server the way ssh itself would: the alias's HostName, Port and
// User, its IdentityFile for the key, and through its ProxyJump host. The
// configuration is the user's real one (read from the account's home folder,
// not $HOME), so the test binds a private folder over it.
TEST(SshConfiguration, AHostAliasWithItsJumpHostAndKey) {
    REQUIRE_REMOTE_SERVER(server, RemoteSession::Proto::sftp);
    const QByteArray home = QDir::homePath().toUtf8() + "/ssh-config";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(home)));
    JumpHost jump(server, home);
    ASSERT_TRUE(jump.running()) << jump.log().constData();

    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    // The account's home folder as ssh sees it: a private one, with only
    // this configuration in it.
    const QByteArray accountHome = home + "/account";
    const QByteArray userSsh = accountHome + "/.ssh";
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(userSsh)));
    const QByteArray user = server.user.toUtf8();
    // ssh keeps the first value it finds for a keyword, so the Host * block stands last and fills
    // in what the aliases leave open. qv-alias names its key and, with IdentitiesOnly, offers no
    // others from an agent. qv-agent has neither a key nor a jump host, so it goes straight to the
    // server and depends on the agent. accept-new stores unknown host keys without a question.
    ASSERT_TRUE(writeFile(userSsh + "/config", "Host qv-alias\n"
                                               "    HostName 127.0.0.1\n"
                                               "    Port " +
                                                   QByteArray::number(server.port) +
                                                   "\n"
                                                   "    User " +
                                                   user +
                                                   "\n"
                                                   "    IdentityFile " +
                                                   server.key +
                                                   "\n"
                                                   "    IdentitiesOnly yes\n"
                                                   "    PasswordAuthentication no\n"
                                                   "    ProxyJump qv-jump\n"
                                                   "Host qv-agent\n"
                                                   "    HostName 127.0.0.1\n"
                                                   "    Port " +
                                                   QByteArray::number(server.port) +
                                                   "\n"
                                                   "    User " +
                                                   user +
                                                   "\n"
                                                   "    PasswordAuthentication no\n"
                                                   "Host qv-jump\n"
                                                   "    HostName 127.0.0.1\n"
                                                   "    Port " +
                                                   QByteArray::number(jump.port) +
                                                   "\n"
                                                   "    User " +
                                                   user +
                                                   "\n"
                                                   "    IdentityFile " +
                                                   server.key +
                                                   "\n"
                                                   "    IdentitiesOnly yes\n"
                                                   "Host *\n"
                                                   "    UserKnownHostsFile " +
                                                   userSsh +
                                                   "/known_hosts\n"
                                                   "    GlobalKnownHostsFile /dev/null\n"
                                                   "    StrictHostKeyChecking accept-new\n"));
    ::chmod((userSsh + "/config").constData(), 0600);
    // Only the account's .ssh folder is covered: binding over the whole home
    // would also hide this build when it lives there (a clone under /root).
    const QByteArray accountSsh = QByteArray(account->pw_dir) + "/.ssh";
    // A bind mount needs an existing folder to cover. EEXIST is fine; another error ends the test
    // before anything is mounted.
    if (::mkdir(accountSsh.constData(), 0700) != 0) {
        ASSERT_EQ(errno, EEXIST) << accountSsh.constData();
    }
    BindMount privateHome(userSsh, accountSsh);
    ASSERT_TRUE(privateHome.ok()) << privateHome.why();
    // Without an agent, the key named by IdentityFile is the one that can log the first session
    // in.
    unsetenv("SSH_AUTH_SOCK");
    unsetenv("WEXLO_SSH_OPTIONS");

    // No user, no password, the default port: everything from the alias.
    const auto remote = RemoteSession::create(RemoteSession::Proto::sftp,
                                              QStringLiteral("qv-alias"), 22, QString(), QString());
    TaskContext ctx;
    QByteArray start;
    ASSERT_NO_THROW(start = remote->connect(ctx)) << jump.log().constData();
    EXPECT_EQ(start, server.folder);
    const QByteArray name = "via-alias-" + QByteArray::number(::getpid());
    ASSERT_TRUE(writeFile(server.localPath(name), "through the jump host"));
    bool listed = false;
    for (const RemoteEntry& entry : remote->list(server.serverPath({}), ctx))
        listed = listed || entry.name == name;
    EXPECT_TRUE(listed);
    ::unlink(server.localPath(name).constData());
    RemoteSession::forgetAll();

    // The jump host really was used: the key logged in there too.
    EXPECT_TRUE(jump.log().contains("Accepted publickey"));

    // An alias without a key of its own: the agent offers it.
    const QByteArray agentSocket = home + "/agent.sock";
    QProcess agent;
    // -D keeps the agent under this QProcess, and -a fixes the socket's path, so it need not be
    // read from the agent's output.
    agent.start(QStringLiteral("ssh-agent"),
                {QStringLiteral("-D"), QStringLiteral("-a"), QFile::decodeName(agentSocket)});
    ASSERT_TRUE(agent.waitForStarted());
    for (int i = 0; i < 100 && !QFile::exists(QFile::decodeName(agentSocket)); ++i)
        agent.waitForFinished(100);
    // Set before ssh-add starts, since a child process takes its copy of the environment at that
    // moment.
    setenv("SSH_AUTH_SOCK", agentSocket.constData(), 1);
    QProcess add;
    add.start(QStringLiteral("ssh-add"), {QFile::decodeName(server.key)});
    ASSERT_TRUE(add.waitForFinished());
    ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().constData();
    const auto viaAgent = RemoteSession::create(
        RemoteSession::Proto::sftp, QStringLiteral("qv-agent"), 22, QString(), QString());
    // EXPECT lets the test run on after a failure, so the agent is still stopped below.
    EXPECT_NO_THROW(start = viaAgent->connect(ctx));
    EXPECT_EQ(start, server.folder);
    RemoteSession::forgetAll();
    // Later tests in this process would otherwise look for an agent that is gone.
    unsetenv("SSH_AUTH_SOCK");
    agent.terminate();
    agent.waitForFinished();
}
