#pragma once

#include "menubar/DropDownEntry.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>

// The measures of the in-window menu bar that depend on the font, in
// points (Qt's device-independent pixels). The drop-down's row geometry is
// in DropDownGeometry.
namespace MenuBarMetrics {
constexpr int stripHeight = 24;

// The desktop's font at 13 points (pixels at scale 1, as every other
// measure of the bar), for titles, items, check marks and shortcuts.
QFont font();

// Titles left to right from x = 4, each its text's width plus 16 (rounded
// up) wide, at y = 2 and 22 high.
QList<QRect> titleRects(const QStringList& titles, const QFont& font);

// The drop-down's size: 10 plus its rows high; the widest title plus 24,
// plus the widest shortcut text plus 36 when there is one, plus 14 wide;
// never narrower than 160.
QSize fittingSize(const QList<DropDownEntry>& entries, const QFont& font);
} // namespace MenuBarMetrics
