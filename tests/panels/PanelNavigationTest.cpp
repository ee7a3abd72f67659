// Navigation, history and tabs of a panel, driven without widgets.
#include "PanelControllerFixture.h"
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
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

#include <unistd.h>

namespace {
// Milliseconds for QSignalSpy::wait(), which returns as soon as the signal arrives, so a large
// limit costs time only when the test fails.
constexpr int generous = 10000;
}

// Digits compare as numbers, which puts file2 before file10, where a plain byte comparison would
// reverse them. The folders A and b come before every file, and a freshly opened folder has its
// cursor on the parent row.
TEST_F(PanelControllerTest, ShowsFoldersFirstInNaturalOrderWithTheParentRowOnTop) {
    tree.create({"b/", "A/", "c.txt", "file10", "file2"});
    open(tree.path());
    EXPECT_EQ(rowNames(), (strs({"..", "A", "b", "c.txt", "file2", "file10"})));
    EXPECT_EQ(panel->currentURL(), Location::local(tree.path()));
    EXPECT_EQ(panel->display(panel->currentURL()), QFile::decodeName(tree.path()));
    EXPECT_EQ(cursorName(), QByteArray(".."));
}

TEST_F(PanelControllerTest, TheRootHasNoParentRow) {
    open("/");
    ASSERT_GT(panel->model()->count(), 0);
    EXPECT_FALSE(panel->model()->hasParentRow());
    EXPECT_NE(rowNames().first(), QStringLiteral(".."));
}

TEST_F(PanelControllerTest, EnteringAndGoingUpKeepHistoryAndCursor) {
    tree.create({"Docs/inner/", "file"});
    open(tree.path());
    panel->moveCursor(rowOf("Docs"));
    panel->openCursorItem();
    EXPECT_EQ(panel->currentURL().path(), tree.path("Docs"));
    EXPECT_EQ(panel->backHistory(), QList<Location>{Location::local(tree.path())});
    panel->goUp();
    EXPECT_EQ(panel->currentURL().path(), tree.path());
    // Going up puts the cursor on the folder just left, so openCursorItem() can enter it again
    // without moving.
    EXPECT_EQ(cursorName(), QByteArray("Docs"));
    panel->openCursorItem();
    EXPECT_EQ(panel->currentURL().path(), tree.path("Docs"));
    panel->goUp();
    EXPECT_EQ(panel->currentURL().path(), tree.path());

    // goUp() also records the folder it leaves, so going back from the tree leads to Docs, and the
    // tree becomes the only forward entry.
    panel->goBack();
    EXPECT_EQ(panel->currentURL().path(), tree.path("Docs"));
    EXPECT_EQ(panel->forwardHistory(), QList<Location>{Location::local(tree.path())});
    panel->goForward();
    EXPECT_EQ(panel->currentURL().path(), tree.path());
    // Unlike goUp(), going forward does not look for the folder just left: the cursor is on row 0,
    // the parent row.
    EXPECT_EQ(panel->cursorRow(), 0);
}

TEST_F(PanelControllerTest, TheFiftyFirstBackEntryDropsTheOldest) {
    for (int i = 0; i <= 51; ++i)
        tree.create("d" + std::to_string(i) + "/");
    open(tree.path("d0"));
    // Each step pushes the folder being left, so the 51 steps push d0 to d50. That is one more
    // than the limit of 50, so d0 falls out and d1 to d50 remain.
    for (int i = 1; i <= 51; ++i)
        panel->navigate(Location::local(tree.path("d" + QByteArray::number(i))));
    ASSERT_EQ(panel->backHistory().size(), 50);
    EXPECT_EQ(panel->backHistory().first().path(), tree.path("d1"));
    EXPECT_EQ(panel->backHistory().last().path(), tree.path("d50"));
}

TEST_F(PanelControllerTest, GoingBackToADeletedFolderAlertsAndConsumesTheEntry) {
    tree.create({"gone/", "here/"});
    open(tree.path("gone"));
    panel->navigate(Location::local(tree.path("here")));
    ASSERT_TRUE(QDir(QFile::decodeName(tree.path("gone"))).removeRecursively());
    // The failed step still uses up its history entry, so a second goBack() would not run into the
    // same missing folder. The panel stays where it was.
    panel->goBack();
    ASSERT_EQ(alerts.size(), 1);
    // An alert is recorded as its title, a "|" and its message. Only the title is compared here.
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Cannot open \u201C") +
                                     QFile::decodeName(tree.path("gone")) +
                                     QStringLiteral("\u201D|")));
    EXPECT_TRUE(panel->backHistory().isEmpty());
    EXPECT_EQ(panel->currentURL().path(), tree.path("here"));
}

