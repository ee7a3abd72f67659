/*
 * Runs a panel against a folder on a real SFTP server whose files the test can also reach as local
 * paths. It creates entries through the local side, reads them through the panel's remote side,
 * and waits after each move because listings arrive later. Listing, a typed path, going back,
 * filtering and reloading follow in one sequence, each step starting from the folder and rows the
 * step before left.
 */
#include "Printers.h"

#include "PanelFixture.h"

#include "panels/PanelModel.h"
#include "servers/RemoteServers.h"
#include "tasks/TaskContext.h"

#include <QLineEdit>
#include <QTest>

#include <sys/stat.h>

// A panel on a real SFTP server's folder, listed through the open session.
TEST_F(PanelTest, ListsAServerFolderThroughItsOpenSession) {
    REQUIRE_REMOTE_SERVER(server, RemoteSession::Proto::sftp);
    isolateSshClient();
    const auto remote = server.session();
    TaskContext context;
    remote->connect(context);

    // mkdir fails on a name that exists, so the process id keeps runs side by side out of each
    // other's folder.
    const QByteArray base = "panel-" + QByteArray::number(::getpid());
    ASSERT_EQ(::mkdir(server.localPath(base).constData(), 0755), 0);
    ASSERT_EQ(::mkdir(server.localPath(base + "/sub").constData(), 0755), 0);
    for (const char* name : {"file10", "file2", ".dot", "-dash"})
        ASSERT_TRUE(QFile(QFile::decodeName(server.localPath(base + '/' + name)))
                        .open(QIODevice::WriteOnly));

    tree.create({"local"});
    open(tree.path());
    const Location folder = remote->url(server.serverPath(base));
    panel->navigate(folder);
    ASSERT_TRUE(waitFor([&] { return panel->currentURL() == folder; }, 30000))
        << alerts.join(QLatin1Char('\n')).toStdString();
    // Digits compare by value, so file2 precedes file10; .dot is left out as hidden.
    EXPECT_EQ(rowNames(), strs({"..", "sub", "-dash", "file2", "file10"}));
    EXPECT_EQ(panel->model()->item(rowOf("sub")).url,
              remote->url(server.serverPath(base + "/sub")));

    // A typed absolute path stays on the server of the panel.
    view->pathField()->setText(QFile::decodeName(server.serverPath(base + "/sub")));
    QTest::keyClick(view->pathField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return panel->currentURL().path().endsWith("/sub"); }, 30000))
        << alerts.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(panel->currentURL().isLocal());
    EXPECT_EQ(rowNames(), strs({".."}));
    panel->goBack();
    ASSERT_TRUE(waitFor([&] { return panel->currentURL() == folder; }, 30000));
    EXPECT_EQ(cursorName(), QByteArray("sub"));

    // The quick filter on the server's rows, kept when they are read again.
    panel->setFilter(QStringLiteral("FILE"));
    EXPECT_EQ(rowNames(), strs({"..", "file2", "file10"}));
    ASSERT_TRUE(
        QFile(QFile::decodeName(server.localPath(base + "/file3"))).open(QIODevice::WriteOnly));
    panel->reload();
    ASSERT_TRUE(waitFor([&] { return rowOf("file3") >= 0; }, 30000));
    EXPECT_EQ(rowNames(), strs({"..", "file2", "file3", "file10"}));
    // The five are sub, -dash, file2, file3 and file10; neither ".." nor the hidden .dot counts.
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("3 of 5 shown")))
        << panel->statusText().toStdString();
    RemoteSession::forgetAll();
}
