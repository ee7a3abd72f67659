#include "PanelFixture.h"
#include "Printers.h"

#include "../files/FsConditions.h"
#include "base/Error.h"
#include "kit/Eventually.h"
#include "panels/PanelModel.h"
#include "panels/ui/InPlaceRename.h"
#include "panels/ui/PanelTableView.h"

#include <QLineEdit>
#include <QTest>

#include <QThreadPool>

#include <sys/stat.h>

namespace {
QString u(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

class FlatViewTest : public PanelTest {
protected:
    // Turns the flat view on and waits for the walk to end.
    void flat() {
        panel->toggleFlat();
        ASSERT_TRUE(panel->isFlat());
        ASSERT_TRUE(eventually([&] { return !panel->isLoading() && !panel->isSorting(); }));
    }
    void cursorTo(const char* name) {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name;
        panel->moveCursor(row);
    }
    QVariant cell(const char* name, int column, int role = Qt::DisplayRole) {
        return panel->model()->data(panel->model()->index(rowOf(name), column), role);
    }
};

// The tree in one list by relative path, sorted like any rows, Return
// opening the real file, and the toggle bringing the folder's own list back
// with the cursor on the folder the file lay in.
TEST_F(FlatViewTest, ShowsTheTreeAsOneListAndTogglesBack) {
    tree.create(
        {"a.txt=1", "sub/b.txt=22", "sub/deeper/c.dat=333", "sub/broken->nowhere", "other/d.txt"});
    open(tree.path());
    flat();
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("a.txt"), u("other/d.txt"), u("sub/b.txt"),
                                       u("sub/broken"), u("sub/deeper/c.dat")}));
    EXPECT_TRUE(panel->statusText().startsWith(u("Flat view: 0 folders, 5 files \u2014 13 bytes")))
        << panel->statusText().toStdString();
    EXPECT_EQ(cell("sub/deeper/c.dat", PanelModel::extColumn).toString(), u("dat"));
    EXPECT_EQ(cell("sub/deeper/c.dat", PanelModel::nameColumn).toString(), u("sub/deeper/c"));
    // The link is looked at in its own folder.
    EXPECT_TRUE(cell("sub/broken", 0, PanelModel::brokenLinkRole).toBool());

    panel->sortByColumn(PanelModel::sizeColumn);
    ASSERT_TRUE(eventually([&] { return !panel->isSorting(); }));
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("other/d.txt"), u("a.txt"), u("sub/b.txt"),
                                       u("sub/deeper/c.dat"), u("sub/broken")}));
    panel->sortByColumn(PanelModel::nameColumn);
    ASSERT_TRUE(eventually([&] { return !panel->isSorting(); }));

    cursorTo("sub/b.txt");
    key(Qt::Key_Return);
    ASSERT_EQ(desktopOpened.size(), 1);
    EXPECT_EQ(desktopOpened.first().path(), tree.path("sub/b.txt"));

    panel->toggleFlat();
    ASSERT_TRUE(eventually([&] { return !panel->isFlat() && !panel->isLoading(); }));
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("other"), u("sub"), u("a.txt")}));
    EXPECT_EQ(cursorName(), QByteArray("sub"));
    EXPECT_FALSE(panel->statusText().startsWith(u("Flat view")));
    EXPECT_EQ(panel->currentURL().path(), tree.path());
}

// Going to another folder ends the flat view; so does going up.
TEST_F(FlatViewTest, LeavingTheFolderReturnsToTheOrdinaryList) {
    tree.create({"top/sub/f.txt", "top/g.txt"});
    open(tree.path("top"));
    flat();
    panel->navigate(Location::local(tree.path("top/sub")));
    ASSERT_TRUE(eventually([&] { return panel->currentURL().path() == tree.path("top/sub"); }));
    EXPECT_FALSE(panel->isFlat());
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("f.txt")}));

    flat();
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("f.txt")}));
    key(Qt::Key_Backspace);
    ASSERT_TRUE(eventually([&] { return panel->currentURL().path() == tree.path("top"); }));
    EXPECT_FALSE(panel->isFlat());
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("sub"), u("g.txt")}));
}

