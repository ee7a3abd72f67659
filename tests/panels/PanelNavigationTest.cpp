#include "PanelFixture.h"
#include "Printers.h"

#include "base/Error.h"
#include "kit/TempTree.h"
#include "panels/PanelModel.h"
#include "panels/ServerFolders.h"
#include "platform/FolderWatcher.h"
#include "settings/Preferences.h"
#include "tasks/TaskContext.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

#include <unistd.h>

namespace {
constexpr int generous = 10000;
}

TEST_F(PanelTest, ShowsFoldersFirstInNaturalOrderWithTheParentRowOnTop) {
    tree.create({"b/", "A/", "c.txt", "file10", "file2"});
    open(tree.path());
    EXPECT_EQ(rowNames(), (strs({"..", "A", "b", "c.txt", "file2", "file10"})));
    EXPECT_EQ(panel->currentURL(), Location::local(tree.path()));
    EXPECT_EQ(panel->pathField()->text(), QFile::decodeName(tree.path()));
    EXPECT_EQ(cursorName(), QByteArray(".."));
}

TEST_F(PanelTest, TheRootHasNoParentRow) {
    open("/");
    ASSERT_GT(panel->model()->count(), 0);
    EXPECT_FALSE(panel->model()->hasParentRow());
    EXPECT_NE(rowNames().first(), QStringLiteral(".."));
}

TEST_F(PanelTest, EnteringAndGoingUpKeepHistoryAndCursor) {
    tree.create({"Docs/inner/", "file"});
    open(tree.path());
    panel->moveCursor(rowOf("Docs"));
    key(Qt::Key_Return);
    EXPECT_EQ(panel->currentURL().path(), tree.path("Docs"));
    EXPECT_EQ(panel->backHistory(), QList<Location>{Location::local(tree.path())});
    key(Qt::Key_Backspace);
    EXPECT_EQ(panel->currentURL().path(), tree.path());
    EXPECT_EQ(cursorName(), QByteArray("Docs"));
    // Ctrl+Down opens like Return; Ctrl+Up goes up like Backspace.
    key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(panel->currentURL().path(), tree.path("Docs"));
    key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(panel->currentURL().path(), tree.path());

    panel->goBack();
    EXPECT_EQ(panel->currentURL().path(), tree.path("Docs"));
    EXPECT_EQ(panel->forwardHistory(), QList<Location>{Location::local(tree.path())});
    panel->goForward();
    EXPECT_EQ(panel->currentURL().path(), tree.path());
    EXPECT_EQ(panel->cursorRow(), 0);
}

TEST_F(PanelTest, TheFiftyFirstBackEntryDropsTheOldest) {
    for (int i = 0; i <= 51; ++i)
        tree.create("d" + std::to_string(i) + "/");
    open(tree.path("d0"));
    for (int i = 1; i <= 51; ++i)
        panel->navigate(Location::local(tree.path("d" + QByteArray::number(i))));
    ASSERT_EQ(panel->backHistory().size(), 50);
    EXPECT_EQ(panel->backHistory().first().path(), tree.path("d1"));
    EXPECT_EQ(panel->backHistory().last().path(), tree.path("d50"));
}

TEST_F(PanelTest, GoingBackToADeletedFolderAlertsAndConsumesTheEntry) {
    tree.create({"gone/", "here/"});
    open(tree.path("gone"));
    panel->navigate(Location::local(tree.path("here")));
    ASSERT_TRUE(QDir(QFile::decodeName(tree.path("gone"))).removeRecursively());
    panel->goBack();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Cannot open \u201C") +
                                     QFile::decodeName(tree.path("gone")) +
                                     QStringLiteral("\u201D|")));
    EXPECT_TRUE(panel->backHistory().isEmpty());
    EXPECT_EQ(panel->currentURL().path(), tree.path("here"));
}

TEST_F(PanelTest, AFolderDeletedWhileShownClimbsAndBackReturnsToIt) {
    tree.create({"x/y/z/", "x/keep"});
    open(tree.path("x/y/z"));
    ASSERT_TRUE(QDir(QFile::decodeName(tree.path("x/y"))).removeRecursively());
    ASSERT_TRUE(waitFor([&] { return panel->currentURL().path() == tree.path("x"); }));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(panel->backHistory().last().path(), tree.path("x/y/z"));
    tree.create("x/y/z/again");
    panel->goBack();
    EXPECT_EQ(panel->currentURL().path(), tree.path("x/y/z"));
    EXPECT_TRUE(rowNames().contains(QStringLiteral("again")));
}

