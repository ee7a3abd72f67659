/*
 * Exercises reading a folder, measuring folder sizes on a background queue, and turning a panel
 * model into its one-line status text. The disk tests work on a temporary tree whose entries end
 * in "/" for a folder or in "#n" for a file of n bytes. Results come back through callbacks that
 * write into local variables, so a test waits for the expected value before reading it. To show
 * that something was not delivered, it first lets the background work finish and then runs the
 * pending events. The status tests need no disk listing, as they fill the model by hand and must
 * call rebuild() after setListing().
 */
#include "panels/PanelLoader.h"
#include "Printers.h"
#include "panels/FolderSizeQueue.h"
#include "panels/PanelModel.h"
#include "panels/PanelStatus.h"
#include "tasks/TaskContext.h"

#include "../files/FsConditions.h"
#include "kit/TempTree.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(PanelLoader, ClimbsToTheNearestExistingFolder) {
    TempTree tree{"a/b/"};
    TaskContext context;
    // With the flag set, two missing levels are climbed: c/d and then c are gone, so a/b is listed
    // and reported as the location. The same kind of path without the flag is an error.
    const PanelLoader::Result climbed =
        PanelLoader::listing(Location::local(tree.path("a/b/c/d")), true, context);
    ASSERT_TRUE(climbed.ok());
    EXPECT_EQ(climbed.location.path(), tree.path("a/b"));

    const PanelLoader::Result missing =
        PanelLoader::listing(Location::local(tree.path("a/b/c")), false, context);
    ASSERT_TRUE(missing.error.has_value());

    // Cancelled before the call, although climbing from a/gone could have ended at a. Cancellation
    // has its own flag and leaves the error empty, so a caller can tell it from a failure.
    context.cancel();
    const PanelLoader::Result cancelled =
        PanelLoader::listing(Location::local(tree.path("a/gone")), true, context);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.error.has_value());
}

TEST(PanelLoader, LocalFoldersAreListedBeforeLoadReturns) {
    TempTree tree{"one", "two/"};
    PanelLoader loader;
    std::optional<PanelLoader::Result> result;
    loader.load(Location::local(tree.path()), false,
                [&](PanelLoader::Result r) { result = std::move(r); });
    // No waiting here: for a local folder the callback has already run inside load(), which is
    // also why the loader is not loading and its generation is still 0.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->items.size(), 2);
    EXPECT_FALSE(loader.isLoading());
    EXPECT_EQ(loader.loadGeneration(), 0);
}

TEST(PanelLoader, ServerFoldersWithoutASessionFailInTheBackground) {
    PanelLoader loader;
    std::optional<PanelLoader::Result> result;
    const Location remote =
        Location::server(QStringLiteral("ftp"), {}, QStringLiteral("h"), 0, "/");
    loader.load(remote, false, [&](PanelLoader::Result r) { result = std::move(r); });
    EXPECT_TRUE(loader.isLoading());
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    ASSERT_TRUE(result->error.has_value());
    EXPECT_TRUE(result->error->isWexlo(Error::noSession));
    EXPECT_FALSE(loader.isLoading());

    // A superseded request is never delivered.
    int delivered = 0;
    // The two callbacks add 1 and 10, so the total tells which of them ran: 10 means only the
    // second, 11 would mean both.
    loader.load(remote, false, [&](PanelLoader::Result) { ++delivered; });
    loader.load(remote, false, [&](PanelLoader::Result) { delivered += 10; });
    ASSERT_TRUE(waitFor([&] { return delivered == 10; }));
    // The first request may still be running in the pool. Waiting for it and then processing
    // events gives a wrongly delivered result its chance to raise the total before the last check.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 10);
}

TEST(FolderSizeQueue, MeasuresInOrderAndDropsCancelledWork) {
    TempTree tree{"a/x#100", "b/y#2000", "c/z#30"};
    FolderSizeQueue queue;
    auto token = PanelCancelToken::create();
    QList<qint64> sizes;
    // Sizes are appended as they arrive, so the list also proves the order. A folder that could
    // not be measured would appear as -1.
    for (const char* name : {"a", "b", "c"})
        queue.measure(Location::local(tree.path(name)), token,
                      [&](std::optional<qint64> bytes) { sizes.append(bytes.value_or(-1)); });
    ASSERT_TRUE(waitFor([&] { return sizes.size() == 3; }));
    EXPECT_EQ(sizes, (QList<qint64>{100, 2000, 30}));

    auto stale = PanelCancelToken::create();
    queue.measure(Location::local(tree.path("a")), stale,
                  [&](std::optional<qint64> bytes) { sizes.append(bytes.value_or(-1)); });
    // The token is cancelled after the request was queued, however far the measurement has come by
    // then. A fourth entry in sizes would mean that the callback ran in spite of it.
    stale->cancelled = true;
    queue.waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(sizes.size(), 3);
}

