/*
 * Tests what a panel puts into a drag and what it does with a drop. Locations are packed into mime
 * data by dragOf(), then given to PanelDragDrop to find the target folder, decide on an action or
 * carry the drop out. The outcome is read from the returned action and from the drops and links
 * recorded by the fixture's delegate. The last test sends real drag events to the table and
 * answers its menu. Tests that change the stored drop setting hold a DropChoiceGuard, because that
 * setting is shared by the whole process.
 */
#include "PanelFixture.h"
#include "Printers.h"

#include "panels/PanelModel.h"
#include "panels/ui/PanelDragDrop.h"
#include "panels/ui/PanelTableView.h"
#include "settings/DropSetting.h"
#include "settings/Preferences.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <memory>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reduces locations to raw path bytes, so comparisons also hold for names that are not valid
// UTF-8.
QByteArrayList pathsOf(const QList<Location>& locations) {
    QByteArrayList paths;
    for (const Location& location : locations)
        paths << location.path();
    return paths;
}

// A folder on another file system than the test tree (a tmpfs), removed with the object.
class OtherVolume {
public:
    OtherVolume() {
        QByteArray templ("/dev/shm/quorvane-drop-XXXXXX");
        // mkdtemp replaces the X's in the buffer itself, so templ holds the real path afterwards.
        // On failure m_path stays empty, which the test checks and the destructor uses to skip the
        // removal.
        if (mkdtemp(templ.data()))
            m_path = templ;
    }
    ~OtherVolume() {
        if (!m_path.isEmpty())
            removeTree(m_path);
    }
    const QByteArray& path() const { return m_path; }

private:
    QByteArray m_path;
};

dev_t deviceOf(const QByteArray& path) {
    struct stat st {};
    ::stat(path.constData(), &st);
    return st.st_dev;
}

// Takes ownership of the raw pointer from dragData(), which is null for an empty list.
std::unique_ptr<QMimeData> dragOf(const QList<Location>& locations) {
    return std::unique_ptr<QMimeData>(PanelDragDrop::dragData(locations));
}
} // namespace

TEST_F(PanelTest, DragCarriesAllMarkedItemsOnlyFromAMarkedRow) {
    tree.create({"a", "b", "c", "d"});
    open(tree.path());
    for (const char* name : {"a", "b", "c"}) {
        panel->moveCursor(rowOf(name));
        panel->toggleMarkAtCursor(false);
    }
    // The row that was grabbed comes first, then the other marked rows in table order: grabbing b
    // gives b, a, c.
    EXPECT_EQ(pathsOf(PanelDragDrop::draggedLocations(*panel, rowOf("b"))),
              (QByteArrayList{tree.path("b"), tree.path("a"), tree.path("c")}));
    // The unmarked d travels alone, although three other rows are marked.
    EXPECT_EQ(pathsOf(PanelDragDrop::draggedLocations(*panel, rowOf("d"))),
              QByteArrayList{tree.path("d")});
    EXPECT_TRUE(PanelDragDrop::draggedLocations(*panel, 0).isEmpty()); // ".."
    EXPECT_EQ(PanelDragDrop::dragData({}), nullptr);
}

// File locations go out as text/uri-list and come back byte for byte.
TEST_F(PanelTest, DraggedLocationsSurviveTheUriList) {
    // Each odd name would break a naive list: bytes that are not UTF-8, a newline, which separates
    // entries in text/uri-list, and the characters #, % and ?, which have a meaning of their own
    // in a URI.
    const QList<Location> locations{
        Location::local("/tmp/plain.txt"), Location::local("/tmp/\xff\xfe odd"),
        Location::local("/tmp/line\nbreak"), Location::local("/tmp/-dash #%?.txt")};
    const std::unique_ptr<QMimeData> data = dragOf(locations);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_EQ(pathsOf(PanelDragDrop::droppedURLs(data.get())), pathsOf(locations));
}

