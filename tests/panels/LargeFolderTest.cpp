#include "PanelFixture.h"
#include "Printers.h"

#include "kit/Eventually.h"
#include "panels/PanelLoader.h"
#include "panels/PanelModel.h"
#include "panels/PanelSorter.h"
#include "panels/ui/PanelFilterField.h"
#include "panels/ui/PanelTableView.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int entries = 20000;

// A folder of `entries` files on a tmpfs, removed with the object. On a tmpfs
// the folder lists its newest entries first, so "sub", made first, is among
// the last entries read.
class LargeFolder {
public:
    LargeFolder() {
        QByteArray templ("/dev/shm/quorvane-large-XXXXXX");
        if (!mkdtemp(templ.data()))
            return;
        m_path = templ;
        if (::mkdir((m_path + "/sub").constData(), 0755) != 0)
            return;
        for (int i = 0; i < entries - 1; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/file%05d.%s", i, i % 3 ? "txt" : "dat");
            const int fd =
                ::open((m_path + name).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd < 0)
                return;
            // Sizes that do not follow the names, for the size order.
            if (::ftruncate(fd, (i * 7919) % 1000) != 0) {
                ::close(fd);
                return;
            }
            ::close(fd);
        }
        m_ok = true;
    }
    ~LargeFolder() {
        if (!m_path.isEmpty())
            removeTree(m_path);
    }
    bool ok() const { return m_ok; }
    const QByteArray& path() const { return m_path; }

private:
    QByteArray m_path;
    bool m_ok = false;
};

// Row names of `model`, top to bottom.
QList<QByteArray> names(const PanelModel& model) {
    QList<QByteArray> list;
    for (int row = 0; row < model.count(); ++row)
        list.append(model.item(row).name);
    return list;
}
} // namespace

class LargeFolderTest : public PanelTest {
protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()); }

    // The panel shown, the listing of `folder` started but its worker's
    // results not yet taken in (no event has been processed since).
    void startOpening() {
        panel = makeShownPanel();
        panel->navigate(Location::local(folder.path()), std::nullopt, false, true);
    }
    PanelController* makeShownPanel() {
        view = std::make_unique<PanelView>(QStringLiteral("left"));
        view->resize(600, 400);
        view->show();
        view->controller()->setDelegate(&delegate);
        view->controller()->focusTable();
        return view->controller();
    }
    bool settled() { return !panel->isLoading() && !panel->isSorting(); }
    // Workers finished and what they sent taken in.
    void drain() {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The rows the panel's model shows when built at once from its listing.
    QList<QByteArray> expectedRows() {
        PanelModel reference;
        reference.setListing(panel->model()->allItems());
        reference.setSortDescriptor(panel->model()->sortDescriptor());
        reference.setShowHidden(panel->model()->showHidden());
        reference.setFilter(panel->model()->filter(), false);
        FileItem parent;
        parent.name = "..";
        parent.isParent = true;
        parent.isDirectory = true;
        reference.setParentRow(parent);
        reference.rebuild();
        return names(reference);
    }
    void expectViewCursorOnPanelCursor() {
        EXPECT_EQ(view->tableView()->currentIndex().row(), panel->cursorRow());
    }

    LargeFolder folder;
};

TEST_F(LargeFolderTest, FirstRowsAreShownWhileTheRestIsStillBeingRead) {
    panel = makeShownPanel();
    int shownWhileLoading = -1;
    bool insertedAfterwards = false;
    QObject::connect(panel->model(), &QAbstractItemModel::modelReset, [&] {
        if (panel->isLoading() && shownWhileLoading < 0)
            shownWhileLoading = panel->model()->count();
    });
    QObject::connect(panel->model(), &QAbstractItemModel::rowsInserted,
                     [&] { insertedAfterwards = true; });
    panel->navigate(Location::local(folder.path()), std::nullopt, false, true);
    // Shown and committed before the listing ended.
    EXPECT_GT(shownWhileLoading, 1);
    EXPECT_LT(shownWhileLoading, entries + 1);
    EXPECT_EQ(panel->currentURL(), Location::local(folder.path()));
    EXPECT_TRUE(panel->isLoading());
    ASSERT_TRUE(eventually([&] { return settled(); }, 30000));
    EXPECT_TRUE(insertedAfterwards);
    EXPECT_EQ(panel->model()->count(), entries + 1);
    EXPECT_EQ(names(*panel->model()), expectedRows());
    EXPECT_EQ(panel->statusText().left(23), QStringLiteral("1 folder, 19999 files \u2014"));
    EXPECT_TRUE(panel->noticeText().isEmpty());
}

