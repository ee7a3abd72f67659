/*
 * Opens local files through the desktop's default application or one the user picks. openFile()
 * tries the default first and falls back to an alert whose first button leads to chooseAndOpen().
 * The "openWith" command goes to the chooser directly.
 */
#include "window/ui/OpenWithCommands.h"

#include "panels/PanelController.h"
#include "window/MimeApplications.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRouter.h"
#include "window/ui/OpenWithDialog.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QPointer>
#include <QSet>

namespace {
// For display only: bytes that are not valid UTF-8 are replaced here, so files are opened by their
// path or URL instead.
QString nameOf(const Location& file) {
    return QString::fromUtf8(file.lastComponent());
}

// "No application…" or "Cannot open…", with Open With… as the way on.
void offerChooser(const Location& file, QWidget* window, const QString& message,
                  const QString& informative) {
    AlertForm alert;
    alert.message = message;
    alert.informativeText = informative;
    alert.buttons = {QStringLiteral("Open With…"), QStringLiteral("Cancel")};
    // The window may go away while the alert is open; the guarded pointer then becomes null
    // instead of dangling.
    QPointer<QWidget> parent(window);
    // 0 is the index of "Open With…" in the button list above.
    if (Alerts::run(alert, window) == 0)
        OpenWithCommands::chooseAndOpen(file, parent);
}

// Gives, for example, "plain text document (text/plain)", or the bare type name when the database
// has no description for it.
QString typeText(const QString& type) {
    const QMimeType found = QMimeDatabase().mimeTypeForName(type);
    const QString comment = found.isValid() ? found.comment() : QString();
    return comment.isEmpty() ? type : QStringLiteral("%1 (%2)").arg(comment, type);
}
} // namespace

namespace OpenWithCommands {

// Looks for an application before asking the desktop, so that a missing one gets its own message
// naming the file type.
void openFile(const Location& file, QWidget* window) {
    const QString type = MimeApplications::typeOfFile(file.path());
    if (MimeApplications::load().forType(type).isEmpty()) {
        offerChooser(file, window,
                     QStringLiteral("No application is set to open “%1”").arg(nameOf(file)),
                     QStringLiteral("The desktop has no application for files of the type %1. "
                                    "Choose one with Open With….")
                         .arg(typeText(type)));
        return;
    }
    // A true result means only that the request was handed over; the application may still fail
    // later without a message here.
    if (!QDesktopServices::openUrl(file.toUrl()))
        offerChooser(file, window, QStringLiteral("Cannot open “%1”").arg(nameOf(file)),
                     QStringLiteral("The desktop could not start its application for it."));
}

void chooseAndOpen(const Location& file, QWidget* window) {
    const MimeApplications apps = MimeApplications::load();
    const QList<DesktopApplication> forType =
        apps.forType(MimeApplications::typeOfFile(file.path()));
    // Keeps an application from being listed twice: if a handles the type and the desktop knows a,
    // b and c, the others are b and c.
    QSet<QString> listed;
    for (const DesktopApplication& application : forType)
        listed.insert(application.id);
    QList<DesktopApplication> others;
    for (const DesktopApplication& application : apps.all()) {
        if (!listed.contains(application.id))
            others << application;
    }
    QPointer<QWidget> parent(window);
    OpenWithDialog dialog(nameOf(file), forType, others, window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<DesktopApplication> chosen = dialog.chosen();
    if (!chosen)
        return;
    // An empty string means the application was started; otherwise the text is shown to the user
    // as the reason.
    const QString error = MimeApplications::start(*chosen, file.path());
    if (error.isEmpty())
        return;
    AlertForm alert;
    alert.message = QStringLiteral("Cannot open “%1”").arg(nameOf(file));
    alert.informativeText = error;
    alert.buttons = {QStringLiteral("OK")};
    Alerts::run(alert, parent);
}

void install(CommandRouter& router) {
    router.add(QStringLiteral("openWith"), {.local = [](const CommandRun& run) {
                   const std::optional<FileItem> item = run.panel->cursorItem();
                   // Nothing happens without a cursor item or on the parent-folder entry. Marked
                   // items are not considered.
                   if (!item || item->isParent)
                       return;
                   chooseAndOpen(item->url, run.context.window());
               }});
}
} // namespace OpenWithCommands
