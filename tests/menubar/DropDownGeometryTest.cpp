/*
 * Checks the heights, hit areas and screen placement of drop-downs as plain arithmetic, without
 * showing a widget. The expected numbers rest on an inset of 5 above and below the rows, 22 for an
 * item and 9 for a separator.
 */
#include "menubar/DropDownGeometry.h"
#include "window/CommanderMenus.h"

#include <gtest/gtest.h>

namespace {
QList<DropDownEntry> entriesOf(const CommandMenu& menu) {
    QList<DropDownEntry> entries;
    for (const CommandEntry& item : menu.entries)
        entries << DropDownEntry{item, std::nullopt, {}, !item.separator, false};
    return entries;
}
} // namespace

TEST(DropDownGeometry, FilesMenuIsSixteenItemsAndFourSeparatorsHigh) {
    const QList<DropDownEntry> files = entriesOf(CommanderMenus::commanderMenus(true)[0]);
    // 10 + 352 + 36 makes 398; an empty menu keeps just its two insets.
    EXPECT_EQ(DropDownGeometry::fittingHeight(files), 10 + 16 * 22 + 4 * 9);
    EXPECT_EQ(DropDownGeometry::fittingHeight({}), 10);
}

TEST(DropDownGeometry, RowsAndWhatThePointerHits) {
    // View, Edit, Copy…, Move…, Rename, New Folder…, separator, Move to Trash…
    const QList<DropDownEntry> files = entriesOf(CommanderMenus::commanderMenus(true)[0]);
    const int width = 200;
    EXPECT_EQ(DropDownGeometry::rowRect(files, 0, width), QRect(0, 5, width, 22));
    // Six items of 22 below the inset put the separator at 137, and its 9 points put row 7 at 146.
    EXPECT_EQ(DropDownGeometry::rowRect(files, 6, width), QRect(0, 5 + 6 * 22, width, 9));
    EXPECT_EQ(DropDownGeometry::rowRect(files, 7, width), QRect(0, 5 + 6 * 22 + 9, width, 22));
    struct Case {
        QPoint point;
        std::optional<int> row;
    };
    // Row 0 covers y 5 to 26, so 27 is already row 1. The x equal to the width is the first one
    // outside, and the last point is where the bottom inset begins.
    const Case cases[] = {
        {{10, 4}, std::nullopt}, // the top inset
        {{10, 5}, 0},
        {{10, 26}, 0},
        {{10, 27}, 1},
        {{10, 5 + 6 * 22 + 4}, std::nullopt}, // on the separator
        {{10, 5 + 6 * 22 + 9}, 7},
        {{width, 10}, std::nullopt}, // right of the rows
        {{10, DropDownGeometry::fittingHeight(files) - 5}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropDownGeometry::row(files, width, c.point), c.row)
            << c.point.x() << "," << c.point.y();
}

TEST(DropDownGeometry, KeptOnScreen) {
    // The edges are position plus size, one more than QRect::right() and bottom() return.
    const QRect visible(100, 30, 1000, 700); // right edge 1100, bottom 730
    struct Case {
        const char* name;
        QPoint anchor;
        QSize size;
        QRect expected;
    };
    // A 160 wide panel may start at 1100 - 160 = 940 at most, and a 300 high one at 730 - 300 =
    // 430. For the 1200 wide one the right edge would give -100, so the left limit of 100 has to
    // be applied after it.
    const Case cases[] = {
        {"fits", {200, 60}, {160, 300}, {200, 60, 160, 300}},
        {"near the right edge: shifted left", {1000, 60}, {160, 300}, {940, 60, 160, 300}},
        {"ends exactly on the right edge", {940, 60}, {160, 300}, {940, 60, 160, 300}},
        {"left of the screen", {50, 60}, {160, 300}, {100, 60, 160, 300}},
        {"wider than the screen: the left edge wins", {500, 60}, {1200, 300}, {100, 60, 1200, 300}},
        {"below the bottom: lifted onto it", {200, 600}, {160, 300}, {200, 430, 160, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DropDownGeometry::keptOnScreen(c.anchor, c.size, visible), c.expected) << c.name;
}