TEST_F(LargeFolderTest, CursorLandsOnTheFolderClimbedFromOnceItsRowArrives) {
    panel = makeShownPanel();
    panel->navigate(Location::local(folder.path() + "/sub"));
    ASSERT_TRUE(eventually([&] { return settled(); }, 30000));
    bool inFirstRows = true;
    QObject::connect(panel->model(), &QAbstractItemModel::modelReset, [&] {
        if (panel->isLoading())
            inFirstRows = panel->model()->rowOf("sub") >= 0;
    });
    key(Qt::Key_Backspace);
    // The case this test is about: the row comes in a later batch.
    EXPECT_FALSE(inFirstRows);
    ASSERT_TRUE(eventually([&] { return settled(); }, 30000));
    EXPECT_EQ(cursorName(), QByteArray("sub"));
    expectViewCursorOnPanelCursor();
}

TEST_F(LargeFolderTest, EscapeStopsTheListingAndKeepsTheRowsRead) {
    startOpening();
    ASSERT_TRUE(panel->isLoading());
    const int shown = panel->model()->count();
    key(Qt::Key_Escape);
    EXPECT_FALSE(panel->isLoading());
    drain();
    EXPECT_EQ(panel->currentURL(), Location::local(folder.path()));
    EXPECT_EQ(panel->model()->count(), shown);
    EXPECT_LT(shown, entries + 1);
    EXPECT_EQ(names(*panel->model()), expectedRows());
    EXPECT_EQ(panel->noticeText(), QStringLiteral("Only part of \u201C") +
                                       QString::fromUtf8(folder.path()) +
                                       QStringLiteral("\u201D was read"));
    // Reading it again reads all of it.
    panel->reload();
    ASSERT_TRUE(
        eventually([&] { return settled() && panel->model()->count() == entries + 1; }, 30000));
}

TEST_F(LargeFolderTest, KeysTypedWhileLoadingAreNotLost) {
    startOpening();
    ASSERT_TRUE(panel->isLoading());
    ASSERT_EQ(panel->cursorRow(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    const QByteArray chosen = cursorName();
    EXPECT_EQ(panel->cursorRow(), 2);
    key(Qt::Key_Insert);
    const QByteArray next = cursorName();
    EXPECT_EQ(panel->cursorRow(), 3);
    ASSERT_TRUE(eventually([&] { return settled(); }, 30000));
    // The cursor stayed on the item it was moved to, through the sort.
    EXPECT_EQ(cursorName(), next);
    EXPECT_EQ(panel->model()->marks(), QSet<QByteArray>{chosen});
    expectViewCursorOnPanelCursor();
    EXPECT_EQ(panel->model()->count(), entries + 1);
}

TEST_F(LargeFolderTest, SortAndMarkAllGiveTheRowsOfTheWholeFolder) {
    startOpening();
    ASSERT_TRUE(eventually([&] { return settled(); }, 30000));
    panel->moveCursor(panel->model()->rowOf("file01234.txt"));
    // What the view holds on to (its selection and current cell) follows.
    const QPersistentModelIndex held =
        panel->model()->index(panel->model()->rowOf("file05001.dat"), PanelModel::dateColumn);
    for (int column : {int(PanelModel::sizeColumn), int(PanelModel::sizeColumn),
                       int(PanelModel::extColumn), int(PanelModel::nameColumn)}) {
        SCOPED_TRACE(column);
        panel->sortByColumn(column);
        EXPECT_TRUE(panel->isSorting());
        ASSERT_TRUE(eventually([&] { return settled(); }, 30000));
        EXPECT_EQ(names(*panel->model()), expectedRows());
        EXPECT_EQ(cursorName(), QByteArray("file01234.txt"));
        expectViewCursorOnPanelCursor();
        EXPECT_EQ(held.data(PanelModel::nameRole).toByteArray(), QByteArray("file05001.dat"));
        EXPECT_EQ(held.column(), int(PanelModel::dateColumn));
    }
    panel->markAll();
    EXPECT_EQ(panel->model()->markedCount(), entries);
    EXPECT_EQ(panel->model()->marks().size(), entries);
    EXPECT_FALSE(panel->model()->isMarkedRow(0));
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("20000 marked \u2014")));
}