TEST_F(PanelTest, DropFolderFollowsTheRowUnderThePointer) {
    tree.create({"here/sub/", "here/file.txt"});
    open(tree.path("here"));
    struct Row {
        const char* row;
        bool onRow;
        QByteArray expected;
    };
    // Only a drop on a folder row goes into that folder. Between rows, or on a file, the target is
    // the folder shown, and on ".." it is the parent of that folder.
    const Row rows[] = {
        {"..", true, tree.path()},
        {"sub", true, tree.path("here/sub")},
        {"sub", false, tree.path("here")},
        {"file.txt", true, tree.path("here")},
    };
    for (const Row& row : rows) {
        const PanelDragDrop::DropPoint point{rowOf(row.row), row.onRow};
        EXPECT_EQ(PanelDragDrop::dropFolder(*panel, point).path(), row.expected) << row.row;
    }
    // Row -1 stands for a point that is over no row.
    EXPECT_EQ(PanelDragDrop::dropFolder(*panel, {-1, false}).path(), tree.path("here"));
}

TEST_F(PanelTest, DropDecisions) {
    tree.create({"here/sub/", "here/file.txt", "elsewhere/x.txt", "elsewhere/y.txt"});
    open(tree.path("here"));
    const Location x = Location::local(tree.path("elsewhere/x.txt"));
    const Location inHere = Location::local(tree.path("here/file.txt"));
    const Location sub = Location::local(tree.path("here/sub"));
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    struct Row {
        const char* what;
        QList<Location> sources;
        PanelDragDrop::DropPoint point;
        Qt::DropActions allowed;
        Qt::KeyboardModifiers modifiers;
        Qt::DropAction expected;
    };
    const int subRow = rowOf("sub");
    // The sources and the panel share one volume, so a plain drop moves. A modifier overrides
    // that, and a source that allows only copying turns the move into a copy. A drop that would
    // leave the item where it is, or put a folder into itself, is ignored.
    const Row rows[] = {
        {"same volume moves", {x}, {-1, false}, both, Qt::NoModifier, Qt::MoveAction},
        {"Ctrl copies", {x}, {-1, false}, both, Qt::ControlModifier, Qt::CopyAction},
        {"Shift moves", {x}, {-1, false}, both, Qt::ShiftModifier, Qt::MoveAction},
        {"copy when move is not allowed",
         {x},
         {-1, false},
         Qt::CopyAction,
         Qt::NoModifier,
         Qt::CopyAction},
        {"already in the folder", {inHere}, {-1, false}, both, Qt::NoModifier, Qt::IgnoreAction},
        {"a folder onto itself", {sub}, {subRow, true}, both, Qt::NoModifier, Qt::IgnoreAction},
        {"into a subfolder", {inHere}, {subRow, true}, both, Qt::NoModifier, Qt::MoveAction},
    };
    for (const Row& row : rows) {
        const std::unique_ptr<QMimeData> data = dragOf(row.sources);
        const PanelDragDrop::Decision decision =
            PanelDragDrop::decide(*panel, data.get(), row.point, row.allowed, row.modifiers);
        EXPECT_EQ(decision.action, row.expected) << row.what;
    }

    // The panel inside the folder being dropped: a folder cannot go into its own subfolder.
    open(tree.path("here/sub"));
    // The panel now shows here/sub while "here" itself is dragged, so the target lies below the
    // source.
    const std::unique_ptr<QMimeData> parent = dragOf({Location::local(tree.path("here"))});
    EXPECT_EQ(PanelDragDrop::decide(*panel, parent.get(), {-1, false}, both, Qt::NoModifier).action,
              Qt::IgnoreAction);
}

TEST_F(PanelTest, DropFromAnotherVolumeCopiesUnlessShiftIsHeld) {
    OtherVolume volume;
    // An empty path means the temporary folder could not be made, and the rest would then test
    // nothing.
    ASSERT_FALSE(volume.path().isEmpty());
    tree.create({"here/"});
    // On a shared device a plain drop would move, and the copy expected below would fail for the
    // wrong reason.
    ASSERT_NE(deviceOf(volume.path()), deviceOf(tree.path("here")))
        << "the test needs /dev/shm on a file system of its own";
    const QByteArray file = volume.path() + "/far.txt";
    // Creates an empty file. If open() fails it returns -1, close(-1) fails as well, and the one
    // assertion catches both.
    ASSERT_EQ(::close(::open(file.constData(), O_CREAT | O_WRONLY, 0644)), 0);
    open(tree.path("here"));
    const std::unique_ptr<QMimeData> data = dragOf({Location::local(file)});
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    EXPECT_EQ(PanelDragDrop::decide(*panel, data.get(), {-1, false}, both, Qt::NoModifier).action,
              Qt::CopyAction);
    EXPECT_EQ(
        PanelDragDrop::decide(*panel, data.get(), {-1, false}, both, Qt::ShiftModifier).action,
        Qt::MoveAction);
}

