#pragma once

class CommandContext;
class CommandRegistry;

// The active panel's marks and items: markAll, unmarkAll, invertMarks,
// markPattern, unmarkPattern, openItem and copyToClipboard.
namespace MarkCommands {
void install(CommandRegistry& commands, CommandContext& context);
} // namespace MarkCommands
