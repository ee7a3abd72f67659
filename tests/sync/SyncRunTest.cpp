#include "SyncTestSupport.h"

#include "base/Error.h"
#include "kit/QtPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using Mode = SyncPlan::Mode;

QStringList mirror(const TempTree& tree, Mode mode = Mode::mirrorRight) {
    SyncRows rows = compareSides(tree);
    SyncPlan::apply(rows, mode);
    TaskContext context;
    return SyncRun::perform(rows, localSide(tree.path("left")), localSide(tree.path("right")),
                            context);
}

// The complaint about mirrors: they copy what is missing and delete extra
// files, but leave the extra folders behind, empty ones above all.
TEST(Mirror, deletesWhatTheTargetHasExtraEmptyFoldersIncluded) {
    TempTree tree{"left/",
                  "left/a=A",
                  "left/kept/",
                  "left/kept/b=B",
                  "right/",
                  "right/a=old",
                  "right/kept/",
                  "right/empty/",
                  "right/nested/",
                  "right/nested/deeper/",
                  "right/nested/deeper/stale=S",
                  "right/kept/extra=E"};
    setTime(tree.path("left/a"), 100);
    setTime(tree.path("right/a"), 0);
    EXPECT_EQ(mirror(tree), QStringList());
    EXPECT_EQ(listTree(tree.path("right")), (QByteArrayList{"a", "kept/", "kept/b"}));
    EXPECT_EQ(tree.read("right/a"), "A");
    EXPECT_EQ(tree.read("right/kept/b"), "B");
    // The source is only read.
    EXPECT_EQ(listTree(tree.path("left")), (QByteArrayList{"a", "kept/", "kept/b"}));
    EXPECT_TRUE(compareSides(tree).isEmpty());
}

// A folder that still holds items the filter left out is not deleted with
// them: it is kept and reported.
TEST(Mirror, keepsAFolderHoldingItemsLeftOutOfTheComparison) {
    TempTree tree{"left/", "right/", "right/old/", "right/old/notes.txt=N", "right/old/keep.o=K"};
    SyncRows rows = compareSides(tree, false, SyncFilter(QStringLiteral("*.txt"), QString()));
    SyncPlan::apply(rows, Mode::mirrorRight);
    TaskContext context;
    const QStringList errors = SyncRun::perform(rows, localSide(tree.path("left")),
                                                localSide(tree.path("right")), context);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("kept"))) << errors[0].toStdString();
    EXPECT_EQ(listTree(tree.path("right")), (QByteArrayList{"old/", "old/keep.o"}));
}

// Names are bytes: not UTF-8, a newline, a leading dash.
TEST(Mirror, keepsOddNamesByteForByte) {
    TempTree tree{"left/",
                  "right/",
                  "left/\xff\xfe-latin1=1",
                  "left/-dash=2",
                  "left/new\nline=3",
                  "left/dir\xe9/",
                  "left/dir\xe9/in\xff=4",
                  "right/gone\xfe=x"};
    EXPECT_EQ(mirror(tree), QStringList());
    EXPECT_EQ(listTree(tree.path("right")), (QByteArrayList{"-dash", "dir\xe9/", "dir\xe9/in\xff",
                                                            "new\nline", "\xff\xfe-latin1"}));
    EXPECT_EQ(tree.read("right/dir\xe9/in\xff"), "4");
    EXPECT_TRUE(compareSides(tree).isEmpty());
}

// Something that changed after the comparison is not deleted on the plan's
// word; a file that came meanwhile is not overwritten without the conflict
// question, which no one answers here, so the run stops.
TEST(Mirror, leavesWhatChangedSinceTheComparison) {
    TempTree tree{"left/", "left/new=N", "right/", "right/extra=E"};
    SyncRows rows = compareSides(tree);
    SyncPlan::apply(rows, Mode::mirrorRight);
    tree.create({"right/extra=changed meanwhile"});
    TaskContext context;
    SyncRows deletion = rows;
    deletion.removeIf([](const SyncRow& row) { return row.path != "extra"; });
    const QStringList errors = SyncRun::perform(deletion, localSide(tree.path("left")),
                                                localSide(tree.path("right")), context);
    EXPECT_EQ(tree.read("right/extra"), "changed meanwhile");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("changed since"))) << errors[0].toStdString();

    tree.create({"right/new=theirs"});
    EXPECT_THROW(SyncRun::perform(rows, localSide(tree.path("left")), localSide(tree.path("right")),
                                  context),
                 Cancelled);
    EXPECT_EQ(tree.read("right/new"), "theirs");
}

