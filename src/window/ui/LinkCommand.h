#pragma once

class CommandRouter;

// "Create Link…" (Ctrl+Shift+F5): a symbolic link (holding the absolute or
// the relative path) or a hard link to the cursor item, made in the other
// panel's folder under the name the user gives.
namespace LinkCommand {
void install(CommandRouter& router);
} // namespace LinkCommand
