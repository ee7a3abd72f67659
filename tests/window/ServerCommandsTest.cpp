/*
 * Runs the connect, disconnect, remember-login and clear-passwords commands of a two-panel window
 * against SFTP, FTP and SMB servers. A test picks its keyring, gvfs session or ssh setup first,
 * then opens the window and builds a Connection. It queues the dialog answers in a ModalScript
 * before calling the command, because the dialogs run inside the call. Results are read from the
 * script's `seen` list, the panels' locations, the `known_hosts` file, the keyring and the
 * connection store. Those last three, like the environment variables and the open remote sessions,
 * lie outside the window, so steps that change them affect what follows.
 */
#include "ConnectionServers.h"
#include "ModalScript.h"
#include "RemoteServers.h"
#include "WindowFixture.h"

#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "servers/ConnectionStore.h"
#include "servers/HostKeys.h"
#include "servers/Keychain.h"
#include "servers/SMB.h"
#include "servers/SftpTransport.h"
#include "servers/ui/ConnectionEditor.h"
#include "servers/ui/CredentialsDialog.h"
#include "tasks/TaskContext.h"
#include "window/ui/CommandContext.h"
#include "window/ui/MainWindow.h"
#include "window/ui/ModalWaitWindow.h"
#include "window/ui/ServerCommands.h"
#include "window/ui/WindowPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <csignal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Types into the login question and connects.
ModalScript::Step logIn(const QString& password, bool remember = false) {
    // The captures are copies because the step runs later, when the dialog opens. If another kind
    // of dialog turns up, the assertion leaves the lambda before a field is filled or a button
    // pressed.
    return [password, remember](QDialog* dialog) {
        auto* login = qobject_cast<CredentialsDialog*>(dialog);
        ASSERT_NE(login, nullptr) << ModalScript::describe(dialog).toStdString();
        login->passwordField()->setText(password);
        login->rememberBox()->setChecked(remember);
        ModalScript::pressIn(dialog, QStringLiteral("Connect"));
    };
}

// Builds the text expected in `ModalScript::seen` for a login question: kind, title and message
// joined by '|'. For host "nas" and message "m" that is "credentials|Log in to nas|m".
QString credentials(const QString& host, const QString& message) {
    return QStringLiteral("credentials|Log in to ") + host + QLatin1Char('|') + message;
}

// Expected in the first question, after the attempt without a password was refused.
const QString needsPassword =
    QStringLiteral("This server needs a password (no SSH key was accepted).");
// Expected once a typed or stored password was refused, and also when a listing has to log in
// again after its connection was lost.
const QString notAccepted =
    QStringLiteral("The user name or password was not accepted. Try again.");

