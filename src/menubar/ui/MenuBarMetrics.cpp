/*
 * Measures text to lay out the title strip and size the drop-down. The margins in fittingSize()
 * have to agree with the offsets DropDownView paints at, or texts would overlap or be cut.
 */
#include "menubar/ui/MenuBarMetrics.h"

#include "menubar/DropDownGeometry.h"

#include <QApplication>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace MenuBarMetrics {

QFont font() {
    QFont font = QApplication::font();
    font.setPixelSize(13);
    return font;
}

QList<QRect> titleRects(const QStringList& titles, const QFont& font) {
    const QFontMetricsF metrics(font);
    QList<QRect> rects;
    int x = 4;
    for (const QString& title : titles) {
        // Rounded up so the text is not cut: an advance of 30.2 gives 47, and the next title
        // starts at 4 + 47 = 51.
        const int width = int(std::ceil(metrics.horizontalAdvance(title) + 16));
        rects << QRect(x, 2, width, 22);
        x += width;
    }
    return rects;
}

QSize fittingSize(const QList<DropDownEntry>& entries, const QFont& font) {
    const QFontMetricsF metrics(font);
    qreal titles = 0;
    qreal shortcuts = 0;
    bool anyShortcut = false;
    for (const DropDownEntry& entry : entries) {
        if (entry.item.separator)
            continue;
        titles = std::max(titles, metrics.horizontalAdvance(entry.item.title));
        if (!entry.shortcut.isEmpty()) {
            anyShortcut = true;
            shortcuts = std::max(shortcuts, metrics.horizontalAdvance(entry.shortcut));
        }
    }
    // Titles 100 wide need 138; shortcuts 30 wide add 66, making 204. Without shortcuts the 138 is
    // raised to the minimum of 160.
    qreal width = titles + 24 + 14;
    if (anyShortcut)
        width += shortcuts + 36;
    return QSize(std::max(160, int(std::ceil(width))), DropDownGeometry::fittingHeight(entries));
}
} // namespace MenuBarMetrics
