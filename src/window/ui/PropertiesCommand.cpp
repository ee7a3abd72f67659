/*
 * Opens a properties window over the active panel's items and reloads the local panels whenever
 * that window reports changed attributes.
 */
#include "window/ui/PropertiesCommand.h"

#include "attributes/ui/PropertiesWindow.h"
#include "panels/PanelController.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRouter.h"

#include <QPointer>

namespace {

void showProperties(const CommandRun& run) {
    PanelController* panel = run.panel;
    QList<Location> items;
    for (const FileItem& item : panel->operationItems())
        items << item.url;
    auto* window = new PropertiesWindow(items, run.context.jobCenter(), run.context.window());
    // Shown without waiting, so the window has to delete itself when closed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The window can outlive either panel, so both are held weakly and tested at each signal.
    QPointer<PanelController> shown(panel);
    QPointer<PanelController> other(run.other);
    // Both panels may show the items, or what lies inside them.
    QObject::connect(window, &PropertiesWindow::attributesChanged, window, [shown, other] {
        // A panel that is still loading or shows a server is passed over.
        for (PanelController* controller : {shown.data(), other.data()})
            if (controller && !controller->isLoading() && controller->currentURL().isLocal())
                controller->reload();
    });
    window->show();
}

} // namespace

namespace PropertiesCommand {
void install(CommandRouter& router) {
    router.add(
        QStringLiteral("showProperties"),
        {.ready = [](const CommandRun& run) { return !run.panel->operationItems().isEmpty(); },
         .local = showProperties});
}
} // namespace PropertiesCommand