TEST_F(PanelControllerTest, AFolderDeletedWhileShownClimbsAndBackReturnsToIt) {
    tree.create({"x/y/z/", "x/keep"});
    open(tree.path("x/y/z"));
    // Removing x/y takes the shown folder z with it, so the nearest folder left is x. The panel
    // learns of this on its own, hence the wait, and it climbs without an alert.
    ASSERT_TRUE(QDir(QFile::decodeName(tree.path("x/y"))).removeRecursively());
    ASSERT_TRUE(waitFor([&] { return panel->currentURL().path() == tree.path("x"); }));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(panel->backHistory().last().path(), tree.path("x/y/z"));
    // The vanished folder was still put in the back history. Creating it again shows that the
    // entry leads to a fresh listing, with the new file in it.
    tree.create("x/y/z/again");
    panel->goBack();
    EXPECT_EQ(panel->currentURL().path(), tree.path("x/y/z"));
    EXPECT_TRUE(rowNames().contains(QStringLiteral("again")));
}

TEST_F(PanelControllerTest, ChangesReloadOnceKeepingCursorAndMarksButNotWhileRenaming) {
    tree.create({"a", "b", "c", "d"});
    open(tree.path());
    panel->moveCursor(rowOf("c"));
    // The pattern holds two names separated by a space, so both a and b get marked.
    panel->mark(QStringLiteral("a b"), true);
    auto* watcher = panel->findChild<FolderWatcher*>();
    ASSERT_NE(watcher, nullptr);
    QSignalSpy fired(watcher, &FolderWatcher::changed);

    // While a rename is under way the rows must not change under it, so a change on disk is not
    // shown yet.
    panel->setRenaming(panel->cursorItem());
    tree.create("during-rename");
    // Waiting for the watcher's signal proves that the change was noticed. Without it, the missing
    // row could just mean that the notification had not come yet.
    ASSERT_TRUE(fired.wait(generous));
    EXPECT_FALSE(rowNames().contains(QStringLiteral("during-rename")));

    panel->setRenaming(std::nullopt);
    // b is marked, so deleting it checks that marks of vanished files are dropped, leaving only a.
    ASSERT_EQ(::unlink(tree.path("b").constData()), 0);
    tree.create({"new1", "new2", "new3"});
    ASSERT_TRUE(waitFor([&] { return rowNames().contains(QStringLiteral("new3")); }));
    EXPECT_TRUE(rowNames().contains(QStringLiteral("during-rename")));
    // The cursor follows the name and not the row: with b gone, c moves from row 3 to row 2.
    EXPECT_EQ(cursorName(), QByteArray("c"));
    EXPECT_EQ(panel->model()->marks(), QSet<QByteArray>{"a"});
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("1 marked")));
}

TEST_F(PanelControllerTest, TheHiddenFilterHidesDotFilesAndTheirCounts) {
    tree.create({".profile#100", "shown#5"});
    open(tree.path());
    // Dot files are hidden until setShowHidden(true), and the 100 bytes of .profile are left out
    // of the total along with its row.
    EXPECT_EQ(rowNames(), (strs({"..", "shown"})));
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("0 folders, 1 file \u2014 5 bytes")))
        << panel->statusText().toStdString();
    panel->setShowHidden(true);
    EXPECT_EQ(rowNames(), (strs({"..", ".profile", "shown"})));
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("0 folders, 2 files")));
}

TEST_F(PanelControllerTest, AMarkedFileThatIsHiddenAgainCountsForNothingUntilShown) {
    tree.create({".profile#100", "shown#5"});
    open(tree.path());
    panel->setShowHidden(true);
    // The mark outlives the hiding but has no effect meanwhile: the status counts as if nothing
    // were marked, and operationItems() falls back to the item under the cursor. Showing the file
    // again brings the mark back.
    panel->mark(QStringLiteral(".profile"), true);
    panel->setShowHidden(false);
    panel->moveCursor(rowOf("shown"));
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("0 folders, 1 file \u2014 5 bytes")))
        << panel->statusText().toStdString();
    ASSERT_EQ(panel->operationItems().size(), 1);
    EXPECT_EQ(panel->operationItems().first().name, QByteArray("shown"));
    panel->setShowHidden(true);
    EXPECT_EQ(panel->statusText(), QStringLiteral("1 marked \u2014 100 bytes"));
}

