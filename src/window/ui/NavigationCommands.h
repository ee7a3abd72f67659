#pragma once

class CommandContext;
class CommandRegistry;

// Moving between folders, tabs and the two panels: swapPanels,
// targetEqualsSource, goHome, goToPath, goBack, goForward, goParent, the tab
// commands and refresh.
namespace NavigationCommands {
void install(CommandRegistry& commands, CommandContext& context);
} // namespace NavigationCommands