// A missing or unreadable file gives an empty array, so the tests can compare with `QByteArray()`
// to say that no host key was recorded.
QByteArray knownHosts() {
    QFile file(QFile::decodeName(qgetenv("HOME") + "/known_hosts"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A port that accepts connections and never says a word.
class SilentServer {
public:
    // The port in `address` stays zero, so `bind` lets the kernel choose a free one and
    // `getsockname` reads it back. No `accept` follows `listen`: the kernel completes the
    // handshake from the backlog by itself, which leaves the client connected and waiting for a
    // first byte.
    SilentServer() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_fd, 8);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentServer() { close(m_fd); }
    // In host byte order, ready to be put into a Connection once the constructor has run.
    int port = 0;

private:
    int m_fd = -1;
};

// Adds to the window fixture what the server commands take as their argument. Both pointers are
// null until `openWindow` has run, so a test calls that before it dereferences `context`.
class ServerCommandsTest : public WindowTest {
protected:
    // The order matters: `open` provides the window, the prompter needs that window, and the
    // context is built from the panels, the window and the prompter.
    void openWindow() {
        open();
        prompter = std::make_unique<WindowPrompter>(window->window());
        context = std::make_unique<CommandContext>(window->left(), window->right(), center,
                                                   window->window(), *prompter);
    }
    // Fills in no name, password or remote path. The tests rely on that: the empty name is later
    // replaced by the host, and a password has to come from a dialog, the keyring or a connection
    // that is already open.
    Connection sftp(const RemoteServer& server) const {
        Connection c;
        c.kind = Connection::Kind::sftp;
        c.host = QStringLiteral("127.0.0.1");
        c.port = server.port;
        c.user = server.user;
        return c;
    }
    // The path alone would not do: a panel on the local "/" has the same path as one on the
    // server's "/". The wait keeps the event loop running so that the navigation can finish.
    bool waitForServerFolder(PanelController* panel, const QByteArray& path) {
        return QTest::qWaitFor(
            [&] { return !panel->currentURL().isLocal() && panel->currentURL().path() == path; },
            20000);
    }
    // Accepts whatever server location the panel is on, so it returns at once for a panel that was
    // on a server before the command. It proves something for a panel that started on a local
    // folder.
    static bool waitForServer(PanelController* panel) {
        return QTest::qWaitFor([panel] { return !panel->currentURL().isLocal(); }, 20000);
    }
    // Declared before `context`, which is built from it, so that it is destroyed after it.
    std::unique_ptr<WindowPrompter> prompter;
    std::unique_ptr<CommandContext> context;
};
} // namespace

// No key is accepted: the first try goes without a question, each refusal
// asks with its message, and the remembered login is saved with the host as
// its name. The unknown host key is asked about first and recorded.
TEST_F(ServerCommandsTest, SftpRefusedThenAcceptedAndRemembered) {
    REQUIRE_REMOTE_SERVER(sshd, RemoteSession::Proto::sftp);
    REQUIRE_CONNECTION_SERVER(keyring, "keyring");
    // Comes before the window and the first Keychain call, so that the saved password goes to the
    // test's keyring.
    ConnectionServers::useSessionOf(keyring);
    isolateSshClient();
    openWindow();
    const Connection c = sftp(sshd);
    {
        ModalScript script;
        // Three dialogs are answered in order: the host key alert, a login with a wrong password,
        // and a login with the right one and the remember box ticked.
        script.press(QStringLiteral("Connect"))
            .then(logIn(QStringLiteral("wrong")))
            .then(logIn(sshd.password, true));
        ServerCommands::connect(*context, window->left(), c);
        EXPECT_TRUE(script.done());
        // Stops here when no dialog was shown, since the next check indexes the first entry.
        ASSERT_GE(script.seen.size(), 1);
        EXPECT_TRUE(script.seen[0].startsWith(
            QStringLiteral("alert|The server's key is not known yet\u2026|")))
            << script.seen.join(u'\n').toStdString();
        // `mid(1)` drops the host key alert, checked above by its beginning, and leaves the two
        // login questions to be compared whole.
        EXPECT_EQ(script.seen.mid(1), (QStringList{credentials(c.host, needsPassword),
                                                   credentials(c.host, notAccepted)}));
    }
    // The space closes the host field of the line, so a longer field that merely begins with the
    // same pattern does not pass.
    EXPECT_TRUE(knownHosts().startsWith(HostKeys::pattern(c.host, c.port) + ' '))
        << knownHosts().data();
    // The dialogs are finished when `connect` returns, but the panel may still be on its way to
    // the server folder, hence the wait.
    EXPECT_TRUE(waitForServer(window->left()));
    const QList<Connection> saved = ConnectionStore::standard().all();
    ASSERT_EQ(saved.size(), 1);
    // The id ties the entry in the list to its password in the keyring, which is looked up by
    // `c.id` below.
    EXPECT_EQ(saved[0].id, c.id);
    EXPECT_EQ(saved[0].name, c.host) << "an empty name becomes the host";
    EXPECT_TRUE(saved[0].savePassword);
    EXPECT_EQ(Keychain::get(c.id), sshd.password);

    {
        SCOPED_TRACE("the saved login connects without a question");
        // Without this the second connect could ride on the session that is still open and would
        // say nothing about the saved password.
        RemoteSession::forgetAll();
        // Gives the right panel a known local folder to start from, so that `waitForServer` has a
        // change to see.
        window->right()->navigate(Location::local(tree.path("right")));
        // A script without steps still records what is shown, so an empty `seen` means that no
        // dialog came up.
        ModalScript quiet;
        ServerCommands::connect(*context, window->right(), saved[0]);
        EXPECT_EQ(quiet.seen, QStringList());
        EXPECT_TRUE(waitForServer(window->right()));
    }
    {
        SCOPED_TRACE("clearing the saved passwords logs out and keeps the list");
        ModalScript clear;
        clear.press(QStringLiteral("Clear"));
        ServerCommands::clearCredentials(*context);
        // Sections 0 and 1 are the kind and the title; the body is left open. `value(0)` gives an
        // empty string when nothing was shown, so the comparison fails instead of reading past the
        // list.
        EXPECT_EQ(clear.seen.value(0).section(u'|', 0, 1),
                  QStringLiteral("alert|Clear all saved passwords?"));
    }
    // `nullopt` means that there is no entry at all, which differs from a stored empty password.
    EXPECT_EQ(Keychain::get(c.id), std::nullopt);
    const QList<Connection> kept = ConnectionStore::standard().all();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_FALSE(kept[0].savePassword);
    // Both panels were on the server, the left one from the first login and the right one from the
    // second. There is no wait here: they must be home by the time `clearCredentials` returns.
    for (PanelController* panel : {window->left(), window->right()})
        EXPECT_EQ(panel->currentURL(), Location::local(qgetenv("HOME")));
    // The lookup goes by URL. `sshd.session()` serves here to build that URL; null says that no
    // session is registered for the server any more.
    EXPECT_EQ(RemoteSession::session(sshd.session()->url("/")), nullptr);
}

// A stored password the server refuses: the question says it was not accepted.
TEST_F(ServerCommandsTest, ARefusedStoredPasswordAsksAgain) {
    REQUIRE_REMOTE_SERVER(sshd, RemoteSession::Proto::sftp);
    REQUIRE_CONNECTION_SERVER(keyring, "keyring");
    ConnectionServers::useSessionOf(keyring);
    isolateSshClient();
    openWindow();
    Connection c = sftp(sshd);
    c.savePassword = true;
    // Stored under the connection's id, where the login looks for it, and before `connect` is
    // called. The connection list itself needs no entry for this.
    ASSERT_TRUE(Keychain::set(QStringLiteral("stale"), c.id));
    ModalScript script;
    // Connect answers the host key alert and Cancel ends the login question that follows.
    script.press(QStringLiteral("Connect")).press(QStringLiteral("Cancel"));
    ServerCommands::connect(*context, window->left(), c);
    // The very first login question already says "not accepted" instead of "needs a password",
    // which shows that the stored password was tried.
    EXPECT_EQ(script.seen.mid(1), QStringList{credentials(c.host, notAccepted)});
    EXPECT_TRUE(window->left()->currentURL().isLocal());
    // Takes the entry out again so that it does not stay in the keyring after the test.
    Keychain::removeAll({c.id});
}

// The shared connection dies under a connected panel whose login needs a
// password it does not have (it came in on a connection that was already
// there): the next listing asks in the login question, with the user fixed,
// goes on with the password typed, and saves it when asked to.
TEST_F(ServerCommandsTest, ALostConnectionAsksForThePasswordOnlyWhenRefused) {
    REQUIRE_REMOTE_SERVER(sshd, RemoteSession::Proto::sftp);
    REQUIRE_CONNECTION_SERVER(keyring, "keyring");
    ConnectionServers::useSessionOf(keyring);
    isolateSshClient();
    openWindow();
    TaskContext ctx;
    sshd.session()->connect(ctx); // the shared connection the window's login rides on
    const Connection c = sftp(sshd);
    {
        ModalScript script;
        // Answers the host key alert; the login that follows needs no step of its own.
        script.press(QStringLiteral("Connect"));
        ServerCommands::connect(*context, window->left(), c);
        EXPECT_EQ(script.seen.mid(1), QStringList()) << "no password was asked for";
    }
    ASSERT_TRUE(waitForServer(window->left()));
    const auto session = RemoteSession::session(window->left()->currentURL());
    ASSERT_NE(session, nullptr);
    // The precondition for the rest of the test: the panel's session works but holds no password
    // it could log in with again.
    EXPECT_TRUE(session->password().isEmpty());

    // Looks through the rows of the left panel's model as they are now. It is called repeatedly
    // from the waits, so it sees a listing as soon as that has arrived.
    const auto panelHolds = [&](const QByteArray& name) {
        for (int row = 0; row < window->left()->model()->count(); ++row)
            if (window->left()->model()->item(row).name == name)
                return true;
        return false;
    };
    {
        SCOPED_TRACE("a listing over the living connection asks nothing");
        // The process id keeps the name apart from files that other runs leave in the same server
        // folder.
        const QByteArray name = "still-here-" + QByteArray::number(::getpid());
        // Opening for writing creates an empty file, and the temporary closes it at the end of the
        // statement. It is made directly on disk, past the panel, so the panel can learn of it by
        // listing again.
        QFile(QFile::decodeName(sshd.localPath(name))).open(QIODevice::WriteOnly);
        ModalScript quiet;
        window->left()->reload();
        EXPECT_TRUE(QTest::qWaitFor([&] { return panelHolds(name); }, 20000));
        EXPECT_EQ(quiet.seen, QStringList());
        ::unlink(sshd.localPath(name).constData());
    }

    // Every master of this process's support folder: ssh names it after its
    // control socket.
    const QByteArray prefix = "ssh: " + SftpTransport::supportDirectory() + '/';
    QList<pid_t> masters;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile line(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        // Process directories have numeric names; the digit test skips the others, such as "self".
        // The open can fail for a process that has ended since the directory was read.
        if (pid.front().isDigit() && line.open(QIODevice::ReadOnly)) {
            const QByteArray text = line.readAll();
            // The prefix limits the match to masters whose control socket is in this process's
            // support folder, so ssh connections of other programs are not killed below.
            if (text.startsWith(prefix) && text.contains("[mux]"))
                masters << pid_t(pid.toInt());
        }
    }
    // With no master found nothing would be killed, and the reload below would simply use the
    // living connection.
    ASSERT_FALSE(masters.isEmpty());
    for (pid_t master : masters) {
        ::kill(master, SIGKILL);
        // Signal 0 sends nothing and just tests whether the process exists. A killed process that
        // has not been reaped still counts as existing, so the wait lasts until it is really gone.
        ASSERT_TRUE(QTest::qWaitFor([master] { return ::kill(master, 0) != 0; }, 10000));
    }

    // A name the panel has not listed yet: seeing it proves that a new listing came through after
    // the loss.
    const QByteArray name = "after-the-loss-" + QByteArray::number(::getpid());
    QFile(QFile::decodeName(sshd.localPath(name))).open(QIODevice::WriteOnly);
    // The dialog is closed by the time the listing is done, so the step copies what it shows into
    // these variables for the checks below.
    QString shownUser;
    bool userFixed = false;
    ModalScript script;
    script.then([&](QDialog* dialog) {
        auto* login = qobject_cast<CredentialsDialog*>(dialog);
        ASSERT_NE(login, nullptr) << ModalScript::describe(dialog).toStdString();
        shownUser = login->userField()->text();
        userFixed = login->userField()->isReadOnly();
        login->passwordField()->setText(sshd.password);
        login->rememberBox()->setChecked(true);
        ModalScript::pressIn(dialog, QStringLiteral("Connect"));
    });
    // The question comes from the listing, not from a connect command. It appears while the wait
    // below runs the event loop, so the script has to be in place already.
    window->left()->reload();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panelHolds(name); }, 20000));
    EXPECT_TRUE(script.done());
    // The whole list is compared: the host key was accepted at the first connect, so no alert
    // about it comes before the login question.
    EXPECT_EQ(script.seen, QStringList{credentials(c.host, notAccepted)});
    EXPECT_EQ(shownUser, sshd.user);
    EXPECT_TRUE(userFixed);
    // This is the session object fetched before the loss: the typed password was put into it, not
    // into a replacement.
    EXPECT_EQ(session->password(), sshd.password);
    EXPECT_EQ(Keychain::get(c.id), sshd.password) << "the password ticked to be remembered";
    ::unlink(sshd.localPath(name).constData());
    Keychain::removeAll({c.id});
}

