#include "window/ui/MarkCommands.h"

#include "panels/PanelController.h"
#include "window/ui/Dialogs.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MainWindowController.h"

namespace {
void askPattern(MainWindowController& w, bool on) {
    PanelController* panel = w.active();
    const std::optional<QString> pattern = Dialogs::prompt(
        on ? QStringLiteral("Mark files") : QStringLiteral("Unmark files"),
        QStringLiteral("Wildcards: * and ?. Separate several patterns with spaces."),
        panel->suggestedPattern(), on ? QStringLiteral("Mark") : QStringLiteral("Unmark"),
        w.window());
    // The panel may have changed while the question was open.
    if (pattern && panel == w.active())
        panel->mark(*pattern, on);
}
} // namespace

namespace MarkCommands {

void install(MainWindowController& w) {
    CommandRegistry& commands = w.commands();
    commands.add(QStringLiteral("markAll"), [&w] { w.active()->markAll(); });
    commands.add(QStringLiteral("unmarkAll"), [&w] { w.active()->unmarkAll(); });
    commands.add(QStringLiteral("invertMarks"), [&w] { w.active()->invertMarks(); });
    commands.add(QStringLiteral("markPattern"), [&w] { askPattern(w, true); });
    commands.add(QStringLiteral("unmarkPattern"), [&w] { askPattern(w, false); });
    commands.add(QStringLiteral("openItem"), [&w] { w.active()->openCursorItem(); });
    commands.add(QStringLiteral("copyToClipboard"), [&w] { w.active()->copyToClipboard(); });
}
} // namespace MarkCommands
