/*
 * Drives the connection windows the way a user would, then checks the list, the keyring and the
 * returned choice. Some of the calls block in an event loop of their own, so a test queues its
 * clicks first, with onNextModal or a timer, and then makes the blocking call. Tests of the
 * keyring and of live announcements switch to the matching session before they create a window.
 * The connection list comes from the standard store, where setAll replaces whatever was there.
 */
#include "ConnectionServers.h"

#include "platform/ui/ElidedLabel.h"
#include "servers/ConnectionStore.h"
#include "servers/Keychain.h"
#include "servers/LoginName.h"
#include "servers/ui/ConnectionEditor.h"
#include "servers/ui/ConnectionManager.h"
#include "servers/ui/CredentialsDialog.h"
#include "servers/ui/NetworkBrowserWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {
// Runs `step` on the next modal dialog that comes up (from inside the modal
// loop of the call that opens it).
void onNextModal(std::function<void(QWidget*)> step) {
    // Call this before the blocking call. The timer polls every 20 ms until a visible dialog
    // exists, then serves once; if none comes up it stays, and would act on a later dialog.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the step runs, because a step may enter an event loop in which another
        // tick would run it again. deleteLater keeps the timer, and the step stored with its
        // connection, alive until this call is over.
        poll->stop();
        poll->deleteLater();
        step(modal);
    });
    poll->start(20);
}

Connection sample(const char* name, int port = 22) {
    Connection c;
    c.name = QString::fromUtf8(name);
    c.host = QStringLiteral("host.example");
    c.port = port;
    c.user = QStringLiteral("ann");
    return c;
}

// Titles come in the order of the list below. A missing button is left out like a disabled one, so
// a result of 8 shows that all of them exist and are enabled.
QStringList enabledButtons(const ConnectionManager& manager) {
    QStringList titles;
    for (const char* title : {"Connect", "New Connection\u2026", "Edit\u2026", "Duplicate",
                              "Delete", "Forget Password", "Network\u2026", "Close"}) {
        QPushButton* button = manager.button(QString::fromUtf8(title));
        if (button && button->isEnabled())
            titles << button->text();
    }
    return titles;
}
} // namespace

