/*
 * Drives the multi-rename window with real key and mouse events and checks its preview, the job
 * queue and the files on disk. A test creates files in the left folder, marks some or places the
 * cursor, opens the window, types masks and reads the preview back at once. Renaming and undoing
 * run as jobs, so their results are read only after waiting for the jobs. Files get distinct
 * contents where a test must tell which one ended up under which name.
 */
#include "AlertScript.h"
#include "BlockingWork.h"
#include "WindowFixture.h"

#include "panels/PanelController.h"
#include "rename/RenamePlan.h"
#include "rename/ui/MultiRenameWindow.h"
#include "window/ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

class MultiRenameTest : public WindowTest {
protected:
    // The rename window goes first, while everything the base fixture provides is still there.
    void TearDown() override {
        closeRenameWindow();
        WindowTest::TearDown();
    }

    // The multi-rename window that is open, if any.
    static MultiRenameWindow* renameWindow() { return shownWindow<MultiRenameWindow>(); }

    // Waits until the window object is deleted, not merely hidden: the QPointer turns null only
    // then. Returns at once if no window is open.
    void closeRenameWindow() {
        QPointer<MultiRenameWindow> open(renameWindow());
        if (!open)
            return;
        open->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 10000));
    }

    // Ctrl+M as the keyboard sends it to the panel table.
    MultiRenameWindow* pressControlM() {
        // The key goes to whatever widget has the focus, so the caller must have given it to the
        // panel table. The window is looked up without waiting and is null if the key did not open
        // it.
        pressOnFocus(Qt::Key_M, Qt::ControlModifier);
        return renameWindow();
    }

    // Replaces the whole text of the field with that object name. The old text is deleted first,
    // so an empty text leaves the field empty although no character is typed.
    static void type(MultiRenameWindow* window, const char* name, const QString& text) {
        auto* edit = field<QLineEdit>(window, name);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // The preview's rows: old name, new name, problem.
    static QList<QStringList> preview(MultiRenameWindow* window) {
        // Each row must have an item in all three columns, since the items are used without a null
        // check.
        auto* table = field<QTableWidget>(window, "preview");
        QList<QStringList> rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column)
                cells << table->item(row, column)->text();
            rows << cells;
        }
        return rows;
    }
};

// For valid UTF-8 only: a byte such as 0xff would turn into the replacement character, so such
// names are passed to the file helpers as plain bytes.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

TEST_F(MultiRenameTest, ControlMOpensItForTheMarkedItemsElseTheCursorItem) {
    tree.create({"left/a.txt", "left/b.txt", "left/c.md"});
    openActive();
    cursorOn(window->left(), "b.txt");
    MultiRenameWindow* renamer = pressControlM();
    ASSERT_NE(renamer, nullptr);
    // Nothing is marked, so only the cursor item is listed. The initial masks reproduce its name,
    // and keeping a name is not a problem.
    EXPECT_EQ(preview(renamer), (QList<QStringList>{{u("b.txt"), u("b.txt"), QString()}}));
    closeRenameWindow();

    // The main window has to be active again before it can receive keys, as the rename window had
    // taken over.
    window->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
    // Marks take precedence over the cursor, so b.txt is not listed this time.
    markInLeft({"a.txt", "c.md"});
    window->left()->focusTable();
    renamer = pressControlM();
    ASSERT_NE(renamer, nullptr);
    EXPECT_EQ(preview(renamer), (QList<QStringList>{{u("a.txt"), u("a.txt"), QString()},
                                                    {u("c.md"), u("c.md"), QString()}}));
    // Nothing changes yet: nothing to rename.
    EXPECT_FALSE(field<QPushButton>(renamer, "renameButton")->isEnabled());
}