// A cancel in the middle leaves every file whole, old or new, and no
// temporary file behind.
TEST(Mirror, cancelLeavesEveryFileWholeAndNoTemporaries) {
    TempTree tree{"left/", "right/"};
    // Large enough that the first progress report comes long before the end.
    const int count = 8;
    const std::size_t size = 32 * 1024 * 1024;
    QByteArrayList names;
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i);
        tree.create({"left/" + name + "#" + std::to_string(size), "right/" + name + "=old"});
        setTime(tree.path(QByteArray("right/") + name.c_str()), 0);
        names << QByteArray(name.c_str());
    }
    std::sort(names.begin(), names.end());
    SyncRows rows = compareSides(tree);
    SyncPlan::apply(rows, Mode::mirrorRight);
    ASSERT_EQ(rows.size(), count);

    TaskContext context;
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done && context.progress.snapshot().bytesDone == 0)
            std::this_thread::yield();
        context.cancel();
    });
    bool cancelled = false;
    try {
        SyncRun::perform(rows, localSide(tree.path("left")), localSide(tree.path("right")),
                         context);
    } catch (const Cancelled&) {
        cancelled = true;
    }
    done = true;
    canceller.join();
    EXPECT_TRUE(cancelled || context.isCancelled());
    EXPECT_EQ(listTree(tree.path("right")), names);
    const std::string whole = TempTree::pattern(size);
    for (const QByteArray& name : names) {
        const std::string now = tree.read("right/" + name);
        EXPECT_TRUE(now == "old" || now == whole) << name.constData() << " has " << now.size();
    }
}

// One folder inside the other, or the same folder by another path, would
// have a mirror copy a tree into itself and delete what it copies.
TEST(Mirror, refusesFoldersInsideOneAnother) {
    TempTree tree{"left/", "left/a=A", "left/inner/", "alias->left", "other/"};
    const QByteArray left = tree.path("left");
    struct Case {
        QByteArray a;
        QByteArray b;
        bool nested;
    };
    for (const Case& c :
         {Case{left, tree.path("left/inner"), true}, Case{tree.path("left/inner"), left, true},
          Case{left, tree.path("alias"), true}, Case{tree.path("alias/inner"), left, true},
          Case{left, tree.path("other"), false}}) {
        EXPECT_EQ(LocalTree::nested(c.a, c.b), c.nested)
            << c.a.constData() << " " << c.b.constData();
    }
    SyncRows rows;
    SyncRow row;
    row.path = "a";
    row.right = SyncEntry{};
    row.difference = SyncRow::Difference::rightOnly;
    row.action = SyncAction::deleteRight;
    rows << row;
    TaskContext context;
    EXPECT_EQ(SyncRun::perform(rows, localSide(tree.path("left/inner")),
                               localSide(tree.path("alias")), context)
                  .size(),
              1);
    EXPECT_TRUE(tree.exists("left/a"));
}

TEST(SyncPlanTest, previewCountsItemsAndBytesPerDirection) {
    TempTree tree{"left/",  "left/a#1000",  "left/b#24", "left/onlyLeft/",
                  "right/", "right/c#5000", "right/b#24"};
    setTime(tree.path("left/b"), 50);
    setTime(tree.path("right/b"), 0);
    SyncRows rows = compareSides(tree);
    SyncPlan::apply(rows, Mode::updateBoth);
    SyncPlan::Summary expected;
    expected.copiesRight = 3; // a, b, onlyLeft/
    expected.bytesRight = 1024;
    expected.copiesLeft = 1;
    expected.bytesLeft = 5000;
    EXPECT_EQ(SyncPlan::summarize(rows), expected);
    EXPECT_EQ(SyncPlan::describe(expected),
              QStringLiteral("Copy 3 items (1 KB) to the right, copy 1 item (5 KB) to the left."));

    SyncPlan::apply(rows, Mode::mirrorLeft);
    const SyncPlan::Summary mirrored = SyncPlan::summarize(rows);
    EXPECT_EQ(mirrored.copiesLeft, 2);  // b, c
    EXPECT_EQ(mirrored.deletesLeft, 2); // a, onlyLeft/
    EXPECT_EQ(mirrored.copiesRight, 0);
}

} // namespace