TEST(ConnectionEditor, ThePortFollowsTheProtocolUnlessTyped) {
    struct Row {
        int port;
        Connection::Kind to;
        const char* expected;
    };
    // A port that is some protocol's standard number gives way to that of the new protocol: 22
    // becomes 445 for SMB and 21 for FTP, 445 becomes 22 for SFTP. 2222 is no such number, so it
    // counts as typed and stays.
    const Row rows[] = {
        {2222, Connection::Kind::smb, "2222"},
        {22, Connection::Kind::smb, "445"},
        {22, Connection::Kind::ftp, "21"},
        {445, Connection::Kind::sftp, "22"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        ConnectionEditor editor(sample("x", row.port), QStringLiteral("Edit Connection"));
        // The menu lists the protocols in the order of allKinds, so a position there is also the
        // menu's index.
        editor.kindMenu()->setCurrentIndex(int(Connection::allKinds().indexOf(row.to)));
        EXPECT_EQ(editor.portField()->text(), QString::fromUtf8(row.expected));
        const bool smb = row.to == Connection::Kind::smb;
        EXPECT_EQ(editor.remoteLabel()->text(),
                  smb ? QStringLiteral("Share:") : QStringLiteral("Remote folder:"));
        EXPECT_EQ(editor.remoteField()->placeholderText(),
                  smb ? QStringLiteral("Share name (empty: choose when connecting)")
                      : QStringLiteral("Optional: start folder"));
    }
}

TEST(ConnectionEditor, OkReadsTheFormAndRefusesAnEmptyHost) {
    Connection fresh;
    ConnectionEditor editor(fresh, QStringLiteral("New Connection"));
    // The qualified call is the plain show, which returns at once instead of waiting for the
    // dialog to end.
    editor.QDialog::show();
    EXPECT_EQ(editor.focusWidget(), editor.hostField()) << "no host yet: the host first";
    // Tabs and spaces alone count as empty, since the host is trimmed before the check.
    editor.hostField()->setText(QStringLiteral(" \t "));
    editor.accept();
    EXPECT_TRUE(editor.isVisible()) << "an empty host leaves the form open";
    EXPECT_FALSE(editor.result().has_value());

    editor.hostField()->setText(QStringLiteral("\t nas.local "));
    editor.nameField()->setText(QStringLiteral("  "));
    editor.portField()->setText(QStringLiteral("abc"));
    editor.userField()->setText(QStringLiteral(" bob\t"));
    editor.remoteField()->setText(QStringLiteral(" /srv "));
    editor.kindMenu()->setCurrentIndex(int(Connection::allKinds().indexOf(Connection::Kind::ftp)));
    // Typed again because changing the protocol can rewrite the port; the letters must be there
    // when the form is read, to show that FTP's 21 takes their place.
    editor.portField()->setText(QStringLiteral("abc"));
    editor.saveBox()->setChecked(false);
    editor.accept();
    ASSERT_TRUE(editor.result().has_value());
    const Connection& c = *editor.result();
    // The id is the key of the password in the keyring, so an edit has to keep it.
    EXPECT_EQ(c.id, fresh.id);
    EXPECT_EQ(c.host, QStringLiteral("nas.local"));
    EXPECT_EQ(c.name, QStringLiteral("nas.local")) << "an empty name is the host";
    EXPECT_EQ(c.port, 21) << "letters give the protocol's port";
    EXPECT_EQ(c.user, QStringLiteral("bob"));
    EXPECT_EQ(c.remotePath, QStringLiteral("/srv"));
    EXPECT_EQ(c.kind, Connection::Kind::ftp);

    // The port must be digits throughout: QString::toInt would read " 2121" as 2121 and "+21" as
    // 21, but here each of the four falls back to 22. edited() reads the form without closing it.
    for (const char* port : {" 2121", "2121 ", "-21", "+21"}) {
        ConnectionEditor other(sample("p"), QStringLiteral("Edit Connection"));
        other.portField()->setText(QString::fromUtf8(port));
        ASSERT_TRUE(other.edited().has_value());
        EXPECT_EQ(other.edited()->port, 22) << port;
    }
}

TEST(ConnectionEditor, FocusStartsOnTheUserForAKnownHostAndTabWalksTheFields) {
    ConnectionEditor editor(sample("x"), QStringLiteral("Edit Connection"));
    editor.QDialog::show();
    // QApplication::focusWidget answers for the active window, so the window has to be active
    // before the Tab keys are sent.
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    EXPECT_EQ(editor.focusWidget(), editor.userField());
    editor.nameField()->setFocus();
    QList<QWidget*> order;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget();
    }
    EXPECT_EQ(order,
              (QList<QWidget*>{editor.hostField(), editor.portField(), editor.userField(),
                               editor.passwordField(), editor.remoteField(), editor.localField()}));
}

