/*
 * Registers the window's desktop and settings commands and holds the functions behind them.
 * Commands added through the router receive a CommandRun with the panel to work on, while those
 * added straight to the registry that need a panel ask the context for the active one each time
 * they run. Their lambdas keep a reference to the context, so it has to outlive them.
 */
#include "window/ui/UtilityCommands.h"

#include "base/Error.h"
#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "platform/ui/Desktop.h"
#include "settings/Settings.h"
#include "settings/ui/SettingsWindowController.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRegistry.h"
#include "window/ui/CommandRouter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>

namespace {
QString pathText(const PanelController& panel, const Location& location) {
    return location.isLocal() ? location.displayPath() : panel.display(location);
}

void copyPath(PanelController& panel) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    const QList<FileItem> items = panel.operationItems();
    QStringList lines;
    for (const FileItem& item : items)
        lines << pathText(panel, item.url);
    // With no items to act on, the panel's own folder is copied, so the text has at least one
    // line.
    if (lines.isEmpty())
        lines << pathText(panel, panel.currentURL());
    // Joined, not terminated: items /a/x and /a/y give "/a/x", a newline and "/a/y", with no
    // newline at the end.
    clipboard->setText(lines.join(u'\n'));
}

void revealInFileManager(PanelController& panel, QWidget* window) {
    QList<Location> shown;
    for (const FileItem& item : panel.operationItems())
        shown << item.url;
    if (shown.isEmpty())
        shown << panel.currentURL();
    // Guards the callback against the window being deleted before it runs: the QPointer then turns
    // null, where a raw pointer would dangle.
    QPointer<QWidget> parent(window);
    Desktop::reveal(shown, panel.currentURL(), {}, [parent] {
        AlertForm alert;
        alert.message = QStringLiteral("Cannot show the items in a file manager");
        alert.informativeText =
            QStringLiteral("No file manager answered, and no application is set to open folders.");
        alert.buttons = {QStringLiteral("OK")};
        Alerts::run(alert, parent);
    });
}

void openTerminal(const CommandRun& run) {
    try {
        Desktop::openTerminal(run.panel->currentURL().path());
    } catch (const Error& error) {
        // Only Error becomes an alert; an exception of another type passes through to the caller.
        AlertForm alert;
        alert.message = QStringLiteral("Cannot open a terminal");
        alert.informativeText = error.description();
        alert.buttons = {QStringLiteral("OK")};
        Alerts::run(alert, run.context.window());
    }
}

void calculateFolderSizes(PanelController& panel) {
    QList<FileItem> rows;
    // Every row of the model is handed over, whatever the cursor or the marks are on.
    const PanelModel& model = *panel.model();
    for (int row = 0; row < model.count(); ++row)
        rows << model.item(row);
    panel.calculateSizes(rows);
}
} // namespace

namespace UtilityCommands {

void install(CommandRegistry& commands, CommandRouter& router) {
    CommandContext& context = router.context();
    commands.add(QStringLiteral("copyPath"), [&context] { copyPath(*context.active()); });
    router.add(QStringLiteral("revealInFinder"), {.local = [](const CommandRun& run) {
                   revealInFileManager(*run.panel, run.context.window());
               }});
    router.add(QStringLiteral("openTerminal"), {.local = openTerminal});
    router.add(QStringLiteral("calculateFolderSizes"),
               {.local = [](const CommandRun& run) { calculateFolderSizes(*run.panel); }});
    commands.add(QStringLiteral("toggleHidden"), [&context] {
        // The notification that Settings::set posts does the rest (applySettings).
        Preferences& preferences = *context.active()->defaults();
        // The new value is the opposite of the current one, read from and written to the same
        // preferences, those of the active panel.
        Settings::set(Settings::showHidden, !Settings::isOn(Settings::showHidden, preferences),
                      preferences);
    });
    commands.add(QStringLiteral("quickFilter"), [&context] { context.active()->beginFilter(); });
    commands.add(QStringLiteral("showSettings"),
                 [] { SettingsWindowController::shared().showWindow(); });
}
} // namespace UtilityCommands
