#include "window/ui/BrowseCommands.h"

#include "panels/PanelController.h"
#include "search/ui/FindWindowController.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRegistry.h"
#include "window/ui/CommandRouter.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace {
// The find window's Go to File: the window comes to the front and the active
// panel shows the folder of `file` with the cursor on it.
void reveal(const CommandContext& context, const Location& file) {
    QWidget* window = context.window();
    window->show();
    window->raise();
    window->activateWindow();
    context.active()->navigate(file.parent(), file.lastComponent());
    context.active()->focusTable();
}
} // namespace

namespace BrowseCommands {

void install(CommandRegistry& commands, CommandRouter& router) {
    CommandContext& context = router.context();
    // One find window, made on first use and kept (with its criteria and
    // results) for the life of the main window, which owns it.
    auto finder = std::make_shared<QPointer<FindWindowController>>();
    const auto find = [finder](const CommandRun& run) {
        if (!*finder) {
            *finder = new FindWindowController(run.context.window());
            // The finder is the window's child: while it can go to a file,
            // the window and its context are there.
            CommandContext* window = &run.context;
            (*finder)->onGoTo = [window](const Location& file) { reveal(*window, file); };
        }
        (*finder)->show(run.panel->currentURL());
    };
    router.add(QStringLiteral("findFiles"), {.local = find});
    commands.add(QStringLiteral("showHotlist"), [&context] { context.active()->showPlaces(); });
    commands.add(QStringLiteral("showLeftPlaces"), [&context] { context.left()->showPlaces(); });
    commands.add(QStringLiteral("showRightPlaces"), [&context] { context.right()->showPlaces(); });
}
} // namespace BrowseCommands