TEST_F(PanelControllerTest, TheStatusLineCountsFoldersFilesBytesAndFreeSpace) {
    tree.create({"d1/", "d2/", "d3/", "f1#1500", "f2#500"});
    open(tree.path());
    const QString status = panel->statusText();
    // The free space depends on the disk the test runs on, so only the text before it and the
    // closing word are compared.
    EXPECT_TRUE(status.startsWith(QStringLiteral("3 folders, 2 files \u2014 2 KB \u2014 ")))
        << status.toStdString();
    EXPECT_TRUE(status.endsWith(QStringLiteral(" free")));
    panel->mark(QStringLiteral("f*"), true);
    EXPECT_EQ(panel->statusText(), QStringLiteral("2 marked \u2014 2 KB"));
}

TEST_F(PanelControllerTest, AServerFolderWithoutASessionIsNotConnected) {
    tree.create({"f"});
    open(tree.path());
    panel->navigate(Location::server(QStringLiteral("sftp"), QStringLiteral("ann"),
                                     QStringLiteral("example.test"), 2222, "/srv"));
    // A server folder is read in the background, so the alert comes some time after navigate()
    // returns. The panel keeps showing the local folder, and the address in the title leaves out
    // port 2222.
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
    // Only hands out the work and does not block; the waiting happens in list() when the returned
    // function runs. The function holds a plain pointer, so this server must outlive it. The
    // const_cast is needed because list() locks the mutex and changes the counter.
    std::optional<Listing> listing(const Location& folder) const override {
        auto* self = const_cast<GatedServer*>(this);
        return Listing(
            [self, folder](TaskContext& context) { return self->list(folder, context); });
    }
    // Counts itself as started before it waits, so waitStarted() can see a listing that is still
    // held at the gate. The wait gives up the lock, which lets release() and waitStarted() take
    // it.
    QList<RemoteEntry> list(const Location& folder, TaskContext& context) {
        std::unique_lock lock(m_lock);
        ++m_started;
        m_changed.notify_all();
        // Cancelling the context does not signal m_changed, so a waiting listing normally notices
        // it when release() wakes it. It then still returns its entries, which gives the tests a
        // late result to be dropped.
        m_changed.wait(lock, [&] { return m_open || context.isCancelled(); });
        // This path gets past the gate like the others and then fails, which gives a test an error
        // raised while reading.
        if (folder.path() == "/fail")
            throw Error::wexlo(7, QStringLiteral("refused by the server"));
        return {RemoteEntry{"remote.txt", false, false, 12, std::nullopt},
                RemoteEntry{".dot", false, false, 1, std::nullopt},
                RemoteEntry{"dir", true, false, 0, std::nullopt}};
    }
    std::optional<Location> sessionLocation(const Location&, const QByteArray&) const override {
        return std::nullopt;
    }
    // The gate stays open for good, so calling this before the first listing makes the server
    // answer without waiting.
    void release() {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    // The count covers all listings since the server was created. Returns false when it is not
    // reached within ten seconds.
    bool waitStarted(int count) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return m_started >= count; });
    }

private:
    // Guards m_open and m_started, which the test thread and the threads that run listings share.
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

TEST_F(PanelControllerTest, EscapeCancelsASlowServerListingAndItsLateResultIsDropped) {
    auto gated = std::make_shared<GatedServer>();
    ServerFolders::install(gated);
    tree.create({"local"});
    open(tree.path());
    panel->navigate(server("/srv"));
    // Makes sure the listing is really waiting on the server before it is cancelled; otherwise the
    // cancel could come before the work had begun.
    ASSERT_TRUE(gated->waitStarted(1));
    EXPECT_TRUE(panel->isLoading());
    // The reading text is waited for rather than expected at once, as it need not be there as soon
    // as loading starts.
    ASSERT_TRUE(waitFor([&] {
        return panel->statusText().startsWith(
            QStringLiteral("Reading sftp://ann@example.test/srv\u2026"));
    }));
    EXPECT_TRUE(panel->statusText().endsWith(QStringLiteral("  (Esc cancels)")));
    // Takes effect at once although the listing is still held at the gate: loading ends and the
    // status of the local folder returns.
    panel->cancelLoading();
    EXPECT_FALSE(panel->isLoading());
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("0 folders, 1 file \u2014")))
        << panel->statusText().toStdString();
    // Must come before waitForDone(), which would otherwise wait for a listing that is still held
    // at the gate.
    gated->release();
    // The late listing never shows.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->currentURL().path(), tree.path());
    EXPECT_TRUE(alerts.isEmpty());
    // The installed server is shared by the whole process, so it is taken out again; a later test
    // that expects "Not connected" would otherwise reach this one.
    ServerFolders::install(nullptr);
}

