#include "AlertScript.h"
#include "QtPrint.h"
#include "WindowFixture.h"

#include "archives/Archiver.h"
#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PanelView.h"
#include "preview/ui/PreviewController.h"
#include "tasks/TaskContext.h"
#include "window/CommandRules.h"
#include "window/ui/CommandRegistry.h"
#include "window/ui/MainWindow.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {
QString u(const char* text) {
    return QString::fromUtf8(text);
}

class FlatViewCommandTest : public WindowTest {
protected:
    // The window with its menu's keys, active, as a user has it.
    void open() { openActive(); }
    // Ctrl+B in the left panel's table, and the walk waited for.
    void flatLeft() {
        PanelController* left = window->left();
        QTest::keyClick(window->view(left)->tableView(), Qt::Key_B, Qt::ControlModifier);
        ASSERT_TRUE(left->isFlat());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !left->isLoading() && !left->isSorting(); }));
    }
    bool settled(PanelController* panel) {
        return QTest::qWaitFor([&] { return !panel->isLoading() && !panel->isSorting(); });
    }
};
} // namespace

// F5 on rows marked in two subfolders copies the files themselves into the
// target folder (the tree is not rebuilt there); two files of one name meet
// the usual conflict question. The source stays flat after its reload.
TEST_F(FlatViewCommandTest, CopyOfMarkedRowsFromTwoFoldersLandsInTheTargetItself) {
    tree.create({"left/a/x.txt=X", "left/b\xff/y\xfe=Y", "left/c/same=first", "left/d/same=second",
                 "left/top=T"});
    open();
    flatLeft();
    markInLeft({"a/x.txt", "b\xff/y\xfe"});
    {
        AlertScript script;
        script.press(u("Copy"));
        ASSERT_TRUE(perform("copyFiles"));
        ASSERT_TRUE(waitForJobs());
        EXPECT_EQ(script.forms.value(0).message, u("Copy 2 items to:"));
    }
    EXPECT_EQ(read("right/x.txt"), "X");
    EXPECT_EQ(read("right/y\xfe"), "Y");
    EXPECT_FALSE(exists("right/a"));
    EXPECT_EQ(read("left/a/x.txt"), "X");
    ASSERT_TRUE(settled(window->left()));
    EXPECT_TRUE(window->left()->isFlat());
    EXPECT_TRUE(window->left()->model()->marks().isEmpty());
    EXPECT_GE(window->left()->model()->rowOf("b\xff/y\xfe"), 0);

    markInLeft({"c/same", "d/same"});
    AlertScript script;
    script.press(u("Copy")).press(u("Skip"));
    ASSERT_TRUE(perform("copyFiles"));
    ASSERT_TRUE(waitForJobs());
    ASSERT_EQ(script.seen.size(), 2) << script.seen.join(u("\n")).toStdString();
    EXPECT_TRUE(script.seen[1].startsWith(u("“same” already exists|")))
        << script.seen[1].toStdString();
    EXPECT_EQ(read("right/same"), "first");
}

// F8 deletes the real files the rows stand for, and nothing beside them.
TEST_F(FlatViewCommandTest, DeleteRemovesTheRealFiles) {
    tree.create({"left/a/x.txt=X", "left/a/keep=K", "left/b/deep/y=Y"});
    open();
    flatLeft();
    markInLeft({"a/x.txt", "b/deep/y"});
    AlertScript script;
    script.press(u("Delete"));
    ASSERT_TRUE(perform("deleteFiles"));
    ASSERT_TRUE(waitForJobs());
    EXPECT_FALSE(exists("left/a/x.txt"));
    EXPECT_FALSE(exists("left/b/deep/y"));
    EXPECT_TRUE(exists("left/b/deep"));
    EXPECT_EQ(read("left/a/keep"), "K");
    ASSERT_TRUE(settled(window->left()));
    EXPECT_TRUE(window->left()->isFlat());
    EXPECT_EQ(rows(window->left()), (QStringList{u(".."), u("a/keep")}));
}

