/*
 * Connects the mark and item commands to whichever panel is active when a command runs. The simple
 * ones forward straight to that panel; the two pattern commands share one prompt and differ only
 * in a flag.
 */
#include "window/ui/MarkCommands.h"

#include "panels/PanelController.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRegistry.h"
#include "window/ui/Dialogs.h"

namespace {
// Keeps the panel it asked for, because the suggested pattern came from it. A dismissed prompt
// gives no value and leaves the marks alone.
void askPattern(const CommandContext& context, bool on) {
    PanelController* panel = context.active();
    const std::optional<QString> pattern = Dialogs::prompt(
        on ? QStringLiteral("Mark files") : QStringLiteral("Unmark files"),
        QStringLiteral("Wildcards: * and ?. Separate several patterns with spaces."),
        panel->suggestedPattern(), on ? QStringLiteral("Mark") : QStringLiteral("Unmark"),
        context.window());
    // The panel may have changed while the question was open.
    if (pattern && panel == context.active())
        panel->mark(*pattern, on);
}
} // namespace

namespace MarkCommands {

// The handlers hold `context` by reference, so it must live as long as they can still be called.
void install(CommandRegistry& commands, CommandContext& context) {
    commands.add(QStringLiteral("markAll"), [&context] { context.active()->markAll(); });
    commands.add(QStringLiteral("unmarkAll"), [&context] { context.active()->unmarkAll(); });
    commands.add(QStringLiteral("invertMarks"), [&context] { context.active()->invertMarks(); });
    commands.add(QStringLiteral("markPattern"), [&context] { askPattern(context, true); });
    commands.add(QStringLiteral("unmarkPattern"), [&context] { askPattern(context, false); });
    commands.add(QStringLiteral("openItem"), [&context] { context.active()->openCursorItem(); });
    commands.add(QStringLiteral("copyToClipboard"),
                 [&context] { context.active()->copyToClipboard(); });
}
} // namespace MarkCommands
