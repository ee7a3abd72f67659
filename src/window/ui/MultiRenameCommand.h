#pragma once

class CommandRouter;

// "Multi-Rename…" (Ctrl+M): the multi-rename window over the marked items,
// else the cursor item, of a local folder.
namespace MultiRenameCommand {
void install(CommandRouter& router);
} // namespace MultiRenameCommand
