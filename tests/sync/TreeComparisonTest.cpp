#include "SyncTestSupport.h"

#include "kit/QtPrinters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Difference = SyncRow::Difference;
using Mode = SyncPlan::Mode;

struct TimeCase {
    const char* name;
    const char* left;  // fixture line of left/f
    const char* right; // fixture line of right/f
    double leftTime;
    double rightTime;
    // Expected: no row at all, or the row's difference and its action in
    // update mode.
    bool differs;
    Difference difference;
    SyncAction update;
};

class UpdateNewer : public testing::TestWithParam<TimeCase> {};

// A file system that rounds times to two seconds must not make a file look
// changed; beyond the tolerance the newer file wins, and a size difference
// at the same time is left to the user.
TEST_P(UpdateNewer, comparesByTimeWithinTheTolerance) {
    const TimeCase& c = GetParam();
    TempTree tree{"left/", "right/", std::string("left/") + c.left,
                  std::string("right/") + c.right};
    setTime(tree.path("left/f"), c.leftTime);
    setTime(tree.path("right/f"), c.rightTime);
    SyncRows rows = compareSides(tree);
    SyncPlan::apply(rows, Mode::updateBoth);
    if (!c.differs) {
        EXPECT_TRUE(rows.isEmpty()) << int(rows.value(0).difference);
        return;
    }
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].path, "f");
    EXPECT_EQ(rows[0].difference, c.difference);
    EXPECT_EQ(rows[0].action, c.update);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateNewer,
    testing::Values(TimeCase{"sameTime", "f=abc", "f=abc", 0, 0, false, {}, {}},
                    TimeCase{"rightRoundedUp", "f=abc", "f=abc", 10.3, 12.0, false, {}, {}},
                    TimeCase{"leftRoundedUp", "f=abc", "f=abc", 12.0, 10.1, false, {}, {}},
                    TimeCase{"leftNewer", "f=abc", "f=abc", 20, 10, true, Difference::leftNewer,
                             SyncAction::copyRight},
                    TimeCase{"rightNewer", "f=abcd", "f=abc", 10, 13, true, Difference::rightNewer,
                             SyncAction::copyLeft},
                    TimeCase{"sizeDiffersAtOneTime", "f=abcd", "f=abc", 10, 11, true,
                             Difference::differs, SyncAction::none},
                    TimeCase{"fileAgainstFolder", "f=abc", "f/", 10, 10, true,
                             Difference::kindDiffers, SyncAction::none}),
    [](const testing::TestParamInfo<TimeCase>& row) { return std::string(row.param.name); });

// Equal size and time hide a changed content; only reading both finds it.
TEST(ContentComparison, findsAChangeOfEqualSizeAndTime) {
    TempTree tree{"left/",
                  "right/",
                  "left/same=hello",
                  "right/same=hello",
                  "left/changed=AAAA",
                  "right/changed=AAAB",
                  "left/sub/",
                  "right/sub/",
                  "left/sub/deep#300000",
                  "right/sub/deep#300000"};
    for (const char* path : {"same", "changed", "sub/deep"}) {
        setTime(tree.path(QByteArray("left/") + path), 5);
        setTime(tree.path(QByteArray("right/") + path), 5);
    }
    EXPECT_TRUE(compareSides(tree).isEmpty());
    const SyncRows rows = compareSides(tree, true);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].path, "changed");
    EXPECT_EQ(rows[0].difference, Difference::differs);
}

// Links are compared by their target text and never walked into.
TEST(LocalTreeTest, readsLinksAsLinksAndAppliesTheFilter) {
    TempTree tree{"left/",           "left/real/",    "left/real/inside=x", "left/toReal->real",
                  "left/keep.txt=k", "left/skip.o=o", "left/build/",        "left/build/out.txt=b"};
    TaskContext context;
    const SyncTree read = LocalTree::read(
        tree.path("left"), SyncFilter(QStringLiteral("*.txt inside"), QStringLiteral("build")),
        context);
    QByteArrayList paths;
    for (const auto& [path, entry] : read)
        paths << path;
    EXPECT_EQ(paths, (QByteArrayList{"keep.txt", "real", "real/inside"}));

    TempTree other{"left/", "right/", "left/l->a", "right/l->b", "left/same->x", "right/same->x"};
    const SyncRows rows = compareSides(other);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].path, "l");
    EXPECT_EQ(rows[0].left->kind, SyncEntry::Kind::link);
}

} // namespace
