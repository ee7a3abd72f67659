/*
 * Registers a command that switches the flat view of whichever panel is active when it runs, then
 * gives that panel's table the focus.
 */
#include "window/ui/FlatViewCommand.h"

#include "panels/PanelController.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRegistry.h"

namespace FlatViewCommand {

void install(CommandRegistry& commands, CommandContext& context) {
    commands.add(QStringLiteral("flatView"), [&context] {
        PanelController* panel = context.active();
        panel->toggleFlat();
        panel->focusTable();
    });
}
} // namespace FlatViewCommand
