/*
 * Drives the in-place rename of a panel row with simulated key presses and checks the outcome on
 * disk, in the cursor, in the focus and in the alerts. Each test fills the temporary tree, opens
 * it in the panel, starts an edit on one row and ends it with Return, Escape or a change of focus.
 * An edit is seen from two sides that have to agree: the line edit in the view and the panel's
 * `renaming()`, which is set only while an edit is open.
 */
#include "PanelFixture.h"
#include "Printers.h"

#include "panels/PanelModel.h"
#include "panels/ui/InPlaceRename.h"
#include "panels/ui/PanelTableView.h"

#include <QLineEdit>
#include <QTest>

namespace {
// Starts the rename of `name` and waits until its field has the focus.
QLineEdit* beginRenameOf(PanelView& view, const char* name) {
    PanelController& panel = *view.controller();
    // The cursor has to move first: `beginRename` takes no name and works on the cursor's row.
    panel.moveCursor(panel.model()->rowOf(QByteArray(name)));
    panel.beginRename();
    QLineEdit* field = InPlaceRename::of(&view)->editor();
    // Null when no edit was opened; callers assert on it before they type.
    if (field)
        waitFor([field] { return field->hasFocus(); });
    return field;
}
} // namespace

TEST_F(PanelTest, RenameSelectsTheBaseNameAndFollowsTheItem) {
    tree.create({"report.txt=R", "zzz"});
    open(tree.path());
    QLineEdit* field = beginRenameOf(*view, "report.txt");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("report.txt"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("report"));
    ASSERT_TRUE(panel->renaming());
    EXPECT_EQ(panel->renaming()->name, QByteArray("report.txt"));

    // Only "report" is selected, so typing "notes" replaces that and leaves ".txt" standing: the
    // result is "notes.txt".
    QTest::keyClicks(field, QStringLiteral("notes"));
    QTest::keyClick(field, Qt::Key_Return);
    // Read without waiting: the rename is expected to be done by the time the key click returns.
    EXPECT_EQ(tree.read("notes.txt"), "R");
    EXPECT_FALSE(tree.exists("report.txt"));
    EXPECT_EQ(cursorName(), QByteArray("notes.txt"));
    EXPECT_FALSE(panel->renaming());
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(waitFor([&] { return view->tableView()->hasFocus(); }));
}

// Edits that change nothing: Escape, the same name, only spaces. No alert,
// the file stays, the cursor stays on it and the table gets the focus back.
TEST_F(PanelTest, RenameThatChangesNothing) {
    struct Row {
        const char* typed; // replaces the whole text
        Qt::Key key;
    };
    const Row rows[] = {
        {"other.txt", Qt::Key_Escape},
        {"report.txt", Qt::Key_Return},
        {"   ", Qt::Key_Return},
        {"", Qt::Key_Return},
    };
    tree.create({"report.txt=R"});
    open(tree.path());
    // The rows share one file, so each relies on the one before having left "report.txt" in place.
    for (const Row& row : rows) {
        QLineEdit* field = beginRenameOf(*view, "report.txt");
        ASSERT_NE(field, nullptr) << row.typed;
        // The edit opens with the base name alone selected; without this, typing "other.txt" would
        // give "other.txt.txt".
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(row.typed));
        QTest::keyClick(field, row.key);
        EXPECT_EQ(tree.read("report.txt"), "R") << row.typed;
        EXPECT_EQ(cursorName(), QByteArray("report.txt")) << row.typed;
        EXPECT_TRUE(waitFor([&] { return view->tableView()->hasFocus(); })) << row.typed;
        EXPECT_FALSE(panel->renaming());
    }
    EXPECT_EQ(rowNames(), strs({"..", "report.txt"}));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QStringLiteral("\n")).toStdString();
}

TEST_F(PanelTest, RenameFailuresKeepTheOldName) {
    struct Row {
        const char* typed;
        const char* alert;
    };
    const Row rows[] = {
        {"a/b.txt", "Rename failed|A name cannot contain “/”. Use F6 to move."},
        {"taken.txt", "Rename failed|File exists"},
    };
    tree.create({"report.txt=R", "taken.txt=T"});
    open(tree.path());
    for (const Row& row : rows) {
        // Dropped for each row, so that the comparison below sees this row's alert alone.
        alerts.clear();
        QLineEdit* field = beginRenameOf(*view, "report.txt");
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(row.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(alerts, strs({row.alert})) << row.typed;
        EXPECT_EQ(tree.read("report.txt"), "R");
        // The name clash must not overwrite the file that already holds the name.
        EXPECT_EQ(tree.read("taken.txt"), "T");
        EXPECT_EQ(cursorName(), QByteArray("report.txt"));
    }
}

// Moving the focus elsewhere ends the edit with the rename, and the focus
// stays where it went.
TEST_F(PanelTest, RenameEndsWhenTheFocusLeaves) {
    tree.create({"old.txt=O"});
    open(tree.path());
    QLineEdit* field = beginRenameOf(*view, "old.txt");
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("new.txt"));
    // No Return is pressed; losing the focus is all that commits the new name.
    view->pathField()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return tree.exists("new.txt"); }));
    EXPECT_FALSE(tree.exists("old.txt"));
    EXPECT_TRUE(view->pathField()->hasFocus());
}

// The old name's bytes reach the rename untouched, whatever they decode to.
TEST_F(PanelTest, RenameKeepsTheBytesOfANameThatIsNotUtf8) {
    tree.create({"\xff\xfe.bin=X"});
    open(tree.path());
    // The bytes ff fe are not valid UTF-8, so the text in the field cannot be turned back into
    // them; the old name has to come from the item itself.
    QLineEdit* field = beginRenameOf(*view, "\xff\xfe.bin");
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("clean.bin"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(tree.read("clean.bin"), "X");
    EXPECT_FALSE(tree.exists("\xff\xfe.bin"));
}

TEST_F(PanelTest, RenameOnTheParentRowDoesNothing) {
    tree.create({"a"});
    open(tree.path());
    // Row 0 is "..", which stands above the folder's own entries.
    panel->moveCursor(0);
    panel->beginRename();
    EXPECT_EQ(InPlaceRename::of(view.get())->editor(), nullptr);
    EXPECT_FALSE(panel->renaming());
}