// The keyring rules of OK, Duplicate, Delete and Forget Password, and the
// manager's buttons and key symbol.
TEST(ConnectionManager, ChangesAreSavedAtOnceWithTheirPasswords) {
    REQUIRE_CONNECTION_SERVER(keyring, "keyring");
    ConnectionServers::useSessionOf(keyring);
    ConnectionStore store = ConnectionStore::standard();
    {
        ConnectionManager manager(store);
        // With no row to act on, what remains enabled are the three buttons that need none. The
        // block ends this manager before the list is filled.
        EXPECT_EQ(enabledButtons(manager),
                  (QStringList{QStringLiteral("New Connection\u2026"),
                               QStringLiteral("Network\u2026"), QStringLiteral("Close")}));
        EXPECT_EQ(manager.table()->rowCount(), 0);
    }
    Connection saved = sample("nas");
    saved.savePassword = true;
    // The password comes first, the id second; both are strings, so a swap would compile.
    ASSERT_TRUE(Keychain::set(QStringLiteral("secret"), saved.id));
    store.setAll({saved, sample("other")});

    ConnectionManager manager(store);
    EXPECT_EQ(manager.table()->item(0, 0)->text(), QStringLiteral("nas  \U0001F511"));
    EXPECT_EQ(manager.table()->item(1, 0)->text(), QStringLiteral("other"));
    EXPECT_EQ(manager.table()->item(0, 1)->text(), saved.address());
    // Nothing was clicked yet: the first row is selected from the start, and its saved password
    // enables Forget Password.
    EXPECT_EQ(enabledButtons(manager).size(), 8) << "row 0 with a saved password";

    SCOPED_TRACE("Duplicate copies the password, right below");
    manager.duplicateSelected();
    ASSERT_EQ(store.all().size(), 3);
    // Taken by value, so it keeps its id while the list changes below. The duplicate has an id and
    // a keyring entry of its own, so the two passwords can be removed separately.
    const Connection copy = store.all()[1];
    EXPECT_EQ(copy.name, QStringLiteral("nas copy"));
    EXPECT_NE(copy.id, saved.id);
    EXPECT_EQ(Keychain::get(copy.id), QStringLiteral("secret"));
    EXPECT_EQ(manager.table()->currentRow(), 1);

    SCOPED_TRACE("Forget Password removes it and turns the flag off");
    manager.forgetSelected();
    EXPECT_EQ(Keychain::get(copy.id), std::nullopt);
    EXPECT_FALSE(store.all()[1].savePassword);
    EXPECT_FALSE(manager.button(QStringLiteral("Forget Password"))->isEnabled());

    SCOPED_TRACE("Delete asks; Cancel keeps, Delete removes the item and its password");
    manager.table()->selectRow(0);
    // Armed first, since deleteSelected does not return until the question is answered.
    onNextModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Delete \u201Cnas\u201D?"));
        EXPECT_EQ(box->informativeText(),
                  QStringLiteral("The saved password is removed from the keyring as well."));
        box->reject();
    });
    manager.deleteSelected();
    EXPECT_EQ(store.all().size(), 3);
    onNextModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Delete"))
                b->click();
    });
    manager.deleteSelected();
    ASSERT_EQ(store.all().size(), 2);
    // Of nas, nas copy and other, row 0 is gone, so the copy moves up and becomes the row the
    // edits below work on.
    EXPECT_EQ(store.all()[0].name, QStringLiteral("nas copy"));
    EXPECT_EQ(Keychain::get(saved.id), std::nullopt);

    SCOPED_TRACE("Edit: a typed password is stored, an empty field keeps it, off removes it");
    onNextModal([](QWidget* w) {
        auto* editor = qobject_cast<ConnectionEditor*>(w);
        ASSERT_NE(editor, nullptr);
        // The duplicate lost its password above, so the field says it will be asked for.
        EXPECT_EQ(editor->passwordField()->placeholderText(),
                  QStringLiteral("Asked when connecting if empty"));
        editor->saveBox()->setChecked(true);
        // The spaces are part of the password and have to come back unchanged, unlike those around
        // a host or user name.
        editor->passwordField()->setText(QStringLiteral(" typed "));
        editor->accept();
    });
    manager.editSelected();
    const QString id = store.all()[0].id;
    EXPECT_EQ(Keychain::get(id), QStringLiteral(" typed ")) << "stored untrimmed";
    // Save is still ticked and the field is left empty: the dialog shows that a password is
    // stored, and OK must not overwrite it with nothing.
    onNextModal([](QWidget* w) {
        auto* editor = qobject_cast<ConnectionEditor*>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->passwordField()->placeholderText(),
                  QStringLiteral("Stored \u2014 type to replace"));
        editor->accept();
    });
    manager.editSelected();
    EXPECT_EQ(Keychain::get(id), QStringLiteral(" typed "));
    onNextModal([](QWidget* w) {
        auto* editor = qobject_cast<ConnectionEditor*>(w);
        ASSERT_NE(editor, nullptr);
        editor->saveBox()->setChecked(false);
        editor->accept();
    });
    manager.editSelected();
    EXPECT_EQ(Keychain::get(id), std::nullopt);
    EXPECT_FALSE(store.all()[0].savePassword);

    SCOPED_TRACE("Cancel in the editor changes nothing");
    const QList<Connection> before = store.all();
    onNextModal([](QWidget* w) {
        auto* editor = qobject_cast<ConnectionEditor*>(w);
        ASSERT_NE(editor, nullptr);
        editor->hostField()->setText(QStringLiteral("changed"));
        editor->reject();
    });
    manager.editSelected();
    EXPECT_EQ(store.all(), before);
    Keychain::removeAll({});
}

