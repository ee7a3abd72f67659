/*
 * Computes where a drop-down's rows lie and where its window goes. rowRect(), row() and
 * fittingHeight() all stack heights from rowHeight(), so they agree as long as that stays their
 * one source.
 */
#include "menubar/DropDownGeometry.h"

#include <algorithm>

namespace DropDownGeometry {

int rowHeight(const DropDownEntry& entry) {
    return entry.item.separator ? separatorHeight : itemHeight;
}

QRect rowRect(const QList<DropDownEntry>& entries, int row, int width) {
    int top = topInset;
    for (int i = 0; i < row && i < entries.size(); ++i)
        top += rowHeight(entries[i]);
    // A row out of range gets height 0: at the top inset when negative, below the last row when
    // too large.
    const int height = row >= 0 && row < entries.size() ? rowHeight(entries[row]) : 0;
    return QRect(0, top, width, height);
}

std::optional<int> row(const QList<DropDownEntry>& entries, int width, QPoint point) {
    int top = topInset;
    for (int i = 0; i < entries.size(); ++i) {
        const QRect rect(0, top, width, rowHeight(entries[i]));
        // For item, separator, item the tops are 5, 27 and 36, so y 30 lies on the separator and
        // yields no row.
        if (!entries[i].item.separator && rect.contains(point))
            return i;
        top += rect.height();
    }
    return std::nullopt;
}

int fittingHeight(const QList<DropDownEntry>& entries) {
    int height = 2 * topInset;
    for (const DropDownEntry& entry : entries)
        height += rowHeight(entry);
    return height;
}

QRect keptOnScreen(QPoint anchor, QSize size, const QRect& visible) {
    const int right = visible.x() + visible.width();
    const int bottom = visible.y() + visible.height();
    // The left edge is applied last, so it wins when the size is wider than the visible area.
    int x = std::max(std::min(anchor.x(), right - size.width()), visible.x());
    int y = anchor.y();
    if (y + size.height() > bottom)
        y = bottom - size.height();
    return QRect(QPoint(x, y), size);
}
} // namespace DropDownGeometry
