#pragma once

class PanelViewController;
class QKeyEvent;

// The keys a panel handles itself before its table sees them: tab cycling
// and switching panels, marking, paging, opening and going up, and Escape
// while a listing is in flight.
namespace PanelKeys {
// False leaves the key to the table's own handling.
bool handle(PanelViewController& panel, QKeyEvent* event);
} // namespace PanelKeys
