#pragma once

class CommandContext;
class CommandRegistry;

// flatView (Ctrl+B): the active panel's flat view on and off
// (PanelController::toggleFlat).
namespace FlatViewCommand {
void install(CommandRegistry& commands, CommandContext& context);
} // namespace FlatViewCommand