// Remembering a login: an SMB connection without a share keeps the chosen
// one; a refusing keyring leaves the list alone after its alert.
TEST_F(ServerCommandsTest, RememberLoginKeepsTheShare) {
    REQUIRE_CONNECTION_SERVER(keyring, "keyring");
    ConnectionServers::useSessionOf(keyring);
    openWindow();
    Connection c;
    c.kind = Connection::Kind::smb;
    c.host = QStringLiteral("nas");
    // Called directly, so no server is contacted. The connection has neither a name nor a remote
    // path, and the two are filled from the host and from the share given here.
    ASSERT_TRUE(ServerCommands::rememberLogin(window->window(), c, QStringLiteral("pw"),
                                              QStringLiteral("media")));
    QList<Connection> saved = ConnectionStore::standard().all();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].remotePath, QStringLiteral("media"));
    EXPECT_EQ(saved[0].name, QStringLiteral("nas"));
    EXPECT_EQ(Keychain::get(c.id), QStringLiteral("pw"));
    Keychain::removeAll({c.id});
}

// Cancel in the host key question records nothing and logs in nowhere.
TEST_F(ServerCommandsTest, AnUnknownHostKeyDeclinedIsNotRecorded) {
    REQUIRE_REMOTE_SERVER(sshd, RemoteSession::Proto::sftp);
    // The client gets a key the server accepts, so no login question mixes with the host key
    // question that is counted below.
    isolateSshClient(sshd.key);
    openWindow();
    {
        ModalScript script;
        script.press(QStringLiteral("Cancel"));
        ServerCommands::connect(*context, window->left(), sftp(sshd));
        ASSERT_EQ(script.seen.size(), 1) << script.seen.join(u'\n').toStdString();
        // The question has to show the key's fingerprint, which is what a user compares before
        // accepting.
        EXPECT_TRUE(script.seen[0].contains(QStringLiteral("SHA256:")))
            << script.seen[0].toStdString();
    }
    EXPECT_EQ(knownHosts(), QByteArray());
    EXPECT_TRUE(window->left()->currentURL().isLocal());
    {
        SCOPED_TRACE("accepted, the key is recorded and the key login needs no password");
        ModalScript accept;
        accept.press(QStringLiteral("Connect"));
        Connection c = sftp(sshd);
        // A folder that does not exist, to see where the panel ends up when the login succeeds but
        // the path cannot be opened.
        c.remotePath = QStringLiteral("/no/such/folder");
        ServerCommands::connect(*context, window->left(), c);
        EXPECT_EQ(accept.seen.size(), 1) << accept.seen.join(u'\n').toStdString();
        EXPECT_NE(knownHosts(), QByteArray());
        // The remote folder is not there: the panel opens the server's "/".
        EXPECT_TRUE(waitForServerFolder(window->left(), "/"));
    }
    {
        SCOPED_TRACE("a known key is not asked about again");
        ModalScript again;
        // Uses the other panel, which is still on a local folder, so that `waitForServer` shows
        // the effect of this connect.
        ServerCommands::connect(*context, window->right(), sftp(sshd));
        EXPECT_EQ(again.seen, QStringList());
        EXPECT_TRUE(waitForServer(window->right()));
    }
    SCOPED_TRACE("Disconnect on a server panel goes home");
    // `disconnect` takes no panel and works on the context's active one, so the right panel has to
    // be made active first.
    context->setActive(window->right());
    ServerCommands::disconnect(*context);
    EXPECT_EQ(window->right()->currentURL(), Location::local(qgetenv("HOME")));
}