TEST(ConnectionManager, NewConnectionIsAppendedWithTheLoginNameAndConnectEndsTheRun) {
    ConnectionStore store = ConnectionStore::standard();
    store.setAll({sample("one")});
    ConnectionManager manager(store);
    onNextModal([](QWidget* w) {
        auto* editor = qobject_cast<ConnectionEditor*>(w);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->userField()->text(), currentLoginName());
        editor->hostField()->setText(QStringLiteral("new.example"));
        editor->accept();
    });
    manager.newConnection();
    ASSERT_EQ(store.all().size(), 2);
    EXPECT_EQ(store.all()[1].host, QStringLiteral("new.example"));
    // The new row is selected, which is why Connect below returns it.
    EXPECT_EQ(manager.table()->currentRow(), 1);

    // The click is queued for the first turn of the loop inside show(); made directly, it would
    // come before show() and there would be nothing to end.
    QTimer::singleShot(0, &manager, [&] { manager.button(QStringLiteral("Connect"))->click(); });
    const ConnectionManager::Outcome outcome = manager.show();
    const auto* chosen = std::get_if<ConnectionManager::Connect>(&outcome);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->connection.host, QStringLiteral("new.example"));

    // The same manager is shown again after it was closed, once to be cancelled, which gives
    // Close, and once for the network button.
    QTimer::singleShot(0, &manager, [&] { manager.reject(); });
    EXPECT_TRUE(std::holds_alternative<ConnectionManager::Close>(manager.show()));
    QTimer::singleShot(0, &manager,
                       [&] { manager.button(QStringLiteral("Network\u2026"))->click(); });
    EXPECT_TRUE(std::holds_alternative<ConnectionManager::Network>(manager.show()));
}

TEST(NetworkBrowserWindow, ConnectWaitsForTheAddress) {
    NetworkBrowserWindow browser;
    EXPECT_EQ(browser.status()->text(), NetworkBrowserWindow::searching);
    NetworkDiscovery& discovery = browser.discovery();
    // The test takes the part of the discovery service: it reports the server by hand, and this
    // handler redraws the table when something changes.
    discovery.onChange = [&] { browser.refresh(); };
    discovery.serviceFound(QStringLiteral("Office NAS"), QStringLiteral("_smb._tcp."), false);
    // The service is listed as soon as it is found, but a name alone cannot be connected to, so
    // Connect waits for host and port.
    ASSERT_EQ(browser.table()->rowCount(), 1);
    EXPECT_EQ(browser.table()->item(0, 1)->text(), QStringLiteral("SMB"));
    EXPECT_EQ(browser.table()->item(0, 2)->text(), QStringLiteral("resolving\u2026"));
    EXPECT_FALSE(browser.connectButton()->isEnabled());
    EXPECT_EQ(browser.status()->text(),
              QStringLiteral("1 server(s) found. Only servers that announce themselves "
                             "(DNS-SD / avahi) appear here."));

    // The reported host name ends in the dot of the DNS root; the table and the chosen connection
    // show nas.local without it. The port is the announced 1445, not SMB's usual 445.
    discovery.serviceResolved(QStringLiteral("Office NAS"), QStringLiteral("_smb._tcp."),
                              QStringLiteral("nas.local."), 1445);
    EXPECT_EQ(browser.table()->item(0, 2)->text(), QStringLiteral("nas.local:1445"));
    EXPECT_TRUE(browser.connectButton()->isEnabled());

    QTimer::singleShot(0, &browser, [&] { browser.connectButton()->click(); });
    const std::optional<Connection> chosen = browser.show();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->name, QStringLiteral("Office NAS"));
    EXPECT_EQ(chosen->kind, Connection::Kind::smb);
    EXPECT_EQ(chosen->host, QStringLiteral("nas.local"));
    EXPECT_EQ(chosen->port, 1445);
    EXPECT_EQ(chosen->user, currentLoginName());
    EXPECT_FALSE(chosen->savePassword);
    // Holds when the standard store has nothing in it as the test begins; the chosen server is
    // returned, not added.
    EXPECT_TRUE(ConnectionStore::standard().all().isEmpty()) << "not saved to the list";
}

TEST(CredentialsDialog, FocusTrimmingAndTheShareChoice) {
    {
        // With a user name given, the password is what is missing and gets the focus; without one,
        // as in the next block, the user field does.
        CredentialsDialog dialog(QStringLiteral("nas"), QStringLiteral("why"),
                                 QStringLiteral("ann"), true);
        EXPECT_EQ(dialog.focusWidget(), dialog.passwordField());
        EXPECT_TRUE(dialog.rememberBox()->isChecked());
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("message"))->text(),
                  QStringLiteral("Log in to nas"));
        dialog.userField()->setText(QStringLiteral(" \tann "));
        dialog.passwordField()->setText(QStringLiteral(" pw "));
        EXPECT_EQ(dialog.login().user, QStringLiteral("ann"));
        EXPECT_EQ(dialog.login().password, QStringLiteral(" pw "));
    }
    {
        CredentialsDialog dialog(QStringLiteral("nas"), QString(), QString(), false);
        EXPECT_EQ(dialog.focusWidget(), dialog.userField());
    }
    // chooseShare blocks until its dialog ends. Position 1 of media and photos is photos; a
    // cancelled choice, further down, gives no value.
    onNextModal([](QWidget* w) {
        auto* chooser = qobject_cast<ShareChooser*>(w);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->shares()->count(), 2);
        chooser->shares()->setCurrentIndex(1);
        chooser->accept();
    });
    EXPECT_EQ(CredentialsDialog::chooseShare(QStringLiteral("nas"),
                                             {QStringLiteral("media"), QStringLiteral("photos")}),
              QStringLiteral("photos"));
    onNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(CredentialsDialog::chooseShare(QStringLiteral("nas"), {QStringLiteral("media")}),
              std::nullopt);
}

