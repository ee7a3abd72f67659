/*
 * Checks the quick filter of a panel: typing narrows the rows, and the status line, the cursor and
 * the marks have to follow. The tests send real key events to the field or the table and read the
 * outcome from the panel and its model. Each test calls openActive() first, since the field needs
 * an active window to hold the focus, and filter() after it. Filtering only hides items: marks on
 * hidden rows live on, and a reload keeps the filter, while entering another folder drops it.
 */
#include "PanelFixture.h"
#include "Printers.h"

#include "kit/Eventually.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelFilterField.h"
#include "panels/ui/PanelTableView.h"

#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {
class QuickFilterTest : public PanelTest {
protected:
    // The field's focus is what keeps it open: the window has to be active.
    void openActive(const QByteArray& folder) {
        open(folder);
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        // The focus starts in the table, so filter() shows that opening the field really moves it.
        panel->focusTable();
    }
    // Opens the field as Ctrl+S does and types `text` into it.
    void filter(const QString& text) {
        // The keys arrive one by one, so the rows are filtered for each beginning of the text and
        // not just for the whole of it.
        panel->beginFilter();
        ASSERT_TRUE(field()->isVisible());
        ASSERT_TRUE(field()->hasFocus());
        QTest::keyClicks(field(), text);
    }
    PanelFilterField* field() const { return view->filterField(); }
    QSet<QByteArray> marks() const { return panel->model()->marks(); }
    // One comparison covers both calls: if open fails it returns -1, and closing -1 fails as well.
    // An existing file keeps its content, as O_TRUNC is not given.
    void touch(const char* name) {
        ASSERT_EQ(
            ::close(::open(tree.path(name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)), 0);
    }
};

QString u(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

TEST_F(QuickFilterTest, TypingKeepsTheMatchingRowsAndTheStatusCountsThem) {
    tree.create({"docs/", "Alpha.txt=ab", "beta.TXT", "gamma.dat", "caf\xe9.txt", "take[2].log"});
    openActive(tree.path());
    // Plain text matches anywhere in a name, regardless of case, but a pattern with * or ? has to
    // fit the whole name: "*a" finds nothing, as no name ends in "a". Brackets are ordinary
    // characters. The ".." row stays throughout and is not counted, so "TXT" gives four rows but
    // "3 of 6", and the 2 bytes are the content of Alpha.txt.
    const struct {
        const char* typed;
        QStringList rows;
        const char* status;
    } cases[] = {
        {"TXT",
         {u(".."), u("Alpha.txt"), u("beta.TXT"), u("caf\xef\xbf\xbd.txt")},
         "3 of 6 shown \u2014 0 folders, 3 files \u2014 2 bytes"},
        {"*.t?t", {u(".."), u("Alpha.txt"), u("beta.TXT"), u("caf\xef\xbf\xbd.txt")}, "3 of 6"},
        {"*a", {u("..")}, "0 of 6 shown \u2014 0 folders, 0 files"},
        {"CAF", {u(".."), u("caf\xef\xbf\xbd.txt")}, "1 of 6"},
        {"[2]", {u(".."), u("take[2].log")}, "1 of 6"},
        {"o", {u(".."), u("docs"), u("take[2].log")}, "2 of 6 shown \u2014 1 folder, 1 file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Empties the field, so that the text of the previous case does not run into this one.
        field()->clear();
        filter(u(c.typed));
        EXPECT_EQ(rowNames(), c.rows);
        // Only the beginning is compared, so a case may give a shorter status than the panel
        // shows.
        EXPECT_TRUE(panel->statusText().startsWith(u(c.status)))
            << panel->statusText().toStdString();
    }
    // The name that is not UTF-8 is the file on disk, byte for byte.
    field()->clear();
    filter(u("caf"));
    // The ".." row and the one match, which is therefore item 1.
    ASSERT_EQ(panel->model()->count(), 2);
    EXPECT_EQ(panel->model()->item(1).name, QByteArray("caf\xe9.txt"));
    // Without a filter the status line is as before.
    field()->clear();
    EXPECT_TRUE(panel->statusText().startsWith(u("1 folder, 5 files \u2014")))
        << panel->statusText().toStdString();
    // Six items and the ".." row.
    EXPECT_EQ(panel->model()->count(), 7);
}

TEST_F(QuickFilterTest, EscapeClearsTheFilterAndTheCursorStaysOnItsItem) {
    tree.create({"a1", "a2", "b1", "b2", "b3", "c1"});
    openActive(tree.path());
    // Escape in the field, and Escape in the table after Return went there.
    for (bool inTable : {false, true}) {
        SCOPED_TRACE(inTable);
        filter(u("b"));
        // The cursor went from ".." to the first item found.
        EXPECT_EQ(cursorName(), QByteArray("b1"));
        QTest::keyClick(field(), Qt::Key_Return);
        EXPECT_TRUE(view->tableView()->hasFocus());
        EXPECT_TRUE(field()->isVisible()); // still showing what filters the rows
        key(Qt::Key_Down);
        EXPECT_EQ(cursorName(), QByteArray("b2"));
        if (inTable) {
            key(Qt::Key_Escape);
        } else {
            // Return has moved the focus to the table, so the field needs it back before it can
            // receive Escape.
            panel->beginFilter();
            QTest::keyClick(field(), Qt::Key_Escape);
        }
        EXPECT_EQ(rowNames(),
                  (QStringList{u(".."), u("a1"), u("a2"), u("b1"), u("b2"), u("b3"), u("c1")}));
        EXPECT_EQ(cursorName(), QByteArray("b2"));
        // The row number changes as the hidden rows return: b2 is row 2 behind ".." and b1, but
        // row 4 once a1 and a2 are back. The panel and the view must both have moved along.
        EXPECT_EQ(view->tableView()->currentIndex().row(), panel->cursorRow());
        EXPECT_FALSE(field()->isVisible());
        EXPECT_TRUE(field()->text().isEmpty());
        EXPECT_TRUE(view->tableView()->hasFocus());
        EXPECT_FALSE(panel->statusText().contains(u("shown")));
        // Puts the cursor back on "..", where the second round expects to start.
        key(Qt::Key_Home);
    }
    // An item the filter hides leaves the cursor to the first one shown.
    panel->moveCursor(rowOf("a2"));
    // The cursor is on a2, which does not contain "c".
    filter(u("c"));
    EXPECT_EQ(cursorName(), QByteArray("c1"));
}

TEST_F(QuickFilterTest, MarksCountAndActOnlyOnTheRowsShown) {
    tree.create({"a.txt=aa", "b.txt=b", "c.md=ccc", "d.md=d"});
    openActive(tree.path());
    // One mark that the filter will show and one that it will hide.
    for (const char* name : {"a.txt", "c.md"}) {
        panel->moveCursor(rowOf(name));
        key(Qt::Key_Insert);
    }
    // Typing "*.txt" passes through "*." which hides every row: the marks
    // made before must survive it.
    filter(u("*.txt"));
    EXPECT_EQ(marks(), (QSet<QByteArray>{"a.txt", "c.md"}));
    // Only a.txt is both marked and shown, so its 2 bytes are counted and the 3 of c.md are not.
    EXPECT_TRUE(panel->statusText().startsWith(u("2 of 4 shown \u2014 1 marked \u2014 2 bytes")))
        << panel->statusText().toStdString();
    // Ctrl+A is meant for the table, so the focus has to leave the field first.
    QTest::keyClick(field(), Qt::Key_Return);
    key(Qt::Key_A, Qt::ControlModifier);
    QStringList acted;
    for (const FileItem& item : panel->operationItems())
        acted << QString::fromUtf8(item.name);
    EXPECT_EQ(acted, (QStringList{u("a.txt"), u("b.txt")}));
    // What is hidden is neither marked nor unmarked nor inverted.
    EXPECT_EQ(marks(), (QSet<QByteArray>{"a.txt", "b.txt", "c.md"}));
    panel->invertMarks();
    // Both text files were marked, so inverting clears them. c.md is out of sight and keeps its
    // mark.
    EXPECT_EQ(marks(), QSet<QByteArray>{"c.md"});
    // With no marked row in sight, commands take the cursor item.
    acted.clear();
    for (const FileItem& item : panel->operationItems())
        acted << QString::fromUtf8(item.name);
    EXPECT_EQ(acted, QStringList{QString::fromUtf8(cursorName())});
    EXPECT_FALSE(panel->statusText().contains(u("marked"))) << panel->statusText().toStdString();
    panel->markAll();
    panel->unmarkAll();
    // Marking and then unmarking everything leads back to the same set only if neither step
    // touches the hidden c.md.
    EXPECT_EQ(marks(), QSet<QByteArray>{"c.md"});
    // Escape shows the hidden mark again, counted.
    key(Qt::Key_Escape);
    // The one mark left is c.md with its 3 bytes.
    EXPECT_TRUE(panel->statusText().startsWith(u("1 marked \u2014 3 bytes")))
        << panel->statusText().toStdString();
}

TEST_F(QuickFilterTest, ReloadsKeepTheFilterAndAnotherFolderDropsIt) {
    tree.create({"keep1", "other1", "keepdir/", "keepdir/inner", "keepdir/more"});
    openActive(tree.path());
    filter(u("keep"));
    QTest::keyClick(field(), Qt::Key_Return);
    // Folders come before files, so keepdir is ahead of keep1.
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("keepdir"), u("keep1")}));
    // The folder watcher reads the folder again.
    touch("keep2");
    touch("other2");
    // Waits for keep2, since other2 does not match the filter and never gets a row to wait for.
    ASSERT_TRUE(eventually([&] { return rowOf("keep2") >= 0; }, 10000));
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("keepdir"), u("keep1"), u("keep2")}));
    // Refresh.
    panel->moveCursor(rowOf("keep2"));
    // The reload starts with the cursor on an item other than the first, so losing the position
    // would be noticed.
    panel->reload();
    ASSERT_TRUE(eventually([&] { return !panel->isLoading(); }, 10000));
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("keepdir"), u("keep1"), u("keep2")}));
    EXPECT_EQ(cursorName(), QByteArray("keep2"));
    // keepdir, keep1 and keep2 match, out of five items with other1 and other2.
    EXPECT_TRUE(panel->statusText().startsWith(u("3 of 5 shown")))
        << panel->statusText().toStdString();
    EXPECT_TRUE(field()->isVisible());

    panel->moveCursor(rowOf("keepdir"));
    key(Qt::Key_Return);
    ASSERT_EQ(panel->currentURL().path(), tree.path("keepdir"));
    // Neither name contains "keep", so a filter carried along would leave only the ".." row.
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("inner"), u("more")}));
    EXPECT_TRUE(panel->filterText().isEmpty());
    EXPECT_FALSE(field()->isVisible());
    EXPECT_FALSE(panel->statusText().contains(u("shown")));
    key(Qt::Key_Backspace);
    // All five items and "..": going back does not bring the old filter back either.
    EXPECT_EQ(panel->model()->count(), 6);
    EXPECT_EQ(cursorName(), QByteArray("keepdir"));
}

TEST_F(QuickFilterTest, TheFlatViewOfTheFolderKeepsTheFilterOnItsPaths) {
    tree.create({"a/x.txt", "a/y.md", "z.txt", "w.md"});
    openActive(tree.path());
    filter(u("*.txt"));
    panel->toggleFlat();
    // Rows can still move after loading, so the sorting has to be over as well.
    ASSERT_TRUE(eventually([&] { return !panel->isLoading() && !panel->isSorting(); }, 10000));
    QStringList rows = rowNames();
    // Sorted here because the test is about which rows remain and not about their order.
    rows.sort();
    // The items of folder "a" appear by their path from the top, and "a" has no row of its own.
    EXPECT_EQ(rows, (QStringList{u(".."), u("a/x.txt"), u("z.txt")}));
    EXPECT_EQ(panel->filterText(), u("*.txt"));
    EXPECT_TRUE(field()->isVisible());
}