// A key different from the recorded one stays refused, with the client's words.
TEST_F(ServerCommandsTest, AChangedHostKeyIsRefused) {
    REQUIRE_REMOTE_SERVER(sshd, RemoteSession::Proto::sftp);
    isolateSshClient(sshd.key);
    // A complete known_hosts line (host pattern, key type, key, newline) for the very address and
    // port the test connects to. The client thus finds an entry for the host, but with another
    // key.
    const QByteArray forged =
        HostKeys::pattern(QStringLiteral("127.0.0.1"), sshd.port) +
        " ssh-ed25519 "
        "AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n";
    QFile file(QFile::decodeName(qgetenv("HOME") + "/known_hosts"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(forged);
    // Flushes the line to disk before the ssh client reads the file.
    file.close();
    openWindow();
    ModalScript script;
    ServerCommands::connect(*context, window->left(), sftp(sshd));
    ASSERT_EQ(script.seen.size(), 1);
    EXPECT_TRUE(script.seen[0].startsWith(QStringLiteral("alert|Cannot connect to 127.0.0.1|")))
        << script.seen[0].toStdString();
    // Either of two OpenSSH messages will do, since which part of the client's output the alert
    // quotes is not what this test is about.
    EXPECT_TRUE(script.seen[0].contains(QStringLiteral("HOST IDENTIFICATION HAS CHANGED")) ||
                script.seen[0].contains(QStringLiteral("Host key verification failed")))
        << script.seen[0].toStdString();
    EXPECT_TRUE(window->left()->currentURL().isLocal());
}

// FTP with a user and no stored password asks first, with the plain-FTP warning.
TEST_F(ServerCommandsTest, FtpWithAUserAsksFirst) {
    REQUIRE_REMOTE_SERVER(ftp, RemoteSession::Proto::ftp);
    openWindow();
    Connection c;
    c.kind = Connection::Kind::ftp;
    c.host = QStringLiteral("127.0.0.1");
    c.port = ftp.port;
    c.user = ftp.user;
    // The folder for the opposite panel: connecting the left panel should also bring the right one
    // to this folder.
    c.localPath = QString::fromUtf8(tree.path("right"));
    // Moves the right panel elsewhere first; otherwise it might be on the expected folder already
    // and the last check would prove nothing.
    window->right()->navigate(Location::local(tree.path("left")));
    ModalScript script;
    script.then(logIn(ftp.password));
    ServerCommands::connect(*context, window->left(), c);
    // FTP has no host key, so the login question is the sole entry. Its message is the warning,
    // because no login has been tried yet.
    EXPECT_EQ(script.seen,
              QStringList{credentials(
                  c.host, QStringLiteral("Plain FTP sends the password unencrypted."))});
    EXPECT_TRUE(waitForServer(window->left()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->right()->currentURL().path() == tree.path("right"); }, 20000));
}

// An FTP connection made in the editor with the user and password left empty
// logs in as a guest at once, without a question, and lists the guest folder.
TEST_F(ServerCommandsTest, FtpWithoutAUserFromTheEditorLogsInAsAGuest) {
    REQUIRE_REMOTE_SERVER(ftp, RemoteSession::Proto::ftp);
    // Written straight into the folder the server shows to guests, so finding it in the panel
    // proves which folder was listed.
    QFile greeting(QFile::decodeName(ftp.folder + "/anonymous/guest-welcome.txt"));
    ASSERT_TRUE(greeting.open(QIODevice::WriteOnly));
    greeting.close();
    openWindow();
    Connection fresh;
    // Starts with a user name so that clearing the field has an effect: the edited connection must
    // lose the name instead of keeping the old one.
    fresh.user = QStringLiteral("someone");
    ConnectionEditor editor(fresh, QStringLiteral("New Connection"));
    // The menu index is the kind's position in `allKinds()`, so the menu has to list the kinds in
    // that same order.
    editor.kindMenu()->setCurrentIndex(int(Connection::allKinds().indexOf(Connection::Kind::ftp)));
    editor.hostField()->setText(QStringLiteral("127.0.0.1"));
    editor.portField()->setText(QString::number(ftp.port));
    editor.userField()->clear();
    const std::optional<Connection> c = editor.edited();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->user.isEmpty());

    ModalScript script;
    ServerCommands::connect(*context, window->left(), *c);
    EXPECT_EQ(script.seen, QStringList{});
    ASSERT_TRUE(waitForServer(window->left()));
    // The guest login must not appear as a user name in the panel's URL.
    EXPECT_TRUE(window->left()->currentURL().user().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Read again on each pass of the wait, so rows that arrive after the location has
            // changed are found too.
            const PanelModel* model = window->left()->model();
            for (int row = 0; row < model->count(); ++row)
                if (model->item(row).name == "guest-welcome.txt")
                    return true;
            return false;
        },
        20000));
}

