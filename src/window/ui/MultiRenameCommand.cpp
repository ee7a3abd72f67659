/*
 * Opens a rename window over the panel's items and refreshes the panels once it reports a rename.
 * The window outlasts the command, so the panels and folder are remembered at the start and
 * checked again when the signal comes.
 */
#include "window/ui/MultiRenameCommand.h"

#include "panels/PanelController.h"
#include "rename/ui/MultiRenameWindow.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRouter.h"

#include <QPointer>

namespace {

void multiRename(const CommandRun& run) {
    PanelController* panel = run.panel;
    auto* window = new MultiRenameWindow(panel->currentURL(), panel->operationItems(),
                                         run.context.jobCenter(), run.context.window());
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PanelController> shown(panel);
    QPointer<PanelController> other(run.other);
    // The folder as it was on opening. If the panel has since moved from /a to /b, its marks and
    // listing belong to /b and are left alone.
    const Location folder = panel->currentURL();
    QObject::connect(window, &MultiRenameWindow::renamed, window,
                     [shown, other, folder](const QByteArray& cursorName) {
                         if (shown && !shown->isLoading() && shown->currentURL() == folder) {
                             shown->unmarkAll();
                             shown->reload(cursorName);
                         }
                         // The second panel is reloaded only if it shows the same folder; its
                         // marks are not cleared here.
                         if (other && !other->isLoading() && other->currentURL() == folder)
                             other->reload();
                     });
    window->show();
}

} // namespace

namespace MultiRenameCommand {
void install(CommandRouter& router) {
    router.add(
        QStringLiteral("multiRename"),
        {.ready = [](const CommandRun& run) { return !run.panel->operationItems().isEmpty(); },
         .local = multiRename});
}
} // namespace MultiRenameCommand
