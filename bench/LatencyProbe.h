#pragma once

#include <QByteArrayList>

// How long an event loop on the main thread goes without running while the
// transfer engine copies on its threads, as a window's would.
namespace LatencyProbe {
// quorvane-bench copy-latency [--threads N] SOURCE TARGET: copies as `copy`
// does and prints the longest gap between two ticks of a 5 ms timer.
int copy(QByteArrayList args);
} // namespace LatencyProbe
