#pragma once

#include "window/CommandEntry.h"

#include <functional>

// The single command table of the window.
namespace CommanderMenus {
// The six menus Files, Mark, Commands, Net, Show and Configuration, in that
// order. forWindow selects the in-window variant: Files ends with "Quit",
// "Mark All" runs markAll instead of the focused control's select-all, and
// "Settings…" has no key.
QList<CommandMenu> commanderMenus(bool forWindow);

// The menus only the main menu has, around the six: the application menu,
// Edit and Window. The update item is left out: there is no update framework
// on Linux, the package manager updates the program.
CommandMenu applicationMenu();
CommandMenu editMenu();
CommandMenu windowMenu();

// The main menu, top to bottom: application menu, Files, Edit, Mark,
// Commands, Net, Show, Configuration, Window.
QList<CommandMenu> mainMenu();

// The six buttons of the function-key bar: title and command.
QList<CommandEntry> functionBarEntries();

// The panel context menu for a panel whose location is local or not; entries
// carry no keys.
QList<CommandEntry> panelContextEntries(bool local);

// The first entry titled `title`, or null.
const CommandEntry* entryTitled(const QList<CommandMenu>& menus, const QString& title);

// Drops the entries whose command is not built (so no item does nothing)
// and the separators that would then lead, trail or double up, and menus left
// empty. Entries for the focused control always stay: it decides for itself.
QList<CommandEntry> onlyBuilt(const QList<CommandEntry>& entries,
                              const std::function<bool(const QString&)>& isBuilt);
QList<CommandMenu> onlyBuilt(const QList<CommandMenu>& menus,
                             const std::function<bool(const QString&)>& isBuilt);
} // namespace CommanderMenus