TEST_F(PanelControllerTest, ServerListingsBecomeRowsAndFilesOpenThroughTheWindow) {
    auto gated = std::make_shared<GatedServer>();
    // Opened in advance, so listings here complete without being held.
    gated->release();
    ServerFolders::install(gated);
    tree.create({"local"});
    open(tree.path());
    panel->navigate(server("/srv"));
    ASSERT_TRUE(waitFor([&] { return panel->currentURL() == server("/srv"); }))
        << alerts.join(QLatin1Char('\n')).toStdString();
    // Of the three entries sent, .dot falls to the hidden filter, and the folder sorts before the
    // file just as it does locally.
    EXPECT_EQ(rowNames(), (strs({"..", "dir", "remote.txt"})));
    EXPECT_EQ(panel->model()->item(rowOf("remote.txt")).url, server("/srv/remote.txt"));
    panel->moveCursor(rowOf("remote.txt"));
    panel->openCursorItem();
    // A file on a server is passed to the delegate instead of being opened by the panel itself.
    ASSERT_EQ(delegate.remoteOpened.size(), 1);
    EXPECT_EQ(delegate.remoteOpened[0].name, QByteArray("remote.txt"));
    // A server tab is stored as the home folder.
    EXPECT_EQ(Preferences::standard().value(QStringLiteral("left.tabs")).toStringList(),
              QStringList{QDir::homePath()});
    // The part after "|" is the text of the error thrown in list(), so the server's own words
    // reach the user.
    panel->navigate(server("/fail"));
    ASSERT_TRUE(waitFor([&] { return alerts.size() == 1; }));
    EXPECT_TRUE(alerts[0].endsWith(QStringLiteral("|refused by the server")));
    ServerFolders::install(nullptr);
}

TEST_F(PanelControllerTest, TabsKeepTheirOwnFoldersAndHistory) {
    tree.create({"one/", "two/", "three/x"});
    open(tree.path("one"));
    // A new tab starts in the folder of the current one: the third tab is created while two is
    // shown, which is why its back history later holds just two.
    panel->newTab();
    EXPECT_EQ(panel->tabIndex(), 1);
    panel->navigate(Location::local(tree.path("two")));
    panel->newTab();
    panel->navigate(Location::local(tree.path("three")));
    panel->moveCursor(rowOf("x"));

    panel->cycleTab(1); // next after the last is the first
    EXPECT_EQ(panel->tabIndex(), 0);
    EXPECT_EQ(panel->currentURL().path(), tree.path("one"));
    // Moving about in the other tabs left the history of the first one untouched.
    EXPECT_TRUE(panel->backHistory().isEmpty());
    panel->cycleTab(-1);
    EXPECT_EQ(panel->tabIndex(), 2);
    // Stepping back from the first tab wraps round to the last, which still has its cursor on x.
    EXPECT_EQ(cursorName(), QByteArray("x"));
    EXPECT_EQ(panel->backHistory(), QList<Location>{Location::local(tree.path("two"))});

    // The stored list is already up to date here, in tab order and without an explicit save.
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
}

TEST_F(PanelControllerTest, StoredTabsRestoreWithTheIndexClampedAndGoneFoldersOpenHome) {
    tree.create({"a/", "b/"});
    struct Case {
        int storedIndex;
        int expected;
    };
    // There are three stored tabs, so valid indexes are 0 to 2: 7 becomes 2, -3 becomes 0, and 1
    // is kept.
    for (const Case c : {Case{7, 2}, Case{-3, 0}, Case{1, 1}}) {
        // Both keys are written anew in each round, so no round depends on what the panel of the
        // round before may have stored.
        Preferences::standard().setValue(QStringLiteral("left.tabs"),
                                         QStringList{QFile::decodeName(tree.path("a")),
                                                     QFile::decodeName(tree.path("b")),
                                                     QFile::decodeName(tree.path("missing"))});
        Preferences::standard().setValue(QStringLiteral("left.tabIndex"), c.storedIndex);
        PanelController restored(QStringLiteral("left"));
        EXPECT_EQ(restored.tabIndex(), c.expected);
        EXPECT_EQ(restored.tabs().size(), 3);
        restored.setDelegate(&delegate);
        restored.openSelectedTab();
        // Index 2 is the missing folder and ends up at home, 1 is b and 0 is a. The tab itself is
        // kept, so the count is three in each case.
        const QByteArray expected = c.expected == 2 ? QFile::encodeName(QDir::homePath())
                                                    : tree.path(c.expected ? "b" : "a");
        EXPECT_EQ(restored.currentURL().path(), expected);
    }
    // A stored folder that is gone is replaced by home without an alert, unlike going back to a
    // deleted one.
    EXPECT_TRUE(alerts.isEmpty());
}
