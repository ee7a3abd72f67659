#pragma once

class CommandRegistry;
class CommandRouter;

// What the window does with the desktop and the settings: copyPath,
// revealInFinder, openTerminal, calculateFolderSizes, toggleHidden,
// quickFilter (the active panel's) and showSettings.
namespace UtilityCommands {
void install(CommandRegistry& commands, CommandRouter& router);
} // namespace UtilityCommands
