#pragma once

class CommandRouter;

// "Properties…" (Alt+Return): the properties window over the marked items,
// else the cursor item, of a local folder.
namespace PropertiesCommand {
void install(CommandRouter& router);
} // namespace PropertiesCommand
