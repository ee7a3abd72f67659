/*
 * Drives the find window the way a user does, through its fields, buttons and table, against small
 * trees on disk. The fixture builds a new window for each test; searchIn() fills the fields and
 * starts a search, and waitUntilIdle() lets it finish before results and status are compared.
 * Later tests cover stopping, closing, unreadable files and sorting. The last test works on the
 * model alone and follows a persistent index through merges and a change of order.
 */
#include "kit/QtPrinters.h"
#include "kit/TempTree.h"
#include "search/FindResultsModel.h"
#include "search/ui/FindWindowController.h"
#include "settings/Preferences.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace {
// Runs the event loop while it polls, so what the window has queued is delivered during the wait.
// Returns false if the condition still fails after the timeout.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

std::string str(const QString& text) {
    return text.toStdString();
}

// A file far larger than any search reads in a test: sparse, so it costs no
// disk, but reading it for a text takes many seconds.
void makeHugeSparseFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Extending by ftruncate writes no data, which leaves the file as one hole of 64 GiB. The cast
    // comes before the shift because 64 << 30 does not fit in a 32-bit int.
    ASSERT_EQ(::ftruncate(fd, off_t(64) << 30), 0);
    ::close(fd);
}

class FindWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<FindWindowController>();
        // Records the location that the window hands on instead of opening anything, so a test can
        // count and compare the calls.
        window->onGoTo = [this](const Location& file) { wentTo.append(file); };
    }
    // Returns as soon as the search is started; callers wait with waitUntilIdle() before they look
    // at results. With the default empty text, the search goes by name alone.
    void searchIn(const QByteArray& folder, const char* names, const char* text = "") {
        window->show(Location::local(folder));
        window->nameField()->setText(QString::fromUtf8(names));
        window->textField()->setText(QString::fromUtf8(text));
        window->searchClicked();
    }
    // A timeout fails the test, but the assertion leaves only this function, and the caller's next
    // lines still run.
    void waitUntilIdle() {
        ASSERT_TRUE(waitFor([&] { return !window->isRunning(); }));
    }

    // Declared before the window, and so destroyed after it: the folder outlives the window that
    // searches it.
    TempTree tree;
    std::unique_ptr<FindWindowController> window;
    QList<Location> wentTo;
};
} // namespace

TEST_F(FindWindowTest, CountsMatchesAndGoesToTheSelectedOne) {
    struct Case {
        const char* names;
        const char* text;
        const char* status;
        int results;
    };
    // A name without a wildcard matches as part of a name, so "notes" finds notes.txt. "*.txt"
    // also finds sub/Report.TXT, since case is ignored and subfolders are searched. The last row
    // leaves the name empty and matches by content alone. One match is worded in the singular,
    // zero and two in the plural.
    const Case cases[] = {
        {"notes", "", "Done \u2014 1 match", 1},
        {"*.txt", "", "Done \u2014 2 matches", 2},
        {"nothing-like-it", "", "Done \u2014 0 matches", 0},
        {"", "Hello", "Done \u2014 1 match", 1},
    };
    tree.create({"notes.txt=Hello World", "sub/Report.TXT=quarterly"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        searchIn(tree.path(), c.names, c.text);
        // Checked before any wait, so the button has to change within searchClicked() itself,
        // however quickly the search may end.
        EXPECT_EQ(window->searchButton()->text(), QStringLiteral("Stop"));
        waitUntilIdle();
        EXPECT_EQ(window->statusText(), QString::fromUtf8(c.status));
        EXPECT_EQ(window->searchButton()->text(), QStringLiteral("Search"));
        ASSERT_EQ(window->results().size(), c.results);
        EXPECT_EQ(window->goButton()->isEnabled(), c.results > 0);
    }

    searchIn(tree.path(), "notes");
    waitUntilIdle();
    // The first row is selected as soon as it arrives; Go to File hands it on
    // and the window stays open.
    const QModelIndexList selected = window->table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 0);
    window->goButton()->click();
    EXPECT_EQ(wentTo, QList<Location>{Location::local(tree.path("notes.txt"))});
    EXPECT_TRUE(window->isVisible());
    // A double click goes to the row clicked.
    QTableView* table = window->table();
    const QRect row = table->visualRect(table->model()->index(0, FindResultsModel::name));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
    // One entry came from the button and one from the double click; the single click before it
    // must add none.
    EXPECT_EQ(wentTo.size(), 2);

    const auto* model = static_cast<const FindResultsModel*>(window->table()->model());
    EXPECT_EQ(model->text(0, FindResultsModel::name), QStringLiteral("notes.txt"));
    EXPECT_EQ(model->text(0, FindResultsModel::folder), QFile::decodeName(tree.path()));
    EXPECT_EQ(model->text(0, FindResultsModel::size), QStringLiteral("11 bytes"));
    // The time itself varies from run to run, so only the length of the formatted date is
    // compared.
    EXPECT_EQ(model->text(0, FindResultsModel::date).size(), 16);
}

