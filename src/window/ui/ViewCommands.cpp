/*
 * Opens the active panel's cursor item for viewing or editing, choosing the way by whether the
 * panel's folder is local. A local folder leads to the preview or the text editor, any other to
 * the openRemote function given at install. The panel is looked up when a command runs. Context,
 * preview and editor are held by reference, so they must outlive the registered commands.
 */
#include "window/ui/ViewCommands.h"

#include "panels/PanelController.h"
#include "preview/TextEditorLauncher.h"
#include "preview/ui/PreviewController.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRegistry.h"

#include <QPointer>

namespace {
// The cursor item, when it is something to view or edit from a server.
std::optional<FileItem> serverFile(const PanelController& panel) {
    const std::optional<FileItem> item = panel.cursorItem();
    if (!item || item->isParent || item->isDirectory)
        return std::nullopt;
    return item;
}

void viewFile(CommandContext& context, PreviewController& preview,
              const ViewCommands::OpenRemote& openRemote) {
    PanelController* panel = context.active();
    if (!panel->currentURL().isLocal()) {
        // Calling an empty std::function throws, so it is tested first; without one the command
        // does nothing here.
        if (const std::optional<FileItem> item = serverFile(*panel); item && openRemote)
            openRemote(*item, QString());
        return;
    }
    // Local items are not filtered first, so a folder or ".." under the cursor reaches the preview
    // too.
    preview.viewFile();
}

void editFile(CommandContext& context, TextEditorLauncher& editor,
              const ViewCommands::OpenRemote& openRemote) {
    PanelController* panel = context.active();
    const std::optional<FileItem> item = serverFile(*panel);
    if (!item)
        return; // nothing, "..", or a folder
    if (!panel->currentURL().isLocal()) {
        if (openRemote)
            openRemote(*item, ViewCommands::textEditor);
        return;
    }
    // The callback may run after this function returns, so it holds its own copy of the name and a
    // QPointer; once the window is deleted, an error is dropped.
    QPointer<QWidget> window = context.window();
    const QString name = QString::fromUtf8(item->name);
    editor.open(item->url.path(), [window, name](const QString& error) {
        if (error.isEmpty() || !window)
            return;
        AlertForm alert;
        alert.message = QStringLiteral("Cannot edit “%1”").arg(name);
        alert.informativeText = error;
        alert.buttons = {QStringLiteral("OK")};
        Alerts::run(alert, window);
    });
}
} // namespace

namespace ViewCommands {

void install(CommandRegistry& commands, CommandContext& context, PreviewController& preview,
             TextEditorLauncher& editor, OpenRemote openRemote) {
    commands.add(QStringLiteral("viewFile"),
                 [&context, &preview, openRemote] { viewFile(context, preview, openRemote); });
    commands.add(QStringLiteral("editFile"),
                 [&context, &editor, openRemote] { editFile(context, editor, openRemote); });
}
} // namespace ViewCommands
