#include "window/ui/UtilityCommands.h"

#include "base/Error.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelViewController.h"
#include "platform/ui/Desktop.h"
#include "settings/Settings.h"
#include "settings/ui/SettingsWindowController.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MainWindowController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringList>

namespace {
QString pathText(const PanelViewController& panel, const Location& location) {
    return location.isLocal() ? location.displayPath() : panel.display(location);
}

void copyPath(PanelViewController& panel) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    const QList<FileItem> items = panel.operationItems();
    QStringList lines;
    for (const FileItem& item : items)
        lines << pathText(panel, item.url);
    if (lines.isEmpty())
        lines << pathText(panel, panel.currentURL());
    clipboard->setText(lines.join(u'\n'));
}

void revealInFileManager(PanelViewController& panel) {
    QList<Location> shown;
    for (const FileItem& item : panel.operationItems())
        shown << item.url;
    if (shown.isEmpty())
        shown << panel.currentURL();
    Desktop::reveal(shown, panel.currentURL());
}

void openTerminal(MainWindowController& w) {
    try {
        Desktop::openTerminal(w.active()->currentURL().path());
    } catch (const Error& error) {
        AlertForm alert;
        alert.message = QStringLiteral("Cannot open a terminal");
        alert.informativeText = error.description();
        alert.buttons = {QStringLiteral("OK")};
        Alerts::run(alert, w.window());
    }
}

void calculateFolderSizes(PanelViewController& panel) {
    QList<FileItem> rows;
    const PanelModel& model = *panel.model();
    for (int row = 0; row < model.count(); ++row)
        rows << model.item(row);
    panel.calculateSizes(rows);
}
} // namespace

namespace UtilityCommands {

void install(MainWindowController& w) {
    CommandRegistry& commands = w.commands();
    commands.add(QStringLiteral("copyPath"), [&w] { copyPath(*w.active()); });
    commands.add(QStringLiteral("revealInFinder"), [&w] { revealInFileManager(*w.active()); });
    commands.add(QStringLiteral("openTerminal"), [&w] { openTerminal(w); });
    commands.add(QStringLiteral("calculateFolderSizes"),
                 [&w] { calculateFolderSizes(*w.active()); });
    commands.add(QStringLiteral("toggleHidden"), [&w] {
        // The notification that Settings::set posts does the rest (applySettings).
        Settings::set(Settings::showHidden, !Settings::isOn(Settings::showHidden, w.defaults()),
                      w.defaults());
    });
    commands.add(QStringLiteral("showSettings"),
                 [] { SettingsWindowController::shared().showWindow(); });
}
} // namespace UtilityCommands