TEST(NetworkBrowserWindow, LiveAvahiServersAppearResolveAndGo) {
    REQUIRE_CONNECTION_SERVER(avahi, "avahi");
    ConnectionServers::useSessionOf(avahi);
    // Holds the announcing processes; the references and the pointer below lead into it, so it has
    // to outlive their use.
    const ConnectionServers::Announcements announced;
    const QString& files = announced.files;
    const QString& shell = announced.shell;
    QProcess* const shellService = announced.shellService.get();

    NetworkBrowserWindow browser;
    const auto rowOf = [&](const QString& name) {
        for (int row = 0; row < browser.table()->rowCount(); ++row)
            if (browser.table()->item(row, 0) && browser.table()->item(row, 0)->text() == name)
                return row;
        return -1;
    };
    const auto address = [&](int row) { return browser.table()->item(row, 2)->text(); };
    // Steps taken from inside the window's own loop, as the list changes.
    enum class Step { bothResolved, shellGone, done } step = Step::bothResolved;
    QTimer poll;
    // A tick handles one state and returns while its condition is not met, so the window's loop
    // keeps running between checks.
    QObject::connect(&poll, &QTimer::timeout, &browser, [&] {
        if (step == Step::bothResolved) {
            // Both rows must exist before address() is called, as it reads the item of its row;
            // the order of the tests in the condition ensures that. An address that ends in an
            // ellipsis is still being resolved.
            const int f = rowOf(files), s = rowOf(shell);
            if (f < 0 || s < 0 || address(f).endsWith(QStringLiteral("\u2026")) ||
                address(s).endsWith(QStringLiteral("\u2026")))
                return;
            EXPECT_EQ(browser.table()->item(f, 1)->text(), QStringLiteral("SMB"));
            EXPECT_EQ(address(f), QStringLiteral("quorvane-test.local:1445"));
            EXPECT_EQ(browser.table()->item(s, 1)->text(), QStringLiteral("SFTP"));
            EXPECT_EQ(address(s), QStringLiteral("quorvane-test.local:2222"));
            EXPECT_TRUE(browser.status()->text().contains(QStringLiteral("server(s) found")));
            browser.table()->selectRow(s);
            EXPECT_TRUE(browser.connectButton()->isEnabled());
            shellService->terminate();
            step = Step::shellGone;
        } else if (step == Step::shellGone) {
            if (rowOf(shell) >= 0)
                return;
            ASSERT_GE(rowOf(files), 0);
            browser.table()->selectRow(rowOf(files));
            step = Step::done;
            browser.connectButton()->click();
        }
    });
    poll.start(50);
    // An upper limit: if the daemon never answers, show() returns after 30 seconds and the check
    // of step fails instead of the test hanging.
    QTimer::singleShot(30000, &browser, [&] { browser.reject(); });
    const std::optional<Connection> chosen = browser.show();
    ASSERT_EQ(step, Step::done) << "the window's list did not follow the daemon";
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->name, files);
    EXPECT_EQ(chosen->kind, Connection::Kind::smb);
    EXPECT_EQ(chosen->host, QStringLiteral("quorvane-test.local"));
    EXPECT_EQ(chosen->port, 1445);
}

