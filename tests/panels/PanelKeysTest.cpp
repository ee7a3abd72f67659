#include "PanelFixture.h"
#include "Printers.h"

#include "panels/PanelModel.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/QuickSearch.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

namespace {
// Settings outlive a test when several run in one process: a test that turns
// Space's advance off turns it back on, or later tests mark one row at a time.
struct SpaceStaysPut {
    SpaceStaysPut() { Settings::set(Settings::spaceAdvances, false, Preferences::standard()); }
    ~SpaceStaysPut() { Settings::set(Settings::spaceAdvances, true, Preferences::standard()); }
};
} // namespace

TEST_F(PanelTest, SpaceMarksAndAdvancesUnlessTheSettingIsOff) {
    tree.create({"a", "b", "c"});
    open(tree.path());
    key(Qt::Key_Space); // on "..": nothing marked, cursor moves down
    EXPECT_TRUE(panel->model()->marks().isEmpty());
    EXPECT_EQ(cursorName(), QByteArray("a"));
    key(Qt::Key_Space);
    EXPECT_EQ(panel->model()->marks(), QSet<QByteArray>{"a"});
    EXPECT_EQ(cursorName(), QByteArray("b"));
    key(Qt::Key_End);
    key(Qt::Key_Space); // the last row is marked and the cursor stays
    EXPECT_EQ(cursorName(), QByteArray("c"));
    EXPECT_TRUE(panel->model()->isMarked("c"));

    const SpaceStaysPut spaceStaysPut;
    key(Qt::Key_Home);
    key(Qt::Key_Down);
    key(Qt::Key_Space); // unmarks a, stays there
    EXPECT_EQ(cursorName(), QByteArray("a"));
    EXPECT_EQ(panel->model()->marks(), QSet<QByteArray>{"c"});
}

TEST_F(PanelTest, CtrlAMarksEverythingWithoutMovingTheCursor) {
    tree.create({"d/", "x", "y"});
    open(tree.path());
    panel->moveCursor(rowOf("x"));
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(panel->model()->marks(), (QSet<QByteArray>{"d", "x", "y"}));
    EXPECT_EQ(cursorName(), QByteArray("x"));
    EXPECT_EQ(view->tableView()->selectionModel()->selectedRows().size(), 1);
}

TEST_F(PanelTest, PageKeysMoveByTheVisibleRowsLessOneAndHomeEndToTheEdges) {
    for (int i = 0; i < 60; ++i)
        tree.create("f" + std::to_string(100 + i));
    open(tree.path());
    const int visible = view->tableView()->visibleRowCount();
    ASSERT_GT(visible, 3);
    key(Qt::Key_PageDown);
    EXPECT_EQ(panel->cursorRow(), visible - 1);
    key(Qt::Key_PageDown);
    EXPECT_EQ(panel->cursorRow(), 2 * (visible - 1));
    key(Qt::Key_PageUp);
    EXPECT_EQ(panel->cursorRow(), visible - 1);
    key(Qt::Key_End);
    EXPECT_EQ(panel->cursorRow(), panel->model()->count() - 1);
    key(Qt::Key_PageDown);
    EXPECT_EQ(panel->cursorRow(), panel->model()->count() - 1);
    key(Qt::Key_Home);
    EXPECT_EQ(panel->cursorRow(), 0);

    // A window showing a single row still moves by one.
    view->tableView()->setFixedHeight(view->tableView()->horizontalHeader()->height() + 24);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->tableView()->visibleRowCount(), 1);
    key(Qt::Key_PageDown);
    EXPECT_EQ(panel->cursorRow(), 1);
}

TEST_F(PanelTest, TabGivesTheFocusToTheOtherPanel) {
    tree.create({"f"});
    open(tree.path());
    // Both panels in one window, as in the program.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    PanelView other(QStringLiteral("right"));
    layout->addWidget(view.get());
    layout->addWidget(&other);
    const auto detach = qScopeGuard([&] {
        other.setParent(nullptr);
        view->setParent(nullptr);
    });
    delegate.other = other.controller();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    panel->focusTable();
    ASSERT_TRUE(waitFor([&] { return view->tableView()->hasFocus(); }));
    EXPECT_EQ(delegate.active, panel);
    key(Qt::Key_Tab);
    EXPECT_TRUE(waitFor([&] { return other.tableView()->hasFocus(); }));
    EXPECT_EQ(panel->currentURL().path(), tree.path());
}