TEST_F(FindWindowTest, TheFrameIsRememberedAcrossWindows) {
    window->show(Location::local(tree.path()));
    window->resize(640, 480);
    window->close();
    EXPECT_TRUE(Preferences::standard().contains(FindWindowController::frameKey));
    // Built only after the first window was closed, because the close is what has stored the frame
    // by now. The new window has the stored size without being shown.
    FindWindowController again;
    EXPECT_EQ(again.size(), QSize(640, 480));
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Find Files"));
}

TEST_F(FindWindowTest, AFolderFieldThatIsNoFolderStartsNothing) {
    tree.create({"file.txt"});
    // A path that is a file and a path that does not exist are refused alike, with the same
    // message.
    for (const QByteArray& path : {tree.path("file.txt"), tree.path("missing")}) {
        window->show(Location::local(path));
        window->searchClicked();
        EXPECT_FALSE(window->isRunning());
        EXPECT_EQ(window->statusText(), QStringLiteral("\u201C") + QFile::decodeName(path) +
                                            QStringLiteral("\u201D is not a folder."));
        EXPECT_EQ(window->searchButton()->text(), QStringLiteral("Search"));
    }
    // A leading ~ is the home folder.
    window->folderField()->setText(QStringLiteral("~"));
    // searchFromFields() only builds the search and starts nothing; it gives no value when the
    // fields cannot make one, and the status text then helps explain the failure.
    EXPECT_TRUE(window->searchFromFields().has_value()) << str(window->statusText());
}

