/*
 * Takes the user from a chosen or found server to a folder in a panel, and back out again. The
 * connection list and the network browser both end in connect(), which loops until the server
 * accepts a login, the user gives up or another error occurs. SMB shares are mounted and shown as
 * local folders, while SFTP and FTP keep a session that the panel browses. Passwords live in the
 * keyring under the connection's id, and the connection list only records that one was saved.
 * Dialogs and waits let events run, so panels are held weakly across them.
 */
#include "window/ui/ServerCommands.h"

#include "base/Error.h"
#include "base/HomeFolder.h"
#include "base/Location.h"
#include "panels/PanelController.h"
#include "servers/ConnectionStore.h"
#include "servers/HostKeys.h"
#include "servers/Keychain.h"
#include "servers/LoginName.h"
#include "servers/RemoteSession.h"
#include "servers/SMB.h"
#include "servers/ui/ConnectionManager.h"
#include "servers/ui/CredentialsDialog.h"
#include "servers/ui/NetworkBrowserWindow.h"
#include "tasks/TaskContext.h"
#include "window/EjectableVolume.h"
#include "window/VolumeEject.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/CommandAlerts.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRegistry.h"
#include "window/ui/ModalWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>

namespace ServerCommands {
namespace {

Location home() {
    return Location::local(HomeFolder::path());
}

// Only the user's own home is expanded. Cutting off just the tilde keeps the slash, so "~/docs"
// with the home "/home/me" gives "/home/me/docs"; "~other/docs" stays as typed.
QByteArray expandTilde(const QString& path) {
    if (path == QLatin1String("~"))
        return HomeFolder::path();
    if (path.startsWith(QLatin1String("~/")))
        return HomeFolder::path() + QFile::encodeName(path.mid(1));
    return QFile::encodeName(path);
}

// Empty parts are dropped, so "/media//films/" gives media and films.
QStringList components(const QString& path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString connectingTitle(const QString& host) {
    return QStringLiteral("Connecting to ") + host + QStringLiteral("\u2026");
}

void cannotConnect(QWidget* parent, const QString& host, const QString& description) {
    CommandAlerts::notify(parent, QStringLiteral("Cannot connect to ") + host, description);
}

// Before the first login to an SSH server: the key it offers is shown and
// recorded only when the user accepts it; the client then refuses any other
// key for that server. False when the user declined.
bool trustHostKey(QWidget* parent, const QString& host, int port) {
    const std::optional<HostKeys::Offered> offered = ModalWait::run(
        connectingTitle(host), [&](TaskContext& ctx) -> std::optional<HostKeys::Offered> {
            // The host is resolved first, and the lookup and the scan then use the resolved host
            // and port. The user still sees the name that was typed.
            const HostKeys::Target target = HostKeys::resolve(host, port, ctx);
            // No key is fetched, and so no question follows, when the target is not reached
            // directly or its key is already known.
            if (!target.direct || HostKeys::isKnown(target.host, target.port, ctx))
                return std::nullopt;
            return HostKeys::scan(target.host, target.port, ctx);
        });
    // An empty result means there is nothing to ask, which counts as consent.
    if (!offered)
        return true;
    // The usual SSH port is left out: port 22 shows just the host, port 2222 shows "host:2222".
    const QString where = port == 22 ? host : host + QLatin1Char(':') + QString::number(port);
    const std::optional<int> answer = CommandAlerts::ask(
        parent, QStringLiteral("The server's key is not known yet\u2026"),
        QStringLiteral("This is the first connection to %1. It offers this %2 key:\n\n%3\n\n"
                       "Connect only if that is the key of the server you mean to reach; it is "
                       "then remembered, and a different key is refused later.")
            .arg(where, offered->type, offered->fingerprint),
        Alert::Style::warning, {QStringLiteral("Connect"), QStringLiteral("Cancel")});
    // An empty answer is unequal to 0 as well, so a closed question declines and nothing is
    // recorded.
    if (answer != 0)
        return false;
    HostKeys::record(*offered);
    return true;
}

// The server folder a connection opens: its remote path, taken inside the
// start folder when it is not absolute.
// The question a session asks when the server refuses its password later,
// after its shared connection was lost: the login's user stays, since the
// session belongs to it; a new password ticked to be remembered is saved
// once the server has taken it.
RemoteSession::PasswordSource askAgain(QWidget* parent, const Connection& connection) {
    // Shared by the two functions below: the first notes whether the box was ticked, and the
    // second reads it once the password has been accepted. A plain captured bool would be a
    // separate copy in each.
    const auto remember = std::make_shared<bool>(false);
    QPointer<QWidget> window(parent);
    // An empty user means the local login name, which is then shown in the dialog.
    const QString user = connection.user.isEmpty() ? currentLoginName() : connection.user;
    return {[window, connection, user, remember]() -> std::optional<QString> {
                CredentialsDialog dialog(
                    connection.host,
                    QStringLiteral("The user name or password was not accepted. Try again."), user,
                    connection.savePassword, window);
                dialog.userField()->setReadOnly(true);
                // Closing the dialog yields no password, which tells the session that the user
                // gave up.
                if (dialog.exec() != QDialog::Accepted)
                    return std::nullopt;
                *remember = dialog.login().remember;
                return dialog.login().password;
            },
            [window, connection, remember](const QString& password) {
                // The share is left empty because these sessions are SFTP or FTP; only SMB
                // connections use it.
                if (*remember)
                    rememberLogin(window, connection, password, QString());
            }};
}

// With the start folder "/home/me", an empty path gives "/home/me", "docs" gives "/home/me/docs"
// and "/srv" stays "/srv". A start folder of "/" gets no second slash.
QByteArray startPath(const QString& remotePath, const QByteArray& startFolder) {
    if (remotePath.isEmpty())
        return startFolder;
    const QByteArray path = remotePath.toUtf8();
    if (path.startsWith('/'))
        return path;
    return (startFolder.endsWith('/') ? startFolder : startFolder + '/') + path;
}
} // namespace

// The handlers keep a reference to the context, so it has to outlive the registry's commands. The
// active panel is looked up at each call and not here.
void install(CommandRegistry& commands, CommandContext& context) {
    commands.add(QStringLiteral("connectToServer"),
                 [&context] { showConnections(context, context.active()); });
    commands.add(QStringLiteral("showNetwork"),
                 [&context] { browseNetwork(context, context.active()); });
    commands.add(QStringLiteral("disconnect"), [&context] { disconnect(context); });
    commands.add(QStringLiteral("clearCredentials"), [&context] { clearCredentials(context); });
}

void showConnections(CommandContext& context, PanelController* panel) {
    QPointer<PanelController> target(panel);
    // The manager lives only inside this lambda, so its window is gone before a login dialog or
    // the network browser opens.
    const ConnectionManager::Outcome outcome = [&] {
        ConnectionManager manager(ConnectionStore::standard(), context.window());
        return manager.show();
    }();
    if (const auto* chosen = std::get_if<ConnectionManager::Connect>(&outcome)) {
        if (target)
            connect(context, target, chosen->connection);
    } else if (std::holds_alternative<ConnectionManager::Network>(outcome)) {
        if (target)
            browseNetwork(context, target);
        // browseNetwork() sets the focus itself, so the line at the end is not needed on this
        // path.
        return;
    }
    if (target)
        target->focusTable();
}

// A server that was found is connected to right away. It reaches the connection list only if its
// password is saved.
void browseNetwork(CommandContext& context, PanelController* panel) {
    QPointer<PanelController> target(panel);
    std::optional<Connection> found = [&] {
        NetworkBrowserWindow browser(context.window());
        return browser.show();
    }();
    // The browser ran its own event loop, and the panel may have gone in that time.
    if (!target)
        return;
    if (!found) {
        target->focusTable();
        return;
    }
    // Guests and anonymous logins first; an SSH login keeps the local name.
    if (found->kind != Connection::Kind::sftp)
        found->user.clear();
    connect(context, target, *found);
}

// The first round uses what is already known: a saved password, an SSH key or a guest login. Each
// refusal sets a message and starts another round, which asks first. The connection is a copy, so
// a user name typed here does not change the caller's.
void connect(CommandContext& context, PanelController* panel, Connection connection) {
    QWidget* parent = context.window();
    QPointer<PanelController> target(panel);
    std::optional<QString> password;
    if (connection.savePassword)
        password = Keychain::get(connection.id);
    // For SMB the first part of the remote path is the share and the rest lies inside it:
    // "media/films/new" means the share media and the folder films/new. An empty path gives an
    // empty share.
    const QStringList remoteParts = components(connection.remotePath);
    QString share = remoteParts.value(0);
    bool remember = false;
    QString message;
    bool ask = false;
    // With a user but no saved password the login is asked for before the first try, so the
    // warning is seen before anything is sent. Without a user, FTP is first tried as it is.
    if (!password && connection.kind == Connection::Kind::ftp && !connection.user.isEmpty()) {
        ask = true;
        message = QStringLiteral("Plain FTP sends the password unencrypted.");
    }
    // Kept outside the loop so that a wrong password does not bring the host key question back.
    bool hostKeyChecked = false;

    for (;;) {
        if (ask) {
            const QString offered =
                connection.user.isEmpty() ? currentLoginName() : connection.user;
            const std::optional<CredentialsDialog::Login> login = CredentialsDialog::run(
                connection.host, message, offered, connection.savePassword, parent);
            if (!login)
                return;
            connection.user = login->user;
            password = login->password;
            remember = login->remember;
        }
        // Remembers whether this round asked, for the choice of message after a refusal.
        const bool asked = ask;
        try {
            Location location;
            std::shared_ptr<RemoteSession> session;
            if (connection.kind == Connection::Kind::smb) {
                // Without a named share the server is asked for its list. That call can itself be
                // refused, and then ends in the same login question as a failed mount.
                if (share.isEmpty()) {
                    const QStringList shares =
                        ModalWait::run(QStringLiteral("Reading shares on ") + connection.host +
                                           QStringLiteral("\u2026"),
                                       [&](TaskContext& ctx) {
                                           return SMB::listShares(connection.host, connection.port,
                                                                  connection.user, password, ctx);
                                       });
                    if (shares.isEmpty()) {
                        CommandAlerts::notify(
                            parent, QStringLiteral("No shares on ") + connection.host,
                            QStringLiteral("The server offers no shared folders to this login."));
                        return;
                    }
                    const std::optional<QString> chosen =
                        CredentialsDialog::chooseShare(connection.host, shares, parent);
                    if (!chosen)
                        return;
                    // Kept for later rounds: if the mount is refused, the share is not asked for
                    // again.
                    share = *chosen;
                }
                const QByteArray mounted =
                    ModalWait::run(connectingTitle(connection.host), [&](TaskContext& ctx) {
                        return SMB::mount(connection.host, connection.port, share, connection.user,
                                          password, ctx);
                    });
                QByteArray folder = mounted;
                // Starts at 1 because part 0 is the share, which is already mounted.
                for (qsizetype i = 1; i < remoteParts.size(); ++i)
                    folder += '/' + QFile::encodeName(remoteParts[i]);
                // The share's folder when the named one is not there.
                location = Location::local(QFileInfo(QFile::decodeName(folder)).isDir() ? folder
                                                                                        : mounted);
            } else {
                const RemoteSession::Proto proto = connection.kind == Connection::Kind::sftp
                                                       ? RemoteSession::Proto::sftp
                                                       : RemoteSession::Proto::ftp;
                // Comes before the session is created, so no password is sent to a server whose
                // key the user has declined.
                if (proto == RemoteSession::Proto::sftp && !hostKeyChecked) {
                    if (!trustHostKey(parent, connection.host, connection.port))
                        return;
                    hostKeyChecked = true;
                }
                // Each round makes a new session, since the user or the password may have changed.
                session = RemoteSession::create(proto, connection.host, connection.port,
                                                connection.user, password.value_or(QString()));
                const QByteArray start =
                    ModalWait::run(connectingTitle(connection.host),
                                   [&](TaskContext& ctx) { return session->connect(ctx); });
                // A relative remote path can be completed only now, because the start folder comes
                // from the connected server.
                location = session->url(startPath(connection.remotePath, start));
                // Set only after the first login has worked. Until then this loop asks for
                // passwords, and the session must not ask as well.
                session->setPasswordSource(askAgain(parent, connection));
            }

            // Saved only after the server has taken the login, so a mistyped password is not
            // stored. A password read from the keyring leaves remember false and is not written
            // again.
            if (password && remember)
                rememberLogin(parent, connection, *password, share);
            // The login is saved even when the panel is gone; there is just nothing left to show.
            if (!target)
                return;
            const bool smb = connection.kind == Connection::Kind::smb;
            // Where the panel goes if the remote path cannot be opened. A mounted share needs
            // none, because its folder was checked above.
            const Location fallback = session ? session->url("/") : Location();
            target->navigate(location, std::nullopt, !smb, true, [target, smb, fallback](bool ok) {
                // The answer can come after the panel has been closed, so the pointer is tested
                // once more.
                if (!ok && !smb && target)
                    target->navigate(fallback);
            });
            // A connection can also name a local folder, which opens in the opposite panel.
            if (!connection.localPath.isEmpty())
                if (PanelController* other = context.other(target))
                    other->navigate(Location::local(expandTilde(connection.localPath)));
            target->focusTable();
            return;
        } catch (const Cancelled&) {
            return;
        } catch (const SMB::LoginNeeded&) {
            // handled below
        } catch (const Error& e) {
            // Only a refused login goes on to another round. An unknown host or a timeout would
            // fail the same way with any password, so it is reported and the loop ends.
            if (!RemoteSession::isLoginFailure(e)) {
                cannotConnect(parent, connection.host, e.description());
                return;
            }
        }
        // The server refused the login: ask, and try again.
        if (asked || password)
            message = QStringLiteral("The user name or password was not accepted. Try again.");
        else if (connection.kind == Connection::Kind::sftp)
            message = QStringLiteral("This server needs a password (no SSH key was accepted).");
        else
            message = QStringLiteral("This server needs a user name and password.");
        // From now on each round begins with the login dialog, and cancelling that dialog leaves
        // the loop.
        ask = true;
    }
}

// Returns false only when the keyring refuses the password; the connection list is then left as it
// was.
bool rememberLogin(QWidget* parent, Connection connection, const QString& password,
                   const QString& share) {
    connection.savePassword = true;
    if (connection.name.isEmpty())
        connection.name = connection.host;
    // Fills in the share that was picked from the list, so the next connect goes straight to it. A
    // path that is already there stays.
    if (connection.kind == Connection::Kind::smb && connection.remotePath.isEmpty())
        connection.remotePath = share;
    // The keyring comes first, so the list does not claim a saved password that the keyring does
    // not hold.
    if (!Keychain::set(password, connection.id)) {
        CommandAlerts::notify(parent, QStringLiteral("The password was not saved"),
                              QStringLiteral("The keyring refused to store it."));
        return false;
    }
    ConnectionStore store = ConnectionStore::standard();
    QList<Connection> all = store.all();
    // Matched by id, so an entry is replaced in its place even if its name or host has changed. A
    // server not yet listed, such as one found by browsing, is added at the end.
    auto same = std::find_if(all.begin(), all.end(),
                             [&](const Connection& c) { return c.id == connection.id; });
    if (same != all.end())
        *same = connection;
    else
        all.append(connection);
    store.setAll(all);
    return true;
}

bool onEjectableVolume(const CommandContext& context) {
    const Location& here = context.active()->currentURL();
    return here.isLocal() && EjectableVolume::of(here.path()).has_value();
}

// Has two meanings: a panel on a server just goes home, while one on an ejectable volume ejects
// that volume. Any other local folder does nothing.
void disconnect(CommandContext& context) {
    PanelController* active = context.active();
    if (!active->currentURL().isLocal()) {
        // The session stays open for a quick return.
        active->navigate(home());
        return;
    }
    const std::optional<EjectableVolume> volume = EjectableVolume::of(active->currentURL().path());
    if (!volume)
        return;
    // Both panels are sent home before the eject, so that neither goes on showing a folder of the
    // volume.
    for (PanelController* panel : {context.left(), context.right()}) {
        const Location& at = panel->currentURL();
        // The slash is part of the comparison, so "/media/usb" covers "/media/usb/photos" but not
        // "/media/usb2".
        if (at.isLocal() && (at.path() == volume->path || at.path().startsWith(volume->path + '/')))
            panel->navigate(home());
    }
    // The last component serves as the name: "/media/me/Backup" gives "Backup".
    const QString name = QFile::decodeName(volume->path.mid(volume->path.lastIndexOf('/') + 1));
    try {
        ModalWait::run(QStringLiteral("Disconnecting \u201C") + name +
                           QStringLiteral("\u201D\u2026"),
                       [&](TaskContext& ctx) { VolumeEject::eject(*volume, ctx); });
    } catch (const Cancelled&) {
    } catch (const Error& e) {
        CommandAlerts::notify(context.window(),
                              QStringLiteral("Cannot disconnect \u201C") + name +
                                  QStringLiteral("\u201D"),
                              e.description());
    }
}

// Only button 0 clears; Cancel or no answer changes nothing.
void clearCredentials(CommandContext& context) {
    const std::optional<int> answer = CommandAlerts::ask(
        context.window(), QStringLiteral("Clear all saved passwords?"),
        QStringLiteral("Removes every server password Quorvane stored in the keyring and logs out "
                       "of the servers open now. The connection list itself is kept. Mounted "
                       "shares stay mounted until you disconnect them."),
        Alert::Style::critical, {QStringLiteral("Clear"), QStringLiteral("Cancel")},
        {{.destructive = true}});
    if (answer != 0)
        return;
    ConnectionStore store = ConnectionStore::standard();
    QList<Connection> all = store.all();
    QStringList ids;
    for (Connection& c : all) {
        // The ids of all connections are collected, whether or not they are marked as saved, so a
        // password whose mark was lost is removed too.
        ids << c.id;
        c.savePassword = false;
    }
    Keychain::removeAll(ids);
    store.setAll(all);
    // Panels leave their server folders before the sessions are dropped, so neither is left on a
    // folder without a session.
    for (PanelController* panel : {context.left(), context.right()})
        if (!panel->currentURL().isLocal())
            panel->navigate(home());
    RemoteSession::forgetAll();
}
} // namespace ServerCommands