TEST(PanelStatus, CountsVisibleRowsAndFormatsBytes) {
    PanelModel model;
    QList<FileItem> items;
    for (const char* name : {"d1", "d2", "d3"}) {
        FileItem folder;
        folder.name = name;
        folder.isDirectory = true;
        items.append(folder);
    }
    // 1500 + 500 = 2000 bytes reads as "2 KB", so the units are decimal; folders without a
    // measured size add nothing.
    for (qint64 size : {1500, 500}) {
        FileItem file;
        file.name = "f" + QByteArray::number(size);
        file.size = size;
        items.append(file);
    }
    model.setListing(items);
    model.rebuild();
    EXPECT_EQ(PanelStatus::text(model, std::nullopt),
              QStringLiteral("3 folders, 2 files \u2014 2 KB"));
    EXPECT_EQ(PanelStatus::text(model, 5'000'000'000),
              QStringLiteral("3 folders, 2 files \u2014 2 KB \u2014 5 GB free"));
    // Once measured, a marked folder counts with its size: 500 + 1500 gives 2 KB. Marks replace
    // both the counts and the free space, even though a free space of 1 byte is passed.
    model.setFolderSize("d1", 500);
    model.toggleMark(model.rowOf("d1"));
    model.toggleMark(model.rowOf("f1500"));
    EXPECT_EQ(PanelStatus::text(model, 1), QStringLiteral("2 marked \u2014 2 KB"));
    EXPECT_TRUE(PanelStatus::freeSpace("/").has_value());
    EXPECT_FALSE(PanelStatus::freeSpace("/no/such/place").has_value());
}

TEST(PanelStatus, CountsReadAsWords) {
    struct Row {
        int folders;
        int files;
        const char* expected;
    };
    const Row rows[] = {
        {0, 0, "0 folders, 0 files"},
        {1, 1, "1 folder, 1 file"},
        {2, 1, "2 folders, 1 file"},
        {1, 2, "1 folder, 2 files"},
    };
    for (const Row& row : rows) {
        PanelModel model;
        QList<FileItem> items;
        for (int i = 0; i < row.folders + row.files; ++i) {
            FileItem item;
            item.name = "n" + QByteArray::number(i);
            // The first rows become folders and the rest files: for {2, 1}, n0 and n1 are folders
            // and n2 is a file.
            item.isDirectory = i < row.folders;
            items.append(item);
        }
        model.setListing(items);
        model.rebuild();
        EXPECT_EQ(PanelStatus::text(model, std::nullopt),
                  QString::fromUtf8(row.expected) + QStringLiteral(" \u2014 0 bytes"))
            << row.expected;
    }
}

// A folder this user may not read has no size to show: "?" in the size
// column, never "0 bytes", and a readable one beside it is measured as usual.
TEST(FolderSizeQueue, AnUnreadableFolderHasNoSize) {
    TempTree tree{"open/x#100", "shut/y#2000"};
    ASSERT_EQ(::chmod(tree.path("shut").constData(), 0), 0);
    // Before the queue's thread starts, which keeps this thread's capabilities.
    PermissionsBind bind;
    FolderSizeQueue queue;
    auto token = PanelCancelToken::create();
    // Keyed by name so the order of arrival does not matter, and holding optionals so that "no
    // size" stays distinct from 0.
    QHash<QByteArray, std::optional<qint64>> sizes;
    // The callback takes name by value because it can run after the loop variable is gone.
    for (const char* name : {"open", "shut"})
        queue.measure(Location::local(tree.path(name)), token,
                      [&sizes, name](std::optional<qint64> bytes) { sizes.insert(name, bytes); });
    ASSERT_TRUE(waitFor([&] { return sizes.size() == 2; }));
    ::chmod(tree.path("shut").constData(), 0755);
    EXPECT_EQ(sizes.value("open"), std::optional<qint64>(100));
    // value() also gives nullopt for a missing key; the wait for two entries is what proves that
    // "shut" was reported.
    EXPECT_EQ(sizes.value("shut"), std::nullopt);

    PanelModel model;
    QList<FileItem> items;
    for (const char* name : {"open", "shut"}) {
        FileItem folder;
        folder.name = name;
        folder.isDirectory = true;
        items.append(folder);
    }
    model.setListing(items);
    model.rebuild();
    // The total takes in only the known size, so the status reads 100 bytes while the unknown
    // folder still counts as one of the two folders.
    model.setFolderSize("open", 100);
    model.setFolderSizeUnknown("shut");
    const auto shown = [&](const char* name) {
        return model.data(model.index(model.rowOf(name), PanelModel::sizeColumn), Qt::DisplayRole)
            .toString();
    };
    EXPECT_EQ(shown("open"), QStringLiteral("100 bytes"));
    EXPECT_EQ(shown("shut"), QStringLiteral("?"));
    EXPECT_EQ(PanelStatus::text(model, std::nullopt),
              QStringLiteral("2 folders, 0 files \u2014 100 bytes"));
}