// A host that takes the connection and never answers: Escape in the wait
// gives the window back at once, silently.
TEST_F(ServerCommandsTest, EscapeEndsTheWaitOnASilentHost) {
    isolateSshClient();
    SilentServer silent;
    openWindow();
    Connection c;
    c.host = QStringLiteral("127.0.0.1");
    c.port = silent.port;
    ModalScript script;
    QElapsedTimer sinceEscape;
    QElapsedTimer sinceWait;
    bool escaped = false;
    // `connect` does not return while it waits, so Escape has to come from a timer that fires in
    // the event loop running inside that call.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast gives null when no modal window is up or when it is of another kind; the tick
        // then does nothing and the next one looks again.
        auto* wait = qobject_cast<ModalWaitWindow*>(QApplication::activeModalWidget());
        if (!wait || !wait->isVisible() || escaped)
            return;
        // Well into the wait: the client is stuck on the silent host by then.
        if (!sinceWait.isValid())
            sinceWait.start();
        // Counted from the first tick that saw the wait window. At one tick every 20 ms, about 75
        // pass before Escape is sent.
        if (sinceWait.elapsed() < 1500)
            return;
        // Set before the key is sent, so that later ticks do not send a second Escape.
        escaped = true;
        sinceEscape.start();
        QTest::keyClick(wait, Qt::Key_Escape);
    });
    poll.start(20);
    ServerCommands::connect(*context, window->left(), c);
    // Also protects the next check: `sinceEscape` is started together with this flag, and an
    // elapsed time means nothing on a timer that was not started.
    ASSERT_TRUE(escaped);
    // The client's own timeout is 10 s; a cancel ends the wait well before.
    EXPECT_LT(sinceEscape.elapsed(), 8000);
    EXPECT_EQ(script.seen, QStringList()) << "a cancelled wait shows nothing";
    EXPECT_EQ(knownHosts(), QByteArray());
}