TEST_F(MultiRenameTest, SwapsTwoNamesAndUndoes) {
    tree.create({"left/1.txt=one", "left/2.txt=two", "left/\xff-3.txt=three"});
    openActive();
    markInLeft({"1.txt", "2.txt", "\xff-3.txt"});
    ASSERT_TRUE(perform("multiRename"));
    MultiRenameWindow* renamer = renameWindow();
    ASSERT_NE(renamer, nullptr);
    // 1 -> 3, 2 -> 2, the third -> 1; plus a search the non-UTF-8 name only matches.
    type(renamer, "nameMask", u("[C][N2-]"));
    // The counter gives 3, 2, 1 to the rows in order, and [N2-] adds the name from its second
    // character on. For 1.txt and 2.txt nothing is left to add, giving 3.txt and 2.txt. In the
    // third name the byte 0xff counts as one character, so -3 remains and the result is 1-3.txt.
    field<QSpinBox>(renamer, "counterStart")->setValue(3);
    field<QSpinBox>(renamer, "counterStep")->setValue(-1);
    const QList<QStringList> shown = preview(renamer);
    ASSERT_EQ(shown.size(), 3);
    // mid(1) drops the old name and compares only the new name and the problem, which is empty
    // here.
    EXPECT_EQ(shown[0].mid(1), (QStringList{u("3.txt"), QString()}));
    EXPECT_EQ(shown[1].mid(1), (QStringList{u("2.txt"), QString()}));
    EXPECT_EQ(shown[2].mid(1), (QStringList{u("1-3.txt"), QString()}));
    auto* rename = field<QPushButton>(renamer, "renameButton");
    ASSERT_TRUE(rename->isEnabled());
    QTest::mouseClick(rename, Qt::LeftButton);
    ASSERT_TRUE(waitForJobs());
    auto* undo = field<QPushButton>(renamer, "undoButton");
    // Undo becomes available only once a rename has been done; the button is polled because it may
    // change a little after the job ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isEnabled(); }, 10000));
    EXPECT_EQ(read("left/3.txt"), "one");
    EXPECT_EQ(read("left/2.txt"), "two");
    EXPECT_EQ(read("left/1-3.txt"), "three");
    EXPECT_FALSE(exists("left/1.txt"));
    // The panel has to pick up the new names without being told to by the test, so this too is
    // polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(window->left()).contains(u("1-3.txt")); }));

    QTest::mouseClick(undo, Qt::LeftButton);
    ASSERT_TRUE(waitForJobs());
    // Undo is a job of its own, and once it is done there is nothing left to undo, so the button
    // goes off again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !undo->isEnabled(); }, 10000));
    EXPECT_EQ(read("left/1.txt"), "one");
    EXPECT_EQ(read("left/2.txt"), "two");
    EXPECT_EQ(read("left/\xff-3.txt"), "three"); // the same bytes as before
    EXPECT_FALSE(exists("left/3.txt"));
    EXPECT_FALSE(exists("left/1-3.txt"));
}