// A drop on a folder row reaches the window with that folder; a drop near a
// row's edge counts as between rows.
TEST_F(PanelTest, DropOnAFolderRowGoesToTheDelegate) {
    tree.create({"here/sub/", "elsewhere/x.txt", "elsewhere/y.txt"});
    open(tree.path("here"));
    const std::unique_ptr<QMimeData> data = dragOf({Location::local(tree.path("elsewhere/x.txt")),
                                                    Location::local(tree.path("elsewhere/y.txt"))});
    PanelTableView* table = view->tableView();
    const QRect subRect = table->visualRect(panel->model()->index(rowOf("sub"), 0));
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    // One pixel below the top edge of the row is still the zone between rows, while the centre
    // used next is on the row.
    EXPECT_FALSE(table->dropPointAt(QPoint(subRect.center().x(), subRect.top() + 1)).onRow);
    // Ctrl is held so that the result differs from the plain same-volume drop, which would be a
    // move.
    EXPECT_EQ(PanelDragDrop::acceptDrop(*panel, data.get(), table->dropPointAt(subRect.center()),
                                        both, Qt::ControlModifier),
              Qt::CopyAction);
    // The entry is indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(delegate.drops.size(), 1);
    EXPECT_EQ(delegate.drops[0].into.path(), tree.path("here/sub"));
    EXPECT_FALSE(delegate.drops[0].move);
    EXPECT_EQ(pathsOf(delegate.drops[0].urls),
              (QByteArrayList{tree.path("elsewhere/x.txt"), tree.path("elsewhere/y.txt")}));

    // Dropping them back where they are is refused and reaches nobody.
    open(tree.path("elsewhere"));
    // The delegate belongs to the fixture and outlives the reopened panel, so its count still
    // includes the first drop and must stay at 1.
    EXPECT_EQ(PanelDragDrop::acceptDrop(*panel, data.get(), {-1, false}, both, Qt::NoModifier),
              Qt::IgnoreAction);
    EXPECT_EQ(delegate.drops.size(), 1);
}

namespace {
// Restores the stored drop choice when a test ends.
struct DropChoiceGuard {
    // Being a destructor, this also runs when a failed ASSERT returns early from the test.
    ~DropChoiceGuard() { DropSetting::set(DropSetting::Choice::byVolume, Preferences::standard()); }
};
} // namespace

TEST_F(PanelTest, APlainDropDoesWhatTheDropSettingSays) {
    DropChoiceGuard guard;
    tree.create({"here/", "elsewhere/x.txt"});
    open(tree.path("here"));
    const std::unique_ptr<QMimeData> data = dragOf({Location::local(tree.path("elsewhere/x.txt"))});
    const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
    using Choice = DropSetting::Choice;
    struct Row {
        Choice choice;
        Qt::KeyboardModifiers modifiers;
        Qt::DropAction expected;
        bool ask;
    };
    // A stored choice of copy replaces the rule by volume, but Shift still moves. With "ask", the
    // question is raised only for a drop without modifiers; the action reported along with it is
    // the one the volume rule gives, here a move. Ctrl or Shift settles the matter without asking.
    const Row rows[] = {
        {Choice::byVolume, Qt::NoModifier, Qt::MoveAction, false},
        {Choice::copy, Qt::NoModifier, Qt::CopyAction, false},
        {Choice::copy, Qt::ShiftModifier, Qt::MoveAction, false},
        {Choice::ask, Qt::NoModifier, Qt::MoveAction, true},
        {Choice::ask, Qt::ControlModifier, Qt::CopyAction, false},
        {Choice::ask, Qt::ShiftModifier, Qt::MoveAction, false},
    };
    for (const Row& row : rows) {
        DropSetting::set(row.choice, Preferences::standard());
        const PanelDragDrop::Decision decision =
            PanelDragDrop::decide(*panel, data.get(), {-1, false}, both, row.modifiers);
        EXPECT_EQ(decision.action, row.expected) << int(row.choice) << " " << int(row.modifiers);
        EXPECT_EQ(decision.ask, row.ask) << int(row.choice) << " " << int(row.modifiers);
    }
}