TEST_F(LargeFolderTest, AChangeOnDiskKeepsMarksAndCursorAndNeverShowsAPartialListing) {
    startOpening();
    ASSERT_TRUE(eventually([&] { return settled(); }, 30000));
    for (const char* name : {"file00007.txt", "file18999.dat"}) {
        panel->moveCursor(panel->model()->rowOf(name));
        key(Qt::Key_Insert);
    }
    panel->moveCursor(panel->model()->rowOf("file12345.dat"));
    QScrollBar* scroll = view->tableView()->verticalScrollBar();
    // The cursor row in the middle of the table, not at an edge.
    scroll->setValue(scroll->value() - 3);
    const int scrolled = scroll->value();
    int resets = 0;
    int fewest = entries + 2;
    QObject::connect(panel->model(), &QAbstractItemModel::modelReset, [&] {
        ++resets;
        fewest = std::min(fewest, panel->model()->count());
    });
    // The folder watcher reads the folder again.
    ASSERT_EQ(::close(::open((folder.path() + "/added").constData(), O_CREAT | O_WRONLY | O_CLOEXEC,
                             0644)),
              0);
    ASSERT_TRUE(
        eventually([&] { return settled() && panel->model()->count() == entries + 2; }, 30000));
    // The old rows stayed until the new listing replaced them whole.
    EXPECT_GE(resets, 1);
    EXPECT_EQ(fewest, entries + 2);
    EXPECT_EQ(panel->model()->marks(), (QSet<QByteArray>{"file00007.txt", "file18999.dat"}));
    EXPECT_EQ(cursorName(), QByteArray("file12345.dat"));
    expectViewCursorOnPanelCursor();
    // "added" sorts after the cursor: nothing above it moved.
    EXPECT_EQ(scroll->value(), scrolled);
    EXPECT_EQ(names(*panel->model()), expectedRows());
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("2 marked \u2014")));
}

TEST_F(LargeFolderTest, AReloadAskedForWhileLoadingRunsWhenTheListingEnds) {
    startOpening();
    ASSERT_TRUE(panel->isLoading());
    ASSERT_EQ(::close(::open((folder.path() + "/late").constData(), O_CREAT | O_WRONLY | O_CLOEXEC,
                             0644)),
              0);
    // As a file command or the folder watcher asks after a change.
    panel->reload();
    ASSERT_TRUE(eventually([&] { return settled() && panel->model()->rowOf("late") >= 0; }, 30000));
    EXPECT_EQ(panel->model()->count(), entries + 2);
    // The listing went on to its end: nothing says it is incomplete.
    EXPECT_TRUE(panel->noticeText().isEmpty());
    EXPECT_EQ(names(*panel->model()), expectedRows());
}

TEST_F(LargeFolderTest, TheQuickFilterHoldsWhileTheFolderArrivesAndIsSorted) {
    startOpening();
    panel->beginFilter();
    QTest::keyClicks(view->filterField(), QStringLiteral("*5.dat"));
    ASSERT_TRUE(eventually([&] { return settled(); }, 30000));
    // file00015.dat, file00045.dat, ...: every 30th file.
    constexpr int kept = (entries - 1 - 15 + 29) / 30;
    EXPECT_EQ(panel->model()->count(), kept + 1);
    EXPECT_EQ(names(*panel->model()), expectedRows());
    EXPECT_TRUE(panel->statusText().startsWith(
        QStringLiteral("%1 of %2 shown \u2014 0 folders, %1 files").arg(kept).arg(entries)))
        << panel->statusText().toStdString();
    panel->moveCursor(panel->model()->rowOf("file01005.dat"));
    panel->sortByColumn(PanelModel::sizeColumn);
    ASSERT_TRUE(eventually([&] { return settled(); }, 30000));
    EXPECT_EQ(names(*panel->model()), expectedRows());
    EXPECT_EQ(cursorName(), QByteArray("file01005.dat"));
    // Back to the name order, which the other tests expect to find stored.
    panel->sortByColumn(PanelModel::nameColumn);
    ASSERT_TRUE(eventually([&] { return settled(); }, 30000));
    EXPECT_EQ(names(*panel->model()), expectedRows());
    QTest::keyClick(view->filterField(), Qt::Key_Return);
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(panel->model()->markedCount(), kept);
    key(Qt::Key_Escape);
    EXPECT_EQ(panel->model()->count(), entries + 1);
    EXPECT_EQ(names(*panel->model()), expectedRows());
    EXPECT_EQ(cursorName(), QByteArray("file01005.dat"));
    expectViewCursorOnPanelCursor();
    EXPECT_EQ(panel->model()->markedCount(), kept);
}
