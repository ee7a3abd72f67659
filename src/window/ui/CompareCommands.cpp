/*
 * Marks the differences between the items shown in the two panels, or opens a window that
 * synchronizes their folders. The handlers take left and right from the context, not the run's
 * active and other panel, so the sides stay put whichever panel is active. Both comparisons
 * collect the shown items, pass them to PanelComparison and end in markResult; the one by content
 * first reads files under a modal wait to learn which names differ.
 */
#include "window/ui/CompareCommands.h"

#include "base/Error.h"
#include "jobs/Alert.h"
#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "servers/RemoteSession.h"
#include "sync/ContentCheck.h"
#include "sync/PanelComparison.h"
#include "sync/ui/SyncWindow.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRouter.h"
#include "window/ui/ModalWait.h"

#include <QPointer>

namespace {

// Leaves out the parent row, which is no item of the folder and would otherwise be compared and
// counted.
QList<FileItem> shownItems(const PanelController& panel) {
    QList<FileItem> items;
    const PanelModel* model = panel.model();
    for (int row = 0; row < model->count(); ++row) {
        if (!model->isParentRow(row))
            items << model->item(row);
    }
    return items;
}

// Takes the same lists that were compared, since their sizes go into the notices: 3 marked among
// 12 shown calls notice(3, 12).
void markResult(const CommandRun& run, const QList<FileItem>& left, const QList<FileItem>& right,
                const PanelComparison::Result& result) {
    PanelController* leftPanel = run.context.left();
    PanelController* rightPanel = run.context.right();
    leftPanel->markExactly(result.left,
                           PanelComparison::notice(int(result.left.size()), int(left.size())));
    rightPanel->markExactly(result.right,
                            PanelComparison::notice(int(result.right.size()), int(right.size())));
}

void compareBySizeAndTime(const CommandRun& run) {
    const QList<FileItem> left = shownItems(*run.context.left());
    const QList<FileItem> right = shownItems(*run.context.right());
    // A server's listing gives times to the minute.
    const bool bothLocal =
        run.context.left()->currentURL().isLocal() && run.context.right()->currentURL().isLocal();
    // One server side is enough for the coarser value, because the finer times of a local file
    // have no counterpart in the listing.
    markResult(run, left, right,
               PanelComparison::compare(left, right, std::nullopt, bothLocal ? 2000 : 60000));
}

// Works on lists taken before the wait, so the names checked, the marks and the counts all come
// from the same state of the panels.
void compareByContent(const CommandRun& run) {
    PanelController* leftPanel = run.context.left();
    PanelController* rightPanel = run.context.right();
    const QList<FileItem> left = shownItems(*leftPanel);
    const QList<FileItem> right = shownItems(*rightPanel);
    const QByteArrayList names = PanelComparison::contentCandidates(left, right);
    const QByteArray leftFolder = leftPanel->currentURL().path();
    const QByteArray rightFolder = rightPanel->currentURL().path();
    QSet<QByteArray> differing;
    try {
        differing =
            ModalWait::run(QStringLiteral("Comparing contents\u2026"), [&](TaskContext& context) {
                return ContentCheck::differing(leftFolder, rightFolder, names, context);
            });
    } catch (const Cancelled&) {
        // Cancelling, like a failure below, returns before markResult and leaves the earlier marks
        // and notices in place.
        return;
    } catch (const Error& e) {
        Alert alert;
        alert.message = QStringLiteral("The panels could not be compared by content");
        alert.informativeText = e.description();
        run.context.prompter().present(alert);
        return;
    }
    markResult(run, left, right, PanelComparison::compare(left, right, differing));
}

// For a server folder the session may come back null, which synchronize has to test before using
// the side.
SyncSide sideOf(const PanelController& panel) {
    SyncSide side;
    side.location = panel.currentURL();
    if (!side.location.isLocal())
        side.session = RemoteSession::session(side.location);
    return side;
}

void synchronize(const CommandRun& run) {
    PanelController* leftPanel = run.context.left();
    PanelController* rightPanel = run.context.right();
    const SyncSide left = sideOf(*leftPanel);
    const SyncSide right = sideOf(*rightPanel);
    // Asked before the test for two servers, so two server folders with a missing session get the
    // connection notice first.
    if ((!left.location.isLocal() && !left.session) ||
        (!right.location.isLocal() && !right.session)) {
        Alert alert;
        alert.message = QStringLiteral("Not connected");
        alert.informativeText = QStringLiteral("Use Net \u25b8 Connect to Server.");
        run.context.prompter().present(alert);
        return;
    }
    if (!left.isLocal() && !right.isLocal()) {
        Alert alert;
        alert.message = QStringLiteral("Synchronize Folders needs a local folder on one side");
        alert.informativeText =
            QStringLiteral("Two server folders cannot be synchronized with each other.");
        run.context.prompter().present(alert);
        return;
    }
    // The window is shown without blocking and deletes itself when closed. It can therefore
    // outlast this call and the panels, which is why the panels are held through QPointer below.
    auto* window = new SyncWindow(left, right, run.context.jobCenter(), run.context.window());
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PanelController> shownLeft(leftPanel);
    QPointer<PanelController> shownRight(rightPanel);
    // With the window as context object the connection ends when the window does. A panel that is
    // gone or still loading is skipped, keeping its marks and getting no second reload.
    QObject::connect(window, &SyncWindow::synchronized, window, [shownLeft, shownRight] {
        for (PanelController* panel : {shownLeft.data(), shownRight.data()}) {
            if (!panel || panel->isLoading())
                continue;
            // Marks of a comparison made before are out of date now.
            if (PanelComparison::isNotice(panel->noticeText()))
                panel->markExactly({}, QString());
            panel->reload();
        }
    });
    window->show();
    window->compare();
}

} // namespace

namespace CompareCommands {
void install(CommandRouter& router) {
    router.add(QStringLiteral("comparePanels"),
               {.local = compareBySizeAndTime, .server = compareBySizeAndTime});
    // Has no server handler, so its route must not offer it on servers, or add throws.
    router.add(QStringLiteral("comparePanelsByContent"), {.local = compareByContent});
    router.add(QStringLiteral("synchronizeFolders"), {.local = synchronize, .server = synchronize});
}
} // namespace CompareCommands