// A drop onto the real table with the setting on "ask": the menu comes up and
// the entry clicked decides.
TEST_F(PanelTest, AnAskingDropShowsTheMenuAndDoesWhatIsChosen) {
    DropChoiceGuard guard;
    DropSetting::set(DropSetting::Choice::ask, Preferences::standard());
    tree.create({"here/", "elsewhere/x.txt"});
    open(tree.path("here"));
    PanelTableView* table = view->tableView();
    struct Row {
        const char* entry;
        int drops;
        int links;
        bool accepted;
        bool move;
    };
    // Copy and Move arrive as drops that differ in the move flag. Link arrives in the separate
    // links list and still counts as accepted, whereas Cancel reaches neither list and leaves the
    // event unaccepted.
    const Row rows[] = {
        {"Copy Here", 1, 0, true, false},
        {"Move Here", 1, 0, true, true},
        {"Link Here", 0, 1, true, false},
        {"Cancel", 0, 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        // One delegate serves all four rows, so the records of the previous row have to go first.
        delegate.drops.clear();
        delegate.links.clear();
        QStringList entries;
        bool clicked = false;
        // Queued before the drop is sent, because sending it does not return until the menu has
        // been answered. The timer fires in the event loop that runs while the menu is open, and
        // the click made there lets the drop finish.
        QTimer::singleShot(0, [&] {
            QMenu* menu = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->isVisible() && widget->objectName() == QStringLiteral("dropMenu"))
                    menu = qobject_cast<QMenu*>(widget);
            // Leaves clicked false, which the assertion after the drop reports as a missing menu.
            if (!menu)
                return;
            for (QAction* action : menu->actions()) {
                // Separators have no text of their own and would otherwise add entries to the
                // expected four.
                if (!action->isSeparator())
                    entries << action->text();
                if (action->text() == QString::fromUtf8(row.entry)) {
                    clicked = true;
                    // actionGeometry() is in the menu's own coordinates, as mouseClick() expects
                    // for its target widget.
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                }
            }
        });
        // The events below hold only a plain pointer to this data, so it has to outlive both of
        // them.
        const std::unique_ptr<QMimeData> data =
            dragOf({Location::local(tree.path("elsewhere/x.txt"))});
        // Qt delivers a drop only after the drag has entered the widget.
        QDropEvent drop(QPointF(10, table->viewport()->height() - 5),
                        Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        // Enters at the same point, with the same actions and data as the drop, so the table
        // judges both alike.
        QDragEnterEvent enter(drop.position().toPoint(), Qt::CopyAction | Qt::MoveAction,
                              data.get(), Qt::LeftButton, Qt::NoModifier);
        // Sent to the viewport, since that is the widget of a scroll area that receives drag and
        // drop events.
        QApplication::sendEvent(table->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QApplication::sendEvent(table->viewport(), &drop);
        ASSERT_TRUE(clicked) << "no drop menu";
        EXPECT_EQ(entries, (QStringList{QStringLiteral("Copy Here"), QStringLiteral("Move Here"),
                                        QStringLiteral("Link Here"), QStringLiteral("Cancel")}));
        EXPECT_EQ(drop.isAccepted(), row.accepted);
        ASSERT_EQ(delegate.drops.size(), row.drops);
        ASSERT_EQ(delegate.links.size(), row.links);
        if (row.drops) {
            EXPECT_EQ(delegate.drops[0].move, row.move);
            // The drop point is 5 pixels above the bottom of the viewport. "here" is empty, so its
            // only row is ".." far above, and the target is the folder shown.
            EXPECT_EQ(delegate.drops[0].into.path(), tree.path("here"));
        }
        if (row.links) {
            EXPECT_EQ(pathsOf(delegate.links[0].urls),
                      QByteArrayList{tree.path("elsewhere/x.txt")});
        }
    }
}
