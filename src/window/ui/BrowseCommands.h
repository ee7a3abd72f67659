#pragma once

class CommandRegistry;
class CommandRouter;

// Finding and places: findFiles (the find window, whose Go to File shows the
// match in the active panel), showHotlist, showLeftPlaces and
// showRightPlaces (the places menus of the panels).
namespace BrowseCommands {
void install(CommandRegistry& commands, CommandRouter& router);
} // namespace BrowseCommands