TEST_F(PanelTest, AClimbOutOfADeletedFolderIsAnnouncedUntilThePanelMovesOn) {
    tree.create({"x/y/z/", "x/keep", "other/"});
    open(tree.path("x/y/z"));
    auto* notice = panel->findChild<QLabel*>(QStringLiteral("notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    ASSERT_TRUE(QDir(QFile::decodeName(tree.path("x/y"))).removeRecursively());
    ASSERT_TRUE(waitFor([&] { return panel->currentURL().path() == tree.path("x"); }));
    const QString said = QStringLiteral("\u201C") + QFile::decodeName(tree.path("x/y/z")) +
                         QStringLiteral("\u201D went away; showing \u201C") +
                         QFile::decodeName(tree.path("x")) + QStringLiteral("\u201D");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), said);
    EXPECT_TRUE(alerts.isEmpty());

    // A change in the folder now shown keeps it; going elsewhere ends it.
    tree.create("x/new");
    ASSERT_TRUE(waitFor([&] { return rowNames().contains(QStringLiteral("new")); }));
    EXPECT_EQ(notice->text(), said);
    EXPECT_TRUE(notice->isVisible());
    panel->navigate(Location::local(tree.path("other")));
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(PanelTest, ChangesReloadOnceKeepingCursorAndMarksButNotWhileRenaming) {
    tree.create({"a", "b", "c", "d"});
    open(tree.path());
    panel->moveCursor(rowOf("c"));
    panel->mark(QStringLiteral("a b"), true);
    auto* watcher = panel->findChild<FolderWatcher*>();
    ASSERT_NE(watcher, nullptr);
    QSignalSpy fired(watcher, &FolderWatcher::changed);

    panel->setRenaming(panel->cursorItem());
    tree.create("during-rename");
    ASSERT_TRUE(fired.wait(generous));
    EXPECT_FALSE(rowNames().contains(QStringLiteral("during-rename")));

    panel->setRenaming(std::nullopt);
    ASSERT_EQ(::unlink(tree.path("b").constData()), 0);
    tree.create({"new1", "new2", "new3"});
    ASSERT_TRUE(waitFor([&] { return rowNames().contains(QStringLiteral("new3")); }));
    EXPECT_TRUE(rowNames().contains(QStringLiteral("during-rename")));
    EXPECT_EQ(cursorName(), QByteArray("c"));
    EXPECT_EQ(panel->model()->marks(), QSet<QByteArray>{"a"});
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("1 marked")));
}

TEST_F(PanelTest, TheHiddenFilterHidesDotFilesAndTheirCounts) {
    tree.create({".profile#100", "shown#5"});
    open(tree.path());
    EXPECT_EQ(rowNames(), (strs({"..", "shown"})));
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("0 folders, 1 files \u2014 5 bytes")))
        << panel->statusText().toStdString();
    panel->setShowHidden(true);
    EXPECT_EQ(rowNames(), (strs({"..", ".profile", "shown"})));
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("0 folders, 2 files")));
}

TEST_F(PanelTest, TheStatusLineCountsFoldersFilesBytesAndFreeSpace) {
    tree.create({"d1/", "d2/", "d3/", "f1#1500", "f2#500"});
    open(tree.path());
    const QString status = panel->statusText();
    EXPECT_TRUE(status.startsWith(QStringLiteral("3 folders, 2 files \u2014 2 KB \u2014 ")))
        << status.toStdString();
    EXPECT_TRUE(status.endsWith(QStringLiteral(" free")));
    panel->mark(QStringLiteral("f*"), true);
    EXPECT_EQ(panel->statusText(), QStringLiteral("2 marked \u2014 2 KB"));
}

