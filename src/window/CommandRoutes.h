#pragma once

#include "window/CommandRoute.h"

#include <QString>

#include <optional>

// The routes of the window's commands that depend on where their folders
// are. The enabling rule (CommandRules) and the window's router both read
// them, so what a menu offers and what a run does cannot drift apart.
namespace CommandRoutes {
// The route of `command`; none for the commands that work anywhere
// (navigation, marks, tabs, Copy Path, …).
std::optional<CommandRoute> of(const QString& command);

// Pasting into a panel's folder: Ctrl+V there, and Paste and Move.
CommandRoute paste();
} // namespace CommandRoutes