// Escape stops the walk at once: the panel stays flat with the rows read
// so far (none yet here), says that only part was read, and a reload reads
// all of it.
TEST_F(FlatViewTest, EscapeStopsTheWalkAndKeepsTheFlatView) {
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 50; ++f)
            tree.create("d" + std::to_string(d) + "/f" + std::to_string(f));
    open(tree.path());
    panel->toggleFlat();
    ASSERT_TRUE(panel->isLoading());
    key(Qt::Key_Escape);
    EXPECT_FALSE(panel->isLoading());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->isFlat());
    EXPECT_EQ(rowNames(), QStringList{u("..")});
    EXPECT_EQ(panel->noticeText(),
              u("Only part of \u201C") + QString::fromUtf8(tree.path()) + u("\u201D was read"));
    EXPECT_TRUE(panel->statusText().startsWith(u("Flat view: ")))
        << panel->statusText().toStdString();

    panel->reload();
    ASSERT_TRUE(
        eventually([&] { return !panel->isLoading() && panel->model()->count() == 2001; }, 30000));
    EXPECT_TRUE(panel->isFlat());
    EXPECT_EQ(cursorName(), QByteArray(".."));
}

// A folder that may not be read: the notice names it, and the rest of the
// tree is listed.
TEST_F(FlatViewTest, AFolderThatCannotBeReadIsNamedInTheNotice) {
    // Workers take the capabilities of the thread that starts them: the
    // pool's threads (which waitForDone removes) are made again after this.
    QThreadPool::globalInstance()->waitForDone();
    PermissionsBind bind;
    tree.create({"a.txt", "locked/secret", "sub/b.txt"});
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0), 0);
    open(tree.path());
    flat();
    ::chmod(tree.path("locked").constData(), 0755);
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("a.txt"), u("sub/b.txt")}));
    EXPECT_EQ(panel->noticeText(),
              u("\u201Clocked\u201D could not be read: ") + Error::posix(EACCES).description());
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u("\n")).toStdString();
}

// Files below a hidden folder are hidden with it; a mark pattern reaches
// every folder of the tree, and the commands get the real locations.
TEST_F(FlatViewTest, HiddenRowsFollowTheSettingAndMarksSpanTheTree) {
    tree.create({"a.txt", ".git/config", "src/.env", "src/main.c", "src/lib/util.c"});
    open(tree.path());
    flat();
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u("a.txt"), u("src/lib/util.c"), u("src/main.c")}));
    panel->setShowHidden(true);
    ASSERT_TRUE(eventually([&] { return !panel->isSorting(); }));
    EXPECT_EQ(rowNames(), (QStringList{u(".."), u(".git/config"), u("a.txt"), u("src/.env"),
                                       u("src/lib/util.c"), u("src/main.c")}));
    panel->mark(u("*.c"), true);
    EXPECT_EQ(panel->model()->marks(), (QSet<QByteArray>{"src/lib/util.c", "src/main.c"}));
    QList<QByteArray> paths;
    for (const FileItem& item : panel->operationItems())
        paths << item.url.path();
    EXPECT_EQ(paths, (QList<QByteArray>{tree.path("src/lib/util.c"), tree.path("src/main.c")}));
}

// The in-place rename of a row edits the file's own name and keeps the file
// in its folder; the cursor follows it to its new row.
TEST_F(FlatViewTest, RenameInPlaceChangesOnlyTheLastPart) {
    tree.create({"sub/deeper/report.txt=R"});
    open(tree.path());
    flat();
    cursorTo("sub/deeper/report.txt");
    panel->beginRename();
    QLineEdit* field = InPlaceRename::of(view.get())->editor();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), u("report.txt"));
    EXPECT_EQ(field->selectedText(), u("report"));
    QTest::keyClicks(field, u("notes"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(tree.read("sub/deeper/notes.txt"), "R");
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u("\n")).toStdString();
    ASSERT_TRUE(
        eventually([&] { return !panel->isLoading() && rowOf("sub/deeper/notes.txt") > 0; }));
    EXPECT_TRUE(panel->isFlat());
    EXPECT_EQ(cursorName(), QByteArray("sub/deeper/notes.txt"));
}
