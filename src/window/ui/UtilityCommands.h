#pragma once

class MainWindowController;

// What the window does with the desktop and the settings: copyPath,
// revealInFinder, openTerminal, calculateFolderSizes, toggleHidden and
// showSettings.
namespace UtilityCommands {
void install(MainWindowController& window);
} // namespace UtilityCommands
