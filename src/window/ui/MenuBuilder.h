#pragma once

#include "window/CommandEntry.h"

#include <QList>

class CommandRegistry;
class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

// Turns command-table entries into Qt menus and actions. Every action asks the
// registry again when it fires, so a key equivalent obeys the same enabling
// rule as the menu item it belongs to.
namespace MenuBuilder {
// The action of one entry; its objectName is the entry's command.
QAction* action(const CommandEntry& entry, const CommandRegistry& registry, QObject* parent);

// A menu of the entries the registry has built; enabling and check marks are
// refreshed each time it opens.
QMenu* menu(const CommandMenu& menu, const CommandRegistry& registry, QWidget* parent);

// The main menu (application menu, Files, Edit, Mark, Commands, Net, Show,
// Configuration, Window) into `bar`. Every action is also added to
// `keyHost`, the main window, so its keys work while the bar is hidden.
void buildMainMenu(QMenuBar* bar, const CommandRegistry& registry, QWidget* keyHost);

// Sets each action of `menu` enabled and checked by the registry's rules.
void validate(QMenu* menu, const CommandRegistry& registry);
} // namespace MenuBuilder
