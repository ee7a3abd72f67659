#pragma once

class CommandRouter;

// "Compare Panels" (Shift+F2) and "Compare Panels by Content": marks in both
// panels what the other lacks or has otherwise, with a notice under each
// panel saying how many; and "Synchronize Folders…" (Ctrl+Shift+S), the
// synchronize window over the two panels' folders.
namespace CompareCommands {
void install(CommandRouter& router);
} // namespace CompareCommands