// SMB: the login is asked for, the user picks a share, and the remembered
// connection keeps it; a remote path with a folder opens that folder, and
// Disconnect unmounts the share and sends its panels home.
TEST_F(ServerCommandsTest, SmbShareChoiceFolderAndDisconnect) {
    REQUIRE_CONNECTION_SERVER(smb, "smb");
    REQUIRE_CONNECTION_SERVER(gvfs, "gvfs");
    // Selects the session whose gvfs does the mounting, before the window and the first connect.
    ConnectionServers::useSessionOf(gvfs);
    openWindow();
    Connection c;
    c.kind = Connection::Kind::smb;
    c.host = smb["SMB_HOST"];
    c.port = smb["SMB_PORT"].toInt();
    // Unlike `logIn`, this fills in the user name as well, because the connection is made without
    // one.
    const auto typeLogin = [&](QDialog* dialog) {
        auto* login = qobject_cast<CredentialsDialog*>(dialog);
        ASSERT_NE(login, nullptr) << ModalScript::describe(dialog).toStdString();
        login->userField()->setText(smb["SMB_USER"]);
        login->passwordField()->setText(smb["SMB_PASSWORD"]);
        ModalScript::pressIn(dialog, QStringLiteral("Connect"));
    };
    {
        ModalScript script;
        script.then(typeLogin).then([](QDialog* dialog) {
            auto* shares = dialog->findChild<QComboBox*>(QStringLiteral("shares"));
            ASSERT_NE(shares, nullptr);
            EXPECT_EQ(shares->count(), 3) << "media, family photos, percent";
            // Chosen by its text, so the order in which the server lists its shares does not
            // matter.
            shares->setCurrentIndex(shares->findText(QStringLiteral("media")));
            ModalScript::pressIn(dialog, QStringLiteral("Connect"));
        });
        ServerCommands::connect(*context, window->left(), c);
        ASSERT_EQ(script.seen.size(), 2) << script.seen.join(u'\n').toStdString();
        EXPECT_EQ(
            script.seen[0],
            credentials(c.host, QStringLiteral("This server needs a user name and password.")));
        EXPECT_EQ(script.seen[1].section(u'|', 0, 1),
                  QStringLiteral("shareChooser|Choose a share on ") + c.host);
    }
    // A mounted share is a folder below this directory and so has a local path. `waitForServer`,
    // which waits for a location that is not local, would not do here.
    const QByteArray gvfsRoot = qgetenv("XDG_RUNTIME_DIR") + "/gvfs/";
    // A network folder lists in the background.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->left()->currentURL().path().startsWith(gvfsRoot); }, 20000));
    // The root of the mounted share; the steps below compare with it and build paths from it.
    const QByteArray share = window->left()->currentURL().path();
    EXPECT_TRUE(share.startsWith(qgetenv("XDG_RUNTIME_DIR") + "/gvfs/")) << share.data();
    EXPECT_TRUE(QFile::exists(QFile::decodeName(share + "/film.txt")));
    // The login step left the remember box alone, so choosing a share must not save the
    // connection.
    EXPECT_TRUE(ConnectionStore::standard().all().isEmpty()) << "nothing was remembered";
    {
        SCOPED_TRACE("a remote path with a folder opens it");
        // Made through the mount, so the folder exists on the server before the connect asks for
        // it.
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(share + "/films")));
        Connection films = c;
        films.user = smb["SMB_USER"];
        // The first part names the share and the rest the folder in it: "media/films" is folder
        // "films" in share "media".
        films.remotePath = QStringLiteral("media/films");
        // The share is mounted already: no login is needed again.
        ModalScript script;
        ServerCommands::connect(*context, window->right(), films);
        EXPECT_EQ(script.seen, QStringList());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->right()->currentURL().path() == share + "/films"; }, 20000));
    }
    {
        SCOPED_TRACE("a missing folder opens the share itself");
        Connection missing = c;
        missing.remotePath = QStringLiteral("media/none");
        ModalScript script;
        ServerCommands::connect(*context, window->right(), missing);
        // The right panel was on "films", so arriving at the share's root is a real change of
        // folder.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return window->right()->currentURL().path() == share; }, 20000));
    }
    SCOPED_TRACE("Disconnect unmounts the share; both panels inside it go home");
    context->setActive(window->left());
    // True while the active panel is inside the mounted share. The same call at the end must give
    // false, once the panel is home.
    EXPECT_TRUE(ServerCommands::onEjectableVolume(*context));
    ModalScript none;
    ServerCommands::disconnect(*context);
    EXPECT_EQ(none.seen, QStringList());
    // The panels are checked without a wait, so they have left the share when `disconnect`
    // returns; the mount itself may take a little longer to vanish and is waited for.
    EXPECT_EQ(window->left()->currentURL().path(), qgetenv("HOME"));
    EXPECT_EQ(window->right()->currentURL().path(), qgetenv("HOME"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(QFile::decodeName(share)); }, 20000));
    EXPECT_FALSE(ServerCommands::onEjectableVolume(*context));
}