TEST_F(PanelTest, ThePathFieldOpensTypedFoldersAndEscapeRestoresIt) {
    tree.create({"sub/", "home-like/"});
    open(tree.path());
    QLineEdit* field = panel->pathField();
    struct Case {
        QString typed;
        QByteArray expected;
    };
    const Case cases[] = {
        {QStringLiteral("sub"), tree.path("sub")},
        {QStringLiteral("  "), tree.path("sub")},
        {QStringLiteral("../home-like/"), tree.path("home-like")},
        {QStringLiteral("~"), QFile::encodeName(QDir::homePath())},
        {QFile::decodeName(tree.path("sub")) + QStringLiteral("/./"), tree.path("sub")},
    };
    for (const Case& c : cases) {
        field->setText(c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(panel->currentURL().path(), c.expected) << c.typed.toStdString();
        EXPECT_EQ(field->text(), panel->display(panel->currentURL()));
    }
    field->setFocus();
    field->setText(QStringLiteral("typed but abandoned"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), panel->display(panel->currentURL()));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PanelTest, AServerFolderWithoutASessionIsNotConnected) {
    tree.create({"f"});
    open(tree.path());
    panel->navigate(Location::server(QStringLiteral("sftp"), QStringLiteral("ann"),
                                     QStringLiteral("example.test"), 2222, "/srv"));
    ASSERT_TRUE(waitFor([&] { return alerts.size() == 1; }));
    EXPECT_EQ(alerts[0], QStringLiteral("Cannot open \u201Csftp://ann@example.test/srv\u201D|Not "
                                        "connected. Use Net \u25B8 Connect to Server."));
    EXPECT_EQ(panel->currentURL().path(), tree.path());
    EXPECT_FALSE(panel->isLoading());
}

namespace {
// A server whose listings wait until the test lets them go.
class GatedServer : public ServerFolders {
public:
    std::optional<Listing> listing(const Location& folder) const override {
        auto* self = const_cast<GatedServer*>(this);
        return Listing(
            [self, folder](TaskContext& context) { return self->list(folder, context); });
    }
    QList<RemoteEntry> list(const Location& folder, TaskContext& context) {
        std::unique_lock lock(m_lock);
        ++m_started;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open || context.isCancelled(); });
        if (folder.path() == "/fail")
            throw Error::wexlo(7, QStringLiteral("refused by the server"));
        return {RemoteEntry{"remote.txt", false, false, 12, std::nullopt},
                RemoteEntry{".dot", false, false, 1, std::nullopt},
                RemoteEntry{"dir", true, false, 0, std::nullopt}};
    }
    std::optional<Location> sessionLocation(const Location&, const QByteArray&) const override {
        return std::nullopt;
    }
    void release() {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    bool waitStarted(int count) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_started >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_started = 0;
};

Location server(const QByteArray& path) {
    return Location::server(QStringLiteral("sftp"), QStringLiteral("ann"),
                            QStringLiteral("example.test"), 22, path);
}
} // namespace

TEST_F(PanelTest, EscapeCancelsASlowServerListingAndItsLateResultIsDropped) {
    auto gated = std::make_shared<GatedServer>();
    ServerFolders::install(gated);
    tree.create({"local"});
    open(tree.path());
    panel->navigate(server("/srv"));
    ASSERT_TRUE(gated->waitStarted(1));
    EXPECT_TRUE(panel->isLoading());
    ASSERT_TRUE(waitFor([&] {
        return panel->statusText().startsWith(
            QStringLiteral("Reading sftp://ann@example.test/srv\u2026"));
    }));
    EXPECT_TRUE(panel->statusText().endsWith(QStringLiteral("  (Esc cancels)")));
    key(Qt::Key_Escape);
    EXPECT_FALSE(panel->isLoading());
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("0 folders, 1 files")))
        << panel->statusText().toStdString();
    gated->release();
    // Escape without a load in flight is the table's again; the late listing
    // never shows.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->currentURL().path(), tree.path());
    EXPECT_TRUE(alerts.isEmpty());
    ServerFolders::install(nullptr);
}

