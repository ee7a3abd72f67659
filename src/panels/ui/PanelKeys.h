#pragma once

class PanelController;
class QKeyEvent;

// The keys a panel handles itself before its table sees them: tab cycling
// and switching panels, marking (Space, Insert, Shift with the cursor keys),
// paging, opening and going up, and Escape while a listing is in flight
// (stops it) or the quick filter is set (clears it).
namespace PanelKeys {
// `visibleRows`: how many rows the table shows (a page). False leaves the
// key to the table's own handling.
bool handle(PanelController& panel, int visibleRows, QKeyEvent* event);
} // namespace PanelKeys