TEST_F(MultiRenameTest, ACollisionIsShownAndRefused) {
    tree.create({"left/a.txt=a", "left/b.txt=b", "left/taken.txt=t"});
    openActive();
    markInLeft({"a.txt", "b.txt"});
    ASSERT_TRUE(perform("multiRename"));
    MultiRenameWindow* renamer = renameWindow();
    ASSERT_NE(renamer, nullptr);
    auto* rename = field<QPushButton>(renamer, "renameButton");
    // Each mask spoils both rows: a constant gives both files the name same.txt, a slash cannot be
    // part of a file name, and an empty mask leaves no name at all.
    const struct {
        const char* mask;
        QStringList problems;
    } cases[] = {
        {"same", {RenamePlan::duplicate, RenamePlan::duplicate}},
        {"[N]x/", {RenamePlan::badCharacter, RenamePlan::badCharacter}},
        {"", {RenamePlan::emptyName, RenamePlan::emptyName}},
    };
    for (const auto& c : cases) {
        type(renamer, "nameMask", u(c.mask));
        // The empty case needs the extension mask cleared too, or the extension would still
        // contribute to the name.
        type(renamer, "extensionMask", c.mask[0] ? u("[E]") : QString());
        QStringList problems;
        for (const QStringList& row : preview(renamer))
            problems << row[2];
        EXPECT_EQ(problems, c.problems) << c.mask;
        EXPECT_FALSE(rename->isEnabled()) << c.mask;
    }
    // One of them onto a name someone else has: that row only.
    type(renamer, "extensionMask", u("[E]"));
    // Back to the plain name, so that only the search changes anything. ^a matches a.txt and makes
    // it taken.txt, a file that exists but is not being renamed; b.txt does not match and keeps
    // its name.
    type(renamer, "nameMask", u("[N]"));
    type(renamer, "search", u("^a"));
    renamer->findChild<QCheckBox*>(u("regularExpression"))->setChecked(true);
    type(renamer, "replacement", u("taken"));
    EXPECT_EQ(preview(renamer),
              (QList<QStringList>{{u("a.txt"), u("taken.txt"), RenamePlan::exists},
                                  {u("b.txt"), u("b.txt"), QString()}}));
    EXPECT_FALSE(rename->isEnabled());
    // Neither a click on the disabled button nor Return in a field may get round the refusal, so
    // no job may exist afterwards and both files must keep their contents.
    QTest::mouseClick(rename, Qt::LeftButton);
    QTest::keyClick(field<QLineEdit>(renamer, "replacement"), Qt::Key_Return);
    EXPECT_EQ(center.jobCount(), 0);
    EXPECT_EQ(read("left/a.txt"), "a");
    EXPECT_EQ(read("left/taken.txt"), "t");
    EXPECT_NE(renameWindow(), nullptr); // Return did not close it either
}

// A rename queued behind another job of the folder: cancelled while it
// waits, it never runs, and the window takes new input again; queued and
// let through, it renames.
TEST_F(MultiRenameTest, ARenameQueuedBehindAnotherJobCanBeCancelledOrRun) {
    tree.create({"left/a.txt=a"});
    openActive();
    cursorOn(window->left(), "a.txt");
    // Ownership is shared because the job reads the flag as well and may still need it when a
    // failed assertion leaves the test early.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // The job names the left folder as its location, so the rename of a file in there conflicts
    // with it and the question about queueing comes up.
    ASSERT_TRUE(center.start(u("Blocking"), {}, {Location::local(tree.path("left"))}, false,
                             blockingWork(release)));
    ASSERT_TRUE(perform("multiRename"));
    MultiRenameWindow* renamer = renameWindow();
    ASSERT_NE(renamer, nullptr);
    // Only the name mask changes, so a.txt becomes b.txt.
    type(renamer, "nameMask", u("b"));
    auto* rename = field<QPushButton>(renamer, "renameButton");
    auto* nameMask = field<QLineEdit>(renamer, "nameMask");
    // The same rename is queued twice: the first round cancels it, the second leaves it waiting
    // and breaks out, to be let through below.
    for (const bool cancel : {true, false}) {
        // Set up before the click, so that the answer is ready when the question appears.
        AlertScript script;
        script.press(u("Add to Queue"));
        QTest::mouseClick(rename, Qt::LeftButton);
        // Two jobs are the blocking one and the rename waiting behind it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return center.jobCount() == 2; }, 10000)) << cancel;
        EXPECT_FALSE(nameMask->isEnabled());
        EXPECT_FALSE(rename->isEnabled());
        if (!cancel)
            break;
        // The rename was added last, so back() is that job and not the blocking one. The fields
        // are checked right after without waiting, so cancelling a waiting job must unlock them
        // before cancel() returns.
        center.cancel(center.jobs().back().get());
        EXPECT_TRUE(nameMask->isEnabled());
        EXPECT_TRUE(rename->isEnabled());
        EXPECT_TRUE(exists("left/a.txt"));
    }
    *release = true;
    // With the flag set the blocking job ends and the queued rename gets its turn; waiting any
    // earlier would never succeed.
    ASSERT_TRUE(waitForJobs());
    EXPECT_TRUE(QTest::qWaitFor([&] { return exists("left/b.txt"); }, 10000));
    EXPECT_FALSE(exists("left/a.txt"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return field<QPushButton>(renamer, "undoButton")->isEnabled(); }));
}

} // namespace