TEST_F(PanelTest, ServerListingsBecomeRowsAndFilesOpenThroughTheWindow) {
    auto gated = std::make_shared<GatedServer>();
    gated->release();
    ServerFolders::install(gated);
    tree.create({"local"});
    open(tree.path());
    panel->navigate(server("/srv"));
    ASSERT_TRUE(waitFor([&] { return panel->currentURL() == server("/srv"); }))
        << alerts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rowNames(), (strs({"..", "dir", "remote.txt"})));
    EXPECT_EQ(panel->model()->item(rowOf("remote.txt")).url, server("/srv/remote.txt"));
    panel->moveCursor(rowOf("remote.txt"));
    key(Qt::Key_Return);
    ASSERT_EQ(delegate.remoteOpened.size(), 1);
    EXPECT_EQ(delegate.remoteOpened[0].name, QByteArray("remote.txt"));
    // A server tab is stored as the home folder.
    EXPECT_EQ(Preferences::standard().value(QStringLiteral("left.tabs")).toStringList(),
              QStringList{QDir::homePath()});
    panel->navigate(server("/fail"));
    ASSERT_TRUE(waitFor([&] { return alerts.size() == 1; }));
    EXPECT_TRUE(alerts[0].endsWith(QStringLiteral("|refused by the server")));
    ServerFolders::install(nullptr);
}

TEST_F(PanelTest, TabsKeepTheirOwnFoldersAndHistory) {
    tree.create({"one/", "two/", "three/x"});
    open(tree.path("one"));
    EXPECT_FALSE(panel->tabBar()->isVisibleTo(panel.get()));
    panel->newTab();
    EXPECT_EQ(panel->tabIndex(), 1);
    EXPECT_TRUE(panel->tabBar()->isVisibleTo(panel.get()));
    panel->navigate(Location::local(tree.path("two")));
    panel->newTab();
    panel->navigate(Location::local(tree.path("three")));
    panel->moveCursor(rowOf("x"));
    EXPECT_EQ(panel->tabBar()->tabText(2), QStringLiteral("three"));

    key(Qt::Key_Tab, Qt::ControlModifier); // next after the last is the first
    EXPECT_EQ(panel->tabIndex(), 0);
    EXPECT_EQ(panel->currentURL().path(), tree.path("one"));
    EXPECT_TRUE(panel->backHistory().isEmpty());
    key(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(panel->tabIndex(), 2);
    EXPECT_EQ(cursorName(), QByteArray("x"));
    EXPECT_EQ(panel->backHistory(), QList<Location>{Location::local(tree.path("two"))});

    const QVariant stored = Preferences::standard().value(QStringLiteral("left.tabs"));
    EXPECT_EQ(stored.toStringList(),
              (QStringList{QFile::decodeName(tree.path("one")), QFile::decodeName(tree.path("two")),
                           QFile::decodeName(tree.path("three"))}));
    panel->closeTab(); // closing the last selects the new last
    EXPECT_EQ(panel->tabIndex(), 1);
    EXPECT_EQ(panel->currentURL().path(), tree.path("two"));
    panel->closeTab();
    panel->closeTab(); // the only tab stays
    EXPECT_EQ(panel->tabs().size(), 1);
    EXPECT_FALSE(panel->tabBar()->isVisibleTo(panel.get()));
}

TEST_F(PanelTest, StoredTabsRestoreWithTheIndexClampedAndGoneFoldersOpenHome) {
    tree.create({"a/", "b/"});
    struct Case {
        int storedIndex;
        int expected;
    };
    for (const Case c : {Case{7, 2}, Case{-3, 0}, Case{1, 1}}) {
        Preferences::standard().setValue(QStringLiteral("left.tabs"),
                                         QStringList{QFile::decodeName(tree.path("a")),
                                                     QFile::decodeName(tree.path("b")),
                                                     QFile::decodeName(tree.path("missing"))});
        Preferences::standard().setValue(QStringLiteral("left.tabIndex"), c.storedIndex);
        PanelViewController restored(QStringLiteral("left"));
        EXPECT_EQ(restored.tabIndex(), c.expected);
        EXPECT_EQ(restored.tabs().size(), 3);
        restored.alert = [this](const QString& m, const QString&) { alerts.append(m); };
        restored.viewDidLoad();
        const QByteArray expected = c.expected == 2 ? QFile::encodeName(QDir::homePath())
                                                    : tree.path(c.expected ? "b" : "a");
        EXPECT_EQ(restored.currentURL().path(), expected);
    }
    EXPECT_TRUE(alerts.isEmpty());
}
