#pragma once

class MainWindowController;

// The active panel's marks and items: markAll, unmarkAll, invertMarks,
// markPattern, unmarkPattern, openItem and copyToClipboard.
namespace MarkCommands {
void install(MainWindowController& window);
} // namespace MarkCommands
