#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// Where the main window goes on the screens there are now, in the logical
// pixels the window works in (so a scale factor of 2 halves every area).
namespace WindowPlacement {

// Room left around the window for the title bar and edges a window manager
// adds, which are not known before the window is first shown.
inline constexpr QSize frameAllowance{16, 48};

// `wanted`, or less wherever the available area (less the frame allowance)
// is smaller; never below one pixel.
QSize fitted(QSize wanted, const QRect& available);

// The window frame as it is when the whole of its title bar (the top
// `titleHeight` rows) shows on the available areas; otherwise moved, no
// further than needed, onto the area that shows most of it (the first area
// when none does) and made no larger than that area. A frame whose title bar
// is off the screens cannot be grabbed and dragged back.
QRect ontoScreens(const QRect& frame, const QList<QRect>& areas, int titleHeight);

} // namespace WindowPlacement