// gio cannot unmount a share when it cannot reach the gvfs that mounted it
// (the program was started outside the desktop session, on another session
// bus): the panels inside go home all the same, the alert gives gio's
// reason, and the share stays mounted with its files.
TEST_F(ServerCommandsTest, AShareGioCannotUnmountStaysMountedAndTheAlertSaysWhy) {
    REQUIRE_CONNECTION_SERVER(smb, "smbguest");
    REQUIRE_CONNECTION_SERVER(gvfs, "gvfs");
    ConnectionServers::useSessionOf(gvfs);
    // A share of its own: the guest "media" share is the SMB tests', mounted
    // on the same gvfs while this test runs.
    TaskContext mounting;
    // Mounted directly, without a connect command or a login, so the test starts from a share that
    // is simply there.
    const QByteArray share =
        SMB::mount(smb["SMB_HOST"], smb["SMB_PORT"].toInt(), QStringLiteral("family photos"), {},
                   std::nullopt, mounting);
    // The last part of the mount path, which the alert uses as the share's name: from "/x/gvfs/y"
    // it is "y".
    const QByteArray name = share.mid(share.lastIndexOf('/') + 1);
    const QString photo = QFile::decodeName(share + "/beach.txt");
    // Waits for a known file, as its presence shows that the mount can be read and is not just an
    // empty directory.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(photo); }, 20000)) << share.data();
    openWindow();
    window->left()->navigate(Location::local(share));
    window->right()->navigate(Location::local(share));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return window->left()->currentURL().path() == share &&
                   window->right()->currentURL().path() == share;
        },
        20000));
    context->setActive(window->left());

    const QByteArray gvfsBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Points to a socket that does not exist. Processes started from here inherit the variable, so
    // gio finds no session bus, while the share stays mounted by the gvfs on the real one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tree.path("no-bus-here"));
    {
        ModalScript script;
        script.press(QStringLiteral("OK"));
        ServerCommands::disconnect(*context);
        ASSERT_EQ(script.seen.size(), 1) << script.seen.join(u'\n').toStdString();
        EXPECT_EQ(script.seen[0].section(u'|', 0, 1),
                  QStringLiteral("alert|Cannot disconnect \u201C") + QString::fromUtf8(name) +
                      QStringLiteral("\u201D"));
        // Section 2 and what follows is the alert's body, where gio's own words must appear.
        EXPECT_TRUE(script.seen[0].section(u'|', 2).contains(QStringLiteral("not found")))
            << script.seen[0].toStdString();
    }
    // Put back before the share is used again: the second disconnect below has to reach the gvfs
    // that holds the mount.
    qputenv("DBUS_SESSION_BUS_ADDRESS", gvfsBus);
    EXPECT_EQ(window->left()->currentURL().path(), qgetenv("HOME"));
    EXPECT_EQ(window->right()->currentURL().path(), qgetenv("HOME"));
    // Reading the contents, not just testing that the file exists, shows that the mount still
    // serves data.
    QFile kept(photo);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the share stays mounted";
    EXPECT_EQ(kept.readAll(), QByteArray("holiday\n"));
    // Closed before the second disconnect, since an open file could keep the share busy.
    kept.close();

    SCOPED_TRACE("the window still works: back into the share, and out through its gvfs");
    window->left()->navigate(Location::local(share));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return rows(window->left()).contains(QStringLiteral("beach.txt")); }, 20000));
    ModalScript none;
    // The left panel is still the active one, so this is the same command as before, now with the
    // right bus, and it unmounts without an alert.
    ServerCommands::disconnect(*context);
    EXPECT_EQ(none.seen, QStringList());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(QFile::decodeName(share)); }, 20000));
}
