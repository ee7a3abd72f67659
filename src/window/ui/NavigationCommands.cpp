/*
 * Registers the commands that move panels between folders and tabs. Each handler looks up its
 * panels when it runs, so a command follows the active panel as it changes. Most act on that panel
 * alone, while swapping, matching and refreshing reach across to the other one.
 */
#include "window/ui/NavigationCommands.h"

#include "base/HomeFolder.h"
#include "panels/PanelController.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRegistry.h"

#include <QWidget>

namespace NavigationCommands {

// `context` is captured by reference and must outlive the registered handlers.
void install(CommandRegistry& commands, CommandContext& context) {
    commands.add(QStringLiteral("swapPanels"), [&context] {
        // Both locations first: the navigations below change them.
        const Location left = context.left()->currentURL().standardized();
        const Location right = context.right()->currentURL().standardized();
        // With /a on the left and /b on the right, the left goes to /b and the right then gets the
        // saved /a.
        context.left()->navigate(right);
        context.right()->navigate(left);
    });
    commands.add(QStringLiteral("targetEqualsSource"), [&context] {
        // The inactive panel moves; the active one stays where it is.
        context.other(context.active())->navigate(context.active()->currentURL().standardized());
    });
    commands.add(QStringLiteral("goHome"),
                 [&context] { context.active()->navigate(Location::local(HomeFolder::path())); });
    commands.add(QStringLiteral("goToPath"), [&context] { context.active()->editPath(); });
    commands.add(QStringLiteral("goBack"), [&context] { context.active()->goBack(); });
    commands.add(QStringLiteral("goForward"), [&context] { context.active()->goForward(); });
    commands.add(QStringLiteral("goParent"), [&context] { context.active()->goUp(); });
    commands.add(QStringLiteral("newTab"), [&context] { context.active()->newTab(); });
    // With two tabs one is closed; with one, the window is asked to close instead.
    commands.add(QStringLiteral("closeTab"), [&context] {
        // The last tab is the window itself: closing it is closing the window.
        if (context.active()->tabs().size() < 2)
            context.window()->close();
        else
            context.active()->closeTab();
    });
    commands.add(QStringLiteral("nextTab"), [&context] { context.active()->cycleTab(1); });
    commands.add(QStringLiteral("previousTab"), [&context] { context.active()->cycleTab(-1); });
    // Reloads both panels, whichever is active, but skips one that is still loading so its running
    // load is not started over.
    commands.add(QStringLiteral("refresh"), [&context] {
        for (PanelController* panel : {context.left(), context.right()}) {
            if (!panel->isLoading())
                panel->reload();
        }
    });
}
} // namespace NavigationCommands