// On a network where nobody announces a file server the list stays empty and,
// after a while, the status gives the advice; a server that turns up later
// still appears, and the count replaces the advice.
TEST(NetworkBrowserWindow, AQuietNetworkGivesTheHintAndALateServerStillAppears) {
    REQUIRE_CONNECTION_SERVER(avahi, "avahiquiet");
    ConnectionServers::useSessionOf(avahi);
    NetworkBrowserWindow browser;
    EXPECT_EQ(browser.status()->text(), NetworkBrowserWindow::searching);
    const QString late = QStringLiteral("Late %1").arg(QCoreApplication::applicationPid());
    // Declared outside the lambda so that the process goes on announcing after the tick that
    // started it.
    std::unique_ptr<QProcess> lateService;
    enum class Step { hint, lateServer, done } step = Step::hint;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &browser, [&] {
        if (step == Step::hint) {
            EXPECT_EQ(browser.table()->rowCount(), 0) << "nothing is announced there";
            if (browser.status()->text() != NetworkBrowserWindow::nothingFound)
                return;
            lateService = ConnectionServers::publish(late, "_sftp-ssh._tcp", 2222);
            step = Step::lateServer;
        } else if (step == Step::lateServer) {
            // The row count is tested first, as item(0, 2) needs a row to exist; then the address
            // must have lost its ellipsis.
            if (browser.table()->rowCount() != 1 ||
                browser.table()->item(0, 2)->text().endsWith(QStringLiteral("\u2026")))
                return;
            EXPECT_EQ(browser.table()->item(0, 0)->text(), late);
            EXPECT_EQ(browser.table()->item(0, 2)->text(),
                      QStringLiteral("quorvane-test.local:2222"));
            EXPECT_EQ(browser.status()->text(),
                      QStringLiteral("1 server(s) found. Only servers that announce themselves "
                                     "(DNS-SD / avahi) appear here."));
            step = Step::done;
            browser.reject();
        }
    });
    poll.start(50);
    // Generous: the advice is due after six seconds, the late server a
    // moment after it is announced.
    QTimer::singleShot(40000, &browser, [&] { browser.reject(); });
    // The end of the last step and the time limit both close the window without a choice, so step
    // is what tells success from a timeout.
    EXPECT_EQ(browser.show(), std::nullopt);
    EXPECT_EQ(step, Step::done) << "stopped waiting for "
                                << (step == Step::hint ? "the advice" : "the late server");
}

// Every title is readable whatever the desktop's font: the manager's buttons
// share one width, at least what the longest title needs, and the browser's
// status, when the window is narrow, ends in an ellipsis with the whole text
// as its tool tip rather than stopping mid-word.
TEST(ConnectionWindows, TitlesAndTheStatusFitInALargeFont) {
    QFont large = QApplication::font();
    large.setPointSize(large.pointSize() * 2);
    // The font is set before the windows exist, so that the button widths, read below without
    // showing the manager, are worked out from it.
    QApplication::setFont(large);
    ConnectionManager manager(ConnectionStore::standard());
    NetworkBrowserWindow browser;
    const int width = manager.button(QStringLiteral("Connect"))->width();
    EXPECT_GE(width, 130);
    for (const char* title : {"Connect", "New Connection\u2026", "Edit\u2026", "Duplicate",
                              "Delete", "Forget Password", "Network\u2026", "Close"}) {
        SCOPED_TRACE(title);
        QPushButton* button = manager.button(QString::fromUtf8(title));
        ASSERT_NE(button, nullptr);
        // Equal widths alone would not show that the longest title fits, so each button is also
        // held against its sizeHint, the room its title needs in the current font.
        EXPECT_EQ(button->width(), width);
        EXPECT_GE(button->width(), button->sizeHint().width());
    }

    browser.status()->setText(NetworkBrowserWindow::nothingFound);
    // The window's own show() blocks and returns a choice; the plain one returns at once. The
    // label must have its real width before shownText is read.
    browser.QDialog::show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    auto* status = qobject_cast<ElidedLabel*>(browser.status());
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), NetworkBrowserWindow::nothingFound);
    const QString shown = status->shownText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
    EXPECT_TRUE(NetworkBrowserWindow::nothingFound.startsWith(shown.chopped(1)));
    EXPECT_EQ(status->toolTip(), NetworkBrowserWindow::nothingFound);
    browser.resize(4000, browser.height());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return status->shownText() == status->text() && status->toolTip().isEmpty(); }, 5000))
        << "no tool tip when all of it shows";
    browser.hide();
    // The font belongs to the whole application, so later tests would get the large one.
    QApplication::setFont(QFont());
}

// Tab leaves a window's table for the next control, as in every other list
// of the desktop, instead of walking the table's cells.
TEST(ConnectionWindows, TabLeavesTheTable) {
    ConnectionStore store = ConnectionStore::standard();
    store.setAll({sample("nas"), sample("other")});
    ConnectionManager manager(store);
    NetworkBrowserWindow browser;
    for (QWidget* window : {static_cast<QWidget*>(&manager), static_cast<QWidget*>(&browser)}) {
        QTableWidget* table = window->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        // show() is not virtual: through a QWidget pointer it is the plain one, not the manager's
        // or the browser's blocking show().
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), table) << window->metaObject()->className();
        window->hide();
    }
}
