#pragma once

#include "menubar/DropDownEntry.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// The drop-down's rows, in points with the origin at the top left: rows
// follow each other from y = 5, an item row 22 high, a separator row 9. The
// same numbers draw the rows, hit-test the pointer and size the window.
namespace DropDownGeometry {
constexpr int topInset = 5;
constexpr int itemHeight = 22;
constexpr int separatorHeight = 9;

int rowHeight(const DropDownEntry& entry);
QRect rowRect(const QList<DropDownEntry>& entries, int row, int width);
// The first row under `point` that is not a separator.
std::optional<int> row(const QList<DropDownEntry>& entries, int width, QPoint point);
// 10 plus the rows.
int fittingHeight(const QList<DropDownEntry>& entries);

// Where a drop-down of `size` whose top left wants to be at `anchor` goes
// so that it stays on `visible`: shifted left to end at the right edge but
// never past the left one, and lifted so that its bottom is on the visible
// area's bottom when it would fall below it.
QRect keptOnScreen(QPoint anchor, QSize size, const QRect& visible);
} // namespace DropDownGeometry
