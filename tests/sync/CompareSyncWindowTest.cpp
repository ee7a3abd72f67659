/*
 * Drives the panel comparison and the synchronize window mostly as a user would, with key presses,
 * named commands and child widgets looked up by object name. The tests that go through the main
 * window build the left and right folders and set file times first, then call openActive and
 * trigger the comparison. Results are read back as marks, notices, preview text and, after a
 * synchronization, the files on disk. The last test constructs its sync windows directly.
 */
#include "../window/WindowFixture.h"
#include "SyncTestSupport.h"

#include "kit/QtPrinters.h"

#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "servers/RemoteSession.h"
#include "sync/ui/SyncWindow.h"
#include "window/ui/MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QSet<QByteArray> marks(PanelController* panel) {
    return panel->model()->marks();
}

class CompareSyncTest : public WindowTest {
protected:
    // Sync windows are top-level widgets, so they are looked for in the application's list and
    // deleted before the base fixture takes down its own part.
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* open = qobject_cast<SyncWindow*>(widget))
                delete open;
        }
        WindowTest::TearDown();
    }

    static SyncWindow* syncWindow() { return shownWindow<SyncWindow>(); }
};

// Shift+F2: what the other side lacks or has otherwise is marked on both
// sides, folders only when the other side has none of that name, and each
// panel says how many of its items differ.
TEST_F(CompareSyncTest, comparePanelsMarksAndCountsOnBothSides) {
    tree.create({"left/same=S", "right/same=S", "left/bigger=12345", "right/bigger=12",
                 "left/older=O", "right/older=O", "left/onlyLeft=L", "right/onlyRight=R",
                 "left/shared/", "right/shared/", "right/shared/inside=I", "left/folderLeft/",
                 "left/\xff-odd=x", "left/kind=file", "right/kind/"});
    // Times 1.5 apart still compare as equal, so "same" stays unmarked. The two "older" files are
    // one byte each and differ by time alone, here by 100.
    setTime(tree.path("left/same"), 10);
    setTime(tree.path("right/same"), 11.5);
    setTime(tree.path("left/older"), 0);
    setTime(tree.path("right/older"), 100);
    openActive();
    pressOnFocus(Qt::Key_F2, Qt::ShiftModifier);
    // The left side has eight items. Only "same" and "shared" go unmarked, which leaves the six of
    // 8 in the notice.
    EXPECT_EQ(marks(window->left()),
              (QSet<QByteArray>{"bigger", "older", "onlyLeft", "folderLeft", "\xff-odd", "kind"}));
    // "kind" is a file on the left and a folder on the right, so it is marked on both sides.
    // "shared" is not marked, although only the right one holds a file.
    EXPECT_EQ(marks(window->right()), (QSet<QByteArray>{"bigger", "older", "onlyRight", "kind"}));
    EXPECT_EQ(window->left()->noticeText(), QStringLiteral("Differs from the other panel: 6 of 8"));
    EXPECT_EQ(window->right()->noticeText(),
              QStringLiteral("Differs from the other panel: 4 of 6"));
    // What commands act on now is the differing items, ready for F5.
    EXPECT_EQ(window->left()->operationItems().size(), 6);
}

