#pragma once

class MainWindowController;

// Moving between folders, tabs and the two panels: swapPanels,
// targetEqualsSource, goHome, goToPath, goBack, goForward, goParent, the tab
// commands, refresh and equalPanels.
namespace NavigationCommands {
void install(MainWindowController& window);
} // namespace NavigationCommands