TEST_F(FindWindowTest, LimitsAcceptEitherDecimalMarkAndIgnoreWhatIsNoNumber) {
    struct Case {
        const char* typed;
        std::optional<qint64> bytes;
    };
    // Sizes are typed in millions of bytes. 0.0000015 stands for 1.5 bytes and gives 1, so the
    // fraction is cut off, as rounding would give 2. Spaces around the number are ignored, and
    // text that is no number means no limit rather than an error.
    const Case cases[] = {
        {"1,5", 1'500'000}, {"1.5", 1'500'000}, {" 2 ", 2'000'000},
        {"0.0000015", 1},   {"", std::nullopt}, {"lots", std::nullopt},
    };
    window->show(Location::local(tree.path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        window->minSize()->setText(QString::fromUtf8(c.typed));
        window->maxSize()->setText(QString::fromUtf8(c.typed));
        const std::optional<FileSearch> search = window->searchFromFields();
        ASSERT_TRUE(search);
        EXPECT_EQ(search->minSize, c.bytes);
        EXPECT_EQ(search->maxSize, c.bytes);
    }
    window->days()->setText(QStringLiteral("2"));
    const std::optional<FileSearch> search = window->searchFromFields();
    ASSERT_TRUE(search && search->modifiedAfter);
    // Two days are 172,800 seconds. The limit is worked out from a clock that moves on before this
    // line reads it, so a minute either way is accepted.
    const qint64 ago = search->modifiedAfter->secsTo(QDateTime::currentDateTime());
    EXPECT_GE(ago, 2 * 86'400 - 60);
    EXPECT_LE(ago, 2 * 86'400 + 60);
    window->subfolders()->setChecked(false);
    window->hidden()->setChecked(false);
    window->caseSensitive()->setChecked(true);
    const std::optional<FileSearch> flags = window->searchFromFields();
    EXPECT_FALSE(flags->subfolders);
    EXPECT_FALSE(flags->includeHidden);
    EXPECT_TRUE(flags->caseSensitive);
}

TEST_F(FindWindowTest, StopAndClosingEndARunningSearch) {
    tree.create({"big/"});
    makeHugeSparseFile(tree.path("big/huge.bin"));
    // Both passes use the same window, so the second also shows that a stopped window can be shown
    // and searched again.
    for (const bool byClosing : {false, true}) {
        SCOPED_TRACE(byClosing ? "closing" : "stop");
        searchIn(tree.path("big"), "", "needle");
        ASSERT_TRUE(window->isRunning());
        // The status streams while the worker reads.
        ASSERT_TRUE(waitFor(
            [&] { return window->statusText().contains(QStringLiteral(" \u2014 searching ")); }));
        if (byClosing) {
            window->close();
            EXPECT_FALSE(window->isVisible());
        } else {
            window->searchButton()->click();
        }
        // Neither the click nor the close waits for the worker here; the search may still be
        // running when they return, even with the window hidden.
        waitUntilIdle();
        EXPECT_TRUE(window->statusText().startsWith(QStringLiteral("Stopped \u2014 ")))
            << str(window->statusText());
        EXPECT_EQ(window->searchButton()->text(), QStringLiteral("Search"));
    }
}

TEST_F(FindWindowTest, WhatTheSearchCouldNotLookIntoIsNamedAfterTheCount) {
    // A file that is there and cannot be read: the process's own memory,
    // whose first page is never mapped.
    window->subfolders()->setChecked(false);
    // The name narrows the search to mem, and the text makes the search read it, which is where
    // the error arises.
    searchIn("/proc/self", "mem", "needle");
    waitUntilIdle();
    EXPECT_EQ(window->statusText(),
              QStringLiteral("Done \u2014 0 matches \u2014 1 item could not be searched: "
                             "/proc/self/mem: Input/output error"));
}

TEST_F(FindWindowTest, ResultsAreShownByPathThenByTheColumnClicked) {
    // The six files have different sizes, 1, 2, 3, 5, 7 and 9 bytes, so the order by size has no
    // ties and its reverse is exact.
    tree.create({"b/f10.txt=1234567", "b/F9.txt=12", "A/z.txt=123456789", "c10/a.txt=1",
                 "c9/a.txt=123", "top.txt=12345"});
    searchIn(tree.path(), "*.txt");
    waitUntilIdle();
    const auto at = [&](const char* relative) { return Location::local(tree.path(relative)); };
    // By folder in natural order (case aside, 9 before 10), then by name.
    const QList<Location> byPath{at("top.txt"),   at("A/z.txt"),  at("b/F9.txt"),
                                 at("b/f10.txt"), at("c9/a.txt"), at("c10/a.txt")};
    EXPECT_EQ(window->results(), byPath);

    QTableView* table = window->table();
    table->selectRow(2); // b/F9.txt
    QHeaderView* header = table->horizontalHeader();
    // The middle of the header section is clicked, since a press close to its edge could begin a
    // resize instead of a sort.
    const int sizeX = header->sectionViewportPosition(FindResultsModel::size) +
                      header->sectionSize(FindResultsModel::size) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(sizeX, header->height() / 2));
    const QList<Location> bySize{at("c10/a.txt"), at("b/F9.txt"),  at("c9/a.txt"),
                                 at("top.txt"),   at("b/f10.txt"), at("A/z.txt")};
    // The test does not fix which direction the first click gives. It reads the direction from the
    // header and turns the expected list round if needed.
    const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
    QList<Location> expected = bySize;
    if (!ascending)
        std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(window->results(), expected);
    // The selection stays on the item, wherever it went.
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // b/F9.txt was in row 2 by path. By size it is in row 1 ascending or row 4 descending, and the
    // selected row must have moved with it.
    EXPECT_EQ(window->results()[selected[0].row()], at("b/F9.txt"));

    // A new search keeps the chosen order.
    searchIn(tree.path(), "*.txt");
    waitUntilIdle();
    EXPECT_EQ(window->results(), expected);
}

TEST(FindResultsModelMerge, EachBatchIsMergedIntoTheOrderAndPersistentRowsFollow) {
    TempTree tree;
    tree.create({"d/a1", "d/a2", "d/a3", "d/a10", "d/a20", "e/a0"});
    const auto at = [&](const char* relative) { return Location::local(tree.path(relative)); };
    FindResultsModel model;
    model.append({at("d/a20"), at("d/a2")});
    const QPersistentModelIndex kept(model.index(1, FindResultsModel::name)); // d/a20
    model.append({at("e/a0"), at("d/a10"), at("d/a1")});
    model.append({at("d/a3")});
    EXPECT_EQ(model.results(), (QList<Location>{at("d/a1"), at("d/a2"), at("d/a3"), at("d/a10"),
                                                at("d/a20"), at("e/a0")}));
    ASSERT_TRUE(kept.isValid());
    // It began in row 1, after d/a2. The second batch puts d/a1 and d/a10 before it, making 3, and
    // d/a3 makes 4; e/a0 sorts after it and changes nothing.
    EXPECT_EQ(kept.row(), 4);
    model.sort(FindResultsModel::name, Qt::DescendingOrder);
    // Descending order turns round the names within a folder, while the folders stay ascending, so
    // e/a0 remains last.
    EXPECT_EQ(model.results(), (QList<Location>{at("d/a20"), at("d/a10"), at("d/a3"), at("d/a2"),
                                                at("d/a1"), at("e/a0")}));
    EXPECT_EQ(kept.row(), 0);
    model.append({at("d/a1")}); // the same name again lands beside its twin
    EXPECT_EQ(model.results().mid(4), (QList<Location>{at("d/a1"), at("d/a1"), at("e/a0")}));
}