// The command is checked while the active panel is flat, toggles back with
// the same key, and is offered on local folders only: not inside an
// archive's unpacked copy, not on a server. Multi-Rename works within one
// folder and is not offered on a flat view.
TEST_F(FlatViewCommandTest, OfferedOnLocalFoldersOnlyAndCheckedWhileOn) {
    tree.create({"pack/note.txt=inside", "left/sub/f=1"});
    TaskContext context;
    Archiver::pack({"note.txt"}, Location::local(tree.path("pack")),
                   Location::local(tree.path("left/x.zip")), context);
    open();
    const CommandRegistry& commands = window->commands();
    CommandEntry entry;
    entry.command = u("flatView");
    entry.checkable = true;
    EXPECT_FALSE(commands.isChecked(entry));
    flatLeft();
    EXPECT_TRUE(commands.isChecked(entry));
    QTest::keyClick(window->view(window->left())->tableView(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(settled(window->left()));
    EXPECT_FALSE(window->left()->isFlat());
    EXPECT_FALSE(commands.isChecked(entry));

    cursorOn(window->left(), "x.zip");
    window->left()->openCursorItem();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->left()->isInsideArchive(); }, 20000));
    ASSERT_TRUE(settled(window->left()));
    EXPECT_FALSE(commands.isEnabled(entry));
    EXPECT_FALSE(perform("flatView"));
    EXPECT_FALSE(window->left()->isFlat());

    struct Row {
        const char* command;
        CommandRules::ActivePanel panel;
        bool enabled;
    };
    const Row rules[] = {
        {"flatView", {true}, true},
        {"flatView", {false}, false},
        {"flatView", {true, [] { return false; }, true}, false},
        {"multiRename", {true}, true},
        {"multiRename", {true, [] { return false; }, false, true}, false},
        {"copyFiles", {true, [] { return false; }, false, true}, true},
    };
    for (const Row& row : rules)
        EXPECT_EQ(CommandRules::isEnabled(u(row.command), row.panel), row.enabled) << row.command;
}

// F3 shows the real file of the cursor row.
TEST_F(FlatViewCommandTest, ViewShowsTheRealFile) {
    tree.create({"left/a/x.txt=X", "left/b/x.txt=other"});
    open();
    flatLeft();
    cursorOn(window->left(), "b/x.txt");
    ASSERT_TRUE(perform("viewFile"));
    ASSERT_TRUE(window->preview().isOpen());
    ASSERT_TRUE(window->preview().previewURL().has_value());
    EXPECT_EQ(window->preview().previewURL()->path(), tree.path("left/b/x.txt"));
    ASSERT_TRUE(perform("viewFile"));
}

// Alt+F5 on rows of two folders packs them under their paths below the
// panel's folder, so the archive keeps where each file lay.
TEST_F(FlatViewCommandTest, PackKeepsThePathsBelowTheFolder) {
    tree.create({"left/a/x.txt=X", "left/b/deep/y=Y", "left/c/not=N", "out/"});
    open();
    flatLeft();
    markInLeft({"a/x.txt", "b/deep/y"});
    {
        AlertScript script;
        script.type(QString::fromUtf8(tree.path("right/flat.zip")), u("Pack"));
        ASSERT_TRUE(perform("packFiles"));
        ASSERT_TRUE(waitForJobs());
        EXPECT_EQ(script.seen.size(), 1) << script.seen.join(u("\n")).toStdString();
    }
    TaskContext context;
    Archiver::unpack(Location::local(tree.path("right/flat.zip")),
                     Location::local(tree.path("out")), std::nullopt, context);
    EXPECT_EQ(read("out/a/x.txt"), "X");
    EXPECT_EQ(read("out/b/deep/y"), "Y");
    EXPECT_FALSE(exists("out/c"));
}
