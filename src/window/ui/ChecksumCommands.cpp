/*
 * Connects the two checksum commands to the job center, so that the hashing runs as a job and the
 * window is updated from its completion callback. Creation goes from a dialog to a job and then to
 * a reload of the panels; verification goes straight to a job and then to a results window. Panels
 * and the main window may disappear while a job runs, so the callbacks hold them through QPointer
 * and test them first.
 */
#include "window/ui/ChecksumCommands.h"

#include "checksums/ChecksumJobs.h"
#include "checksums/ui/ChecksumResultsWindow.h"
#include "checksums/ui/CreateChecksumsDialog.h"
#include "panels/PanelController.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRouter.h"

#include <QPointer>

namespace {

// Reloads a panel that still shows `folder`, the cursor on `select` if given.
void reloadShowing(const QPointer<PanelController>& panel, const Location& folder,
                   const std::optional<QByteArray>& select = std::nullopt) {
    // A panel that has moved on or is already loading is left alone, so a late job does not
    // disturb it.
    if (panel && !panel->isLoading() && panel->currentURL() == folder)
        panel->reload(select);
}

void createChecksums(const CommandRun& run) {
    PanelController* panel = run.panel;
    const Location folder = panel->currentURL();
    QList<QByteArray> items;
    for (const FileItem& item : panel->operationItems())
        items << item.name;
    auto* dialog = new CreateChecksumsDialog(folder.path(), items, run.context.window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PanelController> shown(panel);
    QPointer<PanelController> other(run.other);
    JobCenter* center = &run.context.jobCenter();
    // The lambdas run after this function has returned, so they copy what they need instead of
    // holding on to `run`.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, center, shown, other, folder] {
        const ChecksumRequest request = dialog->request();
        ChecksumJobs::startCreation(
            *center, request, [shown, other, folder, request](const QList<QByteArray>& written) {
                std::optional<QByteArray> select;
                // The cursor goes to the new file only when there is a single one and it was
                // really written. With one checksum file per item there is no one file to choose,
                // so `select` stays empty.
                if (!request.onePerFile && written.contains(request.fileName))
                    select = request.fileName;
                reloadShowing(shown, folder, select);
                reloadShowing(other, folder);
            });
    });
    // Window-modal without a nested event loop: the job starts from the signal.
    dialog->open();
}

bool hasFileAtCursor(const CommandRun& run) {
    const std::optional<FileItem> item = run.panel->cursorItem();
    return item && !item->isParent && !item->isDirectory;
}

// Uses the cursor item without testing it, so it must run only where hasFileAtCursor holds;
// install registers the two together for that reason.
void verifyChecksums(const CommandRun& run) {
    const std::optional<FileItem> item = run.panel->cursorItem();
    const Location file = run.panel->currentURL().appending(item->name);
    QPointer<QWidget> window(run.context.window());
    ChecksumJobs::startVerification(
        run.context.jobCenter(), file,
        [window, name = item->name](const std::optional<ChecksumReport>& report) {
            // No report means there is nothing to show; no window means there is no parent to show
            // it on.
            if (!report || !window)
                return;
            auto* results = new ChecksumResultsWindow(QString::fromUtf8(name), *report, window);
            results->setAttribute(Qt::WA_DeleteOnClose);
            results->show();
        });
}

} // namespace

namespace ChecksumCommands {
void install(CommandRouter& router) {
    router.add(
        QStringLiteral("createChecksums"),
        {.ready = [](const CommandRun& run) { return !run.panel->operationItems().isEmpty(); },
         .local = createChecksums});
    router.add(QStringLiteral("verifyChecksums"),
               {.ready = hasFileAtCursor, .local = verifyChecksums});
}
} // namespace ChecksumCommands