TEST_F(CompareSyncTest, compareByContentMarksAChangeOfEqualSizeAndTime) {
    // Both versions of "b" have four bytes and get the same time, so the first comparison marks
    // nothing and only reading the contents tells 1234 from 1243.
    tree.create({"left/a=1234", "right/a=1234", "left/b=1234", "right/b=1243"});
    for (const char* path : {"left/a", "right/a", "left/b", "right/b"})
        setTime(tree.path(path), 7);
    openActive();
    pressOnFocus(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_TRUE(marks(window->left()).isEmpty());
    ASSERT_TRUE(perform("comparePanelsByContent"));
    EXPECT_EQ(marks(window->left()), QSet<QByteArray>{"b"});
    EXPECT_EQ(marks(window->right()), QSet<QByteArray>{"b"});
}

// Ctrl+Shift+S over the two panels' folders: compared at once, a mirror
// chosen, one row changed by key, the preview counting it, then the job.
TEST_F(CompareSyncTest, synchronizeWindowMirrorsWithARowLeftAlone) {
    tree.create({"left/a=new", "right/a=old", "left/sub/", "left/sub/b=B", "right/extra/",
                 "right/keep.txt=K"});
    setTime(tree.path("left/a"), 100);
    setTime(tree.path("right/a"), 0);
    openActive();
    // Comparing first puts a notice on the right panel, so that its disappearance after the
    // synchronization can be checked.
    pressOnFocus(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_FALSE(window->right()->noticeText().isEmpty());
    pressOnFocus(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    SyncWindow* sync = syncWindow();
    ASSERT_NE(sync, nullptr);
    // The wait handles events, during which the window could be deleted. The lambda tests the
    // guard before it touches the plain pointer, so that case ends in a failed wait.
    QPointer<SyncWindow> guard(sync);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard && !sync->isComparing(); }, 20000));
    ASSERT_EQ(sync->rows().size(), 5); // a, extra/, keep.txt, sub/, sub/b

    auto* mode = sync->findChild<QComboBox*>(QStringLiteral("mode"));
    mode->setCurrentIndex(1); // Mirror left onto right
    auto* preview = sync->findChild<QLabel*>(QStringLiteral("preview"));
    // The copies are "a" with 3 bytes, "sub/" and "sub/b" with 1 byte, hence 3 items and 4 bytes.
    // The deletions are "extra/" and "keep.txt".
    EXPECT_EQ(preview->text(),
              QStringLiteral("Copy 3 items (4 bytes) to the right, delete 2 items on the right."));

    auto* table = sync->findChild<QTableWidget*>(QStringLiteral("differences"));
    // The row is found by name, so the test does not rely on the table's order; -1 remains if the
    // name is missing and stops the test below.
    int keepRow = -1;
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == QStringLiteral("keep.txt"))
            keepRow = row;
    ASSERT_GE(keepRow, 0);
    table->setFocus();
    table->selectRow(keepRow);
    // Space turns this row's planned deletion into "Leave", which moves one item in the preview
    // from the deletions to those left alone.
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(table->item(keepRow, 2)->text(), QStringLiteral("Leave"));
    EXPECT_EQ(preview->text(), QStringLiteral("Copy 3 items (4 bytes) to the right, delete 1 item "
                                              "on the right; 1 item left as it is."));

    // From the keyboard: Tab leaves the table for Synchronize, Space presses it.
    QSignalSpy done(sync, &SyncWindow::synchronized);
    // Qt reports a focus widget only for the active window, so activation has to finish before the
    // focus check after Tab means anything.
    sync->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sync));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Tab);
    auto* synchronize = sync->findChild<QPushButton*>(QStringLiteral("synchronize"));
    ASSERT_EQ(QApplication::focusWidget(), synchronize);
    QTest::keyClick(synchronize, Qt::Key_Space);
    ASSERT_TRUE(waitForJobs());
    // The signal may already have come while the jobs were awaited. wait() only notices a further
    // emission, so the count is tested first.
    ASSERT_TRUE(done.count() == 1 || done.wait(20000));
    // "extra/" is gone and "keep.txt" is still there, as the changed plan said.
    EXPECT_EQ(listTree(tree.path("right")), (QByteArrayList{"a", "keep.txt", "sub/", "sub/b"}));
    EXPECT_EQ(read("right/a"), "new");
    EXPECT_TRUE(window->right()->noticeText().isEmpty());
    // The window compares again: only the row left alone is still there.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !sync->isComparing() && sync->rows().size() == 1; }, 20000));
    EXPECT_EQ(sync->rows()[0].path, "keep.txt");
}

// A server folder offers only size and time, and the window says why.
TEST_F(CompareSyncTest, aServerFolderIsComparedBySizeAndTimeOnly) {
    const std::shared_ptr<RemoteSession> session =
        RemoteSession::create(RemoteSession::Proto::sftp, QStringLiteral("127.0.0.1"), 2222,
                              QStringLiteral("someone"), QString());
    const SyncSide server{session->url("/srv/data"), session};
    SyncWindow onServer(localSide(tree.path("left")), server, center);
    EXPECT_FALSE(onServer.findChild<QComboBox*>(QStringLiteral("compareBy"))->isEnabled());
    EXPECT_NE(onServer.findChild<QLabel*>(QStringLiteral("serverNote")), nullptr);
    EXPECT_TRUE(onServer.findChild<QLineEdit*>(QStringLiteral("rightFolder"))->isReadOnly());

    // The same window over two local folders is the counterpart: comparing by other means is
    // offered and no note appears, which ties both limits to the server side.
    SyncWindow local(localSide(tree.path("left")), localSide(tree.path("right")), center);
    EXPECT_TRUE(local.findChild<QComboBox*>(QStringLiteral("compareBy"))->isEnabled());
    EXPECT_EQ(local.findChild<QLabel*>(QStringLiteral("serverNote")), nullptr);
}

} // namespace