TEST_F(PanelTest, ReturnOnAFileOpensItWithTheDesktop) {
    tree.create({"archive.zip", "notes.txt"});
    open(tree.path());
    panel->moveCursor(rowOf("notes.txt"));
    // Enter on the numeric keypad has its own key code and carries the keypad modifier; it has to
    // open files as well.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(desktopOpened.size(), 1);
    EXPECT_EQ(desktopOpened[0].path(), tree.path("notes.txt"));
    EXPECT_EQ(panel->currentURL().path(), tree.path());
}

TEST_F(PanelTest, TypingANameMovesTheCursorToIt) {
    tree.create({"alpha", "beta", "Bravo", "gamma"});
    open(tree.path());
    QTest::keyClicks(view->tableView(), QStringLiteral("br"));
    EXPECT_EQ(cursorName(), QByteArray("Bravo"));
}

TEST_F(PanelTest, QuickSearchFindsFromTheTopAndShowsWhatWasTyped) {
    tree.create({"blob1", "blob10", "blob2", "blob4", "other"});
    open(tree.path());
    PanelTableView* table = view->tableView();
    QuickSearch* search = table->quickSearch();
    // The rows: "..", blob1, blob2, blob4, blob10, other (numbers in order).
    struct Row {
        const char* cursor;
        const char* typed;
        const char* lands;
        const char* shows;
    };
    const Row rows[] = {
        {"blob4", "blob1", "blob1", "blob1"}, // not blob10, the next one below the cursor
        {"other", "blob1", "blob1", "blob1"}, {"blob2", "BLOB10", "blob10", "BLOB10"},
        {"blob10", "blo", "blob1", "blo"}, // a prefix: the first from the top
        {"other", "bbb", "blob4", "b"},    // the same letter again steps on...
        {"other", "bbbbb", "blob1", "b"},  // ...wrapping round past the end
        {"blob2", "xyz", "blob2", "xyz"},  // nothing found: the cursor stays
    };
    for (const Row& row : rows) {
        search->close();
        panel->moveCursor(rowOf(row.cursor));
        QTest::keyClicks(table, QString::fromUtf8(row.typed));
        EXPECT_EQ(cursorName(), QByteArray(row.lands)) << row.typed << " from " << row.cursor;
        EXPECT_TRUE(search->field()->isVisible()) << row.typed;
        EXPECT_EQ(search->field()->text(), QString::fromUtf8(row.shows)) << row.typed;
    }

    // Backspace shortens the search instead of leaving the folder.
    search->close();
    QTest::keyClicks(table, QStringLiteral("blob10"));
    EXPECT_EQ(cursorName(), QByteArray("blob10"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(search->field()->text(), QStringLiteral("blob1"));
    EXPECT_EQ(cursorName(), QByteArray("blob1"));
    EXPECT_EQ(panel->currentURL().path(), tree.path());

    // Escape closes the field and nothing else.
    key(Qt::Key_Escape);
    EXPECT_FALSE(search->field()->isVisible());
    EXPECT_EQ(cursorName(), QByteArray("blob1"));
    // A new search starts afresh.
    QTest::keyClicks(table, QStringLiteral("o"));
    EXPECT_EQ(cursorName(), QByteArray("other"));

    // A key that does not type (Up) closes it and moves as usual.
    key(Qt::Key_Up);
    EXPECT_FALSE(search->field()->isVisible());
    EXPECT_EQ(cursorName(), QByteArray("blob10"));

    // And a pause closes it by itself.
    QTest::keyClicks(table, QStringLiteral("blob2"));
    ASSERT_TRUE(search->field()->isVisible());
    EXPECT_TRUE(waitFor([&] { return !search->field()->isVisible(); }));
    QTest::keyClicks(table, QStringLiteral("blob1"));
    EXPECT_EQ(search->field()->text(), QStringLiteral("blob1"));
    EXPECT_EQ(cursorName(), QByteArray("blob1"));
}

TEST_F(PanelTest, RightClickSelectsTheRowAndAsksTheWindowForAMenu) {
    tree.create({"a", "b"});
    open(tree.path());
    PanelTableView* table = view->tableView();
    const QRect rowRect = table->visualRect(panel->model()->index(rowOf("b"), 0));
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, rowRect.center(),
                            table->viewport()->mapToGlobal(rowRect.center()));
    QCoreApplication::sendEvent(table->viewport(), &onRow);
    EXPECT_EQ(delegate.contextMenus, 1);
    EXPECT_EQ(cursorName(), QByteArray("b"));

    const QPoint below(rowRect.center().x(), rowRect.bottom() + 200);
    QContextMenuEvent belowRows(QContextMenuEvent::Mouse, below,
                                table->viewport()->mapToGlobal(below));
    QCoreApplication::sendEvent(table->viewport(), &belowRows);
    EXPECT_EQ(delegate.contextMenus, 1);
}

TEST_F(PanelTest, ClickingColumnHeadersSortsAndRemembersTheOrder) {
    tree.create({"dir/", "big#3000", "small#10", "mid.txt#500"});
    open(tree.path());
    QHeaderView* header = view->tableView()->horizontalHeader();
    const auto click = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    click(PanelModel::sizeColumn);
    EXPECT_EQ(rowNames(), (strs({"..", "dir", "small", "mid.txt", "big"})));
    click(PanelModel::sizeColumn);
    EXPECT_EQ(rowNames(), (strs({"..", "dir", "big", "mid.txt", "small"})));
    EXPECT_EQ(Preferences::standard().value(QStringLiteral("left.sort")).toString(),
              QStringLiteral("size:0"));

    PanelView again(QStringLiteral("left"));
    again.controller()->openSelectedTab();
    EXPECT_EQ(again.controller()->model()->sortDescriptor().stored(), QStringLiteral("size:0"));
    EXPECT_EQ(again.tableView()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    click(PanelModel::nameColumn); // a new column starts ascending
    EXPECT_EQ(Preferences::standard().value(QStringLiteral("left.sort")).toString(),
              QStringLiteral("name:1"));
}

TEST_F(PanelTest, DoubleClickOpensAndAClickBelowTheRowsKeepsTheCursor) {
    tree.create({"inner/", "file"});
    open(tree.path());
    PanelTableView* table = view->tableView();
    panel->moveCursor(rowOf("file"));
    const QRect last = table->visualRect(panel->model()->index(rowOf("file"), 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      QPoint(last.center().x(), last.bottom() + 100));
    EXPECT_EQ(cursorName(), QByteArray("file"));

    const QRect folder = table->visualRect(panel->model()->index(rowOf("inner"), 0));
    // A double click arrives after the press and release of its first click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, folder.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, folder.center());
    EXPECT_EQ(panel->currentURL().path(), tree.path("inner"));
}

// Return and Ctrl+Down open the cursor item; Backspace and Ctrl+Up go up.
TEST_F(PanelTest, ReturnAndCtrlDownOpenBackspaceAndCtrlUpGoUp) {
    tree.create({"Docs/inner/", "file"});
    open(tree.path());
    panel->moveCursor(rowOf("Docs"));
    key(Qt::Key_Return);
    EXPECT_EQ(panel->currentURL().path(), tree.path("Docs"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(panel->currentURL().path(), tree.path());
    EXPECT_EQ(cursorName(), QByteArray("Docs"));
    // Ctrl+Down opens like Return; Ctrl+Up goes up like Backspace.
    key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(panel->currentURL().path(), tree.path("Docs"));
    key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(panel->currentURL().path(), tree.path());
}

// The table never goes without a selected row while it has rows: a Ctrl+click
// on the cursor row, which would deselect it, leaves the cursor where it is.
TEST_F(PanelTest, ACtrlClickOnTheCursorRowKeepsItSelected) {
    tree.create({"a", "b"});
    open(tree.path());
    panel->moveCursor(rowOf("b"));
    PanelTableView* table = view->tableView();
    const QRect row = table->visualRect(panel->model()->index(rowOf("b"), 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, row.center());
    EXPECT_EQ(cursorName(), QByteArray("b"));
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), rowOf("b"));
}

TEST_F(PanelTest, InsertMarksTheCursorItemAndMovesDownWhateverTheSpaceSetting) {
    tree.create({"a", "b"});
    open(tree.path());
    const SpaceStaysPut spaceStaysPut;
    key(Qt::Key_Insert); // on "..": nothing marked, the cursor still moves
    EXPECT_TRUE(panel->model()->marks().isEmpty());
    EXPECT_EQ(cursorName(), QByteArray("a"));
    key(Qt::Key_Insert);
    EXPECT_EQ(panel->model()->marks(), QSet<QByteArray>{"a"});
    EXPECT_EQ(cursorName(), QByteArray("b"));
    key(Qt::Key_Up);
    key(Qt::Key_Insert); // unmarks again
    EXPECT_TRUE(panel->model()->marks().isEmpty());
}

TEST_F(PanelTest, ShiftWithTheCursorKeysMarksTheRowsPassed) {
    for (int i = 0; i < 40; ++i)
        tree.create("f" + std::to_string(100 + i));
    open(tree.path());
    const auto marked = [this] {
        QList<QByteArray> names(panel->model()->marks().begin(), panel->model()->marks().end());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto range = [](int first, int last) {
        QList<QByteArray> names;
        for (int i = first; i <= last; ++i)
            names << QByteArray::number(100 + i).prepend('f');
        return names;
    };
    key(Qt::Key_Down); // onto f100
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(marked(), range(0, 1));
    EXPECT_EQ(cursorName(), QByteArray("f102"));

    key(Qt::Key_Up, Qt::ShiftModifier); // f102 left: marked, f101 stays marked
    EXPECT_EQ(marked(), range(0, 2));
    EXPECT_EQ(cursorName(), QByteArray("f101"));

    panel->unmarkAll();
    panel->moveCursor(rowOf("f110"));
    const int page = std::max(1, view->tableView()->visibleRowCount() - 1);
    ASSERT_LT(10 + page, 39) << "the table shows too many rows for this test";
    key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(marked(), range(10, 10 + page - 1));
    EXPECT_EQ(panel->cursorRow(), rowOf("f110") + page);

    panel->unmarkAll();
    panel->moveCursor(rowOf("f130"));
    key(Qt::Key_End, Qt::ShiftModifier); // to the end, the last row included
    EXPECT_EQ(marked(), range(30, 39));
    key(Qt::Key_Down, Qt::ShiftModifier); // cannot move: nothing changes
    EXPECT_EQ(marked(), range(30, 39));

    panel->unmarkAll();
    panel->moveCursor(rowOf("f138"));
    key(Qt::Key_Down, Qt::ShiftModifier); // onto the last row, which stays unmarked...
    EXPECT_EQ(marked(), range(38, 38));
    key(Qt::Key_Down, Qt::ShiftModifier); // ...until the cursor cannot go on
    EXPECT_EQ(marked(), range(38, 39));

    panel->unmarkAll();
    panel->moveCursor(rowOf("f103"));
    key(Qt::Key_Home, Qt::ShiftModifier); // up to "..", which is never marked
    EXPECT_EQ(marked(), range(0, 3));
    EXPECT_EQ(panel->cursorRow(), 0);

    panel->unmarkAll();
    panel->moveCursor(rowOf("f105"));
    key(Qt::Key_PageUp, Qt::ShiftModifier); // stops at "..": the rows it left
    EXPECT_EQ(marked(), range(0, 5));
    EXPECT_EQ(panel->cursorRow(), 0);
}

TEST_F(PanelTest, ShiftMarkingMeasuresTheMarkedFolders) {
    tree.create({"d/", "d/inner#5000", "e"});
    open(tree.path());
    key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(panel->model()->marks(), (QSet<QByteArray>{"d", "e"}));
    ASSERT_TRUE(waitFor([this] { return panel->model()->folderSizes().contains("d"); }));
    EXPECT_EQ(panel->model()->folderSizes().value("d"), 5000);
}
