/*
 * Carries out copying, moving, renaming, deleting, pasting, drops and new folders, and registers
 * the commands with the router, with most server work passed to RemoteFileCommands. Typically a
 * function collects its items, asks the user, builds a job and hands it to FileOperation::run; a
 * true result lets the marks be cleared, and the callback from afterOperation reloads both panels.
 * New folders and links are made on the spot instead, without a job. Callbacks hold the panels
 * through QPointer, as a panel may be gone when they run.
 */
#include "window/ui/FileCommands.h"

#include "base/Error.h"
#include "base/FileStatus.h"
#include "base/TypedPath.h"
#include "files/CopyName.h"
#include "files/FolderCreation.h"
#include "files/SymbolicLinks.h"
#include "jobs/FileOperation.h"
#include "panels/PanelController.h"
#include "settings/Settings.h"
#include "window/CommandRoutes.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/CommandAlerts.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRouter.h"
#include "window/ui/Dialogs.h"
#include "window/ui/RemoteFileCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace {

// For display only: bytes that are not valid UTF-8 turn into replacement characters, so the result
// must not be used as a file name.
QString quoted(const QByteArray& name) {
    return QStringLiteral("\u201C") + QString::fromUtf8(name) + QStringLiteral("\u201D");
}

QList<Location> locationsOf(const QList<FileItem>& items) {
    QList<Location> locations;
    for (const FileItem& item : items)
        locations << item.url;
    return locations;
}

// The file locations on the clipboard, in order; anything else is ignored.
QList<Location> clipboardFiles() {
    QList<Location> files;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // The clipboard may have no data at all, hence the null test before hasUrls.
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            files << Location::fromUrl(url);
    }
    return files;
}

// The first path component of a relative answer: where the cursor goes after
// a nested folder was made.
std::optional<QByteArray> firstComponent(const QByteArray& relative) {
    for (const QByteArray& part : relative.split('/')) {
        // Empty parts come from doubled or trailing slashes, "." from a leading "./": "./a//b"
        // gives "a", while "./" gives none.
        if (!part.isEmpty() && part != ".")
            return part;
    }
    return std::nullopt;
}

// As a ready test it spares the handlers an empty list, which would otherwise be described as "0
// items".
bool hasOperationItems(const CommandRun& run) {
    return !run.panel->operationItems().isEmpty();
}

// Looks at the clipboard when the command runs; pasteInto then reads it again for the files
// themselves.
bool hasClipboardFiles(const CommandRun&) {
    return !clipboardFiles().isEmpty();
}

// For jobs whose destinations are already worked out for each source. The accepted callback may be
// empty, and runs only when FileOperation::run returned true.
void startTransferJob(const CommandContext& context, const QList<TransferEngine::Pair>& pairs,
                      bool move, const QString& title, const std::function<void()>& accepted) {
    if (FileOperation::run(FileOperation::Transfer{pairs, move}, title, false,
                           FileCommands::afterOperation(context), context.jobCenter()) &&
        accepted)
        accepted();
}

// F5 / F6: the items of the run's panel into the other panel's folder, or
// where the answer says.
void transfer(const CommandRun& run, bool move) {
    PanelController* source = run.panel;
    PanelController* target = run.other;
    // Taken before the dialog, so the job covers the items named in the question, whatever is
    // marked by the time it is answered.
    const QList<FileItem> items = source->operationItems();
    const QString verb = move ? QStringLiteral("Move") : QStringLiteral("Copy");
    const QString proposed = FileCommands::folderText(target->currentURL());
    const std::optional<Dialogs::TransferAnswer> answer = Dialogs::transfer(
        verb + QLatin1Char(' ') + FileCommands::describe(items) + QStringLiteral(" to:"),
        QStringLiteral("Enter a folder, or a new name for a single item."), proposed, verb, false,
        run.context.window());
    if (!answer)
        return;
    // The trailing slash is read from the typed text and passed as a flag of its own: "/tmp/new/"
    // gives true, "/tmp/new" false.
    const FileOperation::CopyInto job{locationsOf(items),
                                      FileCommands::typedLocation(answer->text,
                                                                  source->currentURL(), proposed,
                                                                  target->currentURL()),
                                      answer->text.endsWith(QLatin1Char('/')), move};
    // Lets the unmarking be skipped when the panel was destroyed in the meantime. The marks also
    // stay when the run returns false, so the same items can be tried again.
    QPointer<PanelController> marked(source);
    if (FileOperation::run(job, verb + QLatin1Char(' ') + FileCommands::describe(items),
                           answer->queued, FileCommands::afterOperation(run.context),
                           run.context.jobCenter()) &&
        marked)
        marked->unmarkAll();
}

// Shift+F6: the in-place rename of the cursor item.
void renameFile(const CommandRun& run) {
    run.panel->focusTable();
    run.panel->beginRename();
}

// F7.
void newFolder(const CommandRun& run) {
    PanelController* panel = run.panel;
    const std::optional<QString> answer =
        Dialogs::prompt(QStringLiteral("New Folder"),
                        QStringLiteral("Nested paths such as a/b/c are created in one go."),
                        QString(), QStringLiteral("Create"), run.context.window());
    if (!answer)
        return;
    // No proposal is passed, so a relative answer is resolved against the panel's folder. An
    // absolute one may lead somewhere else entirely.
    const Location folder = FileCommands::typedLocation(*answer, panel->currentURL());
    try {
        FolderCreation::makeFolders(folder.path());
    } catch (const Error& error) {
        CommandAlerts::notify(run.context.window(), QStringLiteral("Cannot create folder"),
                              error.description());
        return;
    }
    // Whether the answer was relative has to be read from the typed bytes, since the location is
    // already resolved. For "a/b/c" the reload gets "a", the one part that is listed in this
    // folder; for an absolute path it gets no name.
    const QByteArray typed = QFile::encodeName(*answer);
    if (!panel->isLoading())
        panel->reload(TypedPath::isRelative(typed) ? firstComponent(typed) : std::nullopt);
    // The other panel may show the same folder, or the one in which the new folder was made.
    if (!run.other->isLoading())
        run.other->reload();
}

// F8 / Shift+F8.
void remove(const CommandRun& run, bool toTrash) {
    PanelController* panel = run.panel;
    const QList<FileItem> items = panel->operationItems();
    QWidget* window = run.context.window();
    const QString description = FileCommands::describe(items);
    if (toTrash) {
        // With the setting off the question is skipped, as the && stops before ask. Deleting for
        // good has no such setting and asks each time. In both cases 0 is the first button, and
        // any other answer leaves the files alone.
        if (Settings::isOn(Settings::confirmTrash, *panel->defaults()) &&
            CommandAlerts::ask(
                window, QStringLiteral("Move ") + description + QStringLiteral(" to the Trash?"),
                QString(), Alert::Style::question,
                {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}) != 0)
            return;
    } else if (CommandAlerts::ask(
                   window, QStringLiteral("Permanently delete ") + description + QLatin1Char('?'),
                   QStringLiteral("This cannot be undone."), Alert::Style::critical,
                   {QStringLiteral("Delete"), QStringLiteral("Cancel")},
                   {{.destructive = true}}) != 0) {
        return;
    }
    const QString title =
        toTrash ? QStringLiteral("Moving ") + description + QStringLiteral(" to the Trash")
                : QStringLiteral("Deleting ") + description;
    // Same pattern as in transfer: the marks go only when the run returned true and the panel
    // still exists.
    QPointer<PanelController> marked(panel);
    if (FileOperation::run(FileOperation::Remove{locationsOf(items), toTrash}, title, false,
                           FileCommands::afterOperation(run.context), run.context.jobCenter()) &&
        marked)
        marked->unmarkAll();
}

// The clipboard's files into the run's panel's folder.
void pasteInto(const CommandRun& run, bool move) {
    const QList<Location> sources = clipboardFiles();
    // The folder of the run's panel, which need not be the active one when the call came through
    // FileCommands::paste.
    const Location folder = run.panel->currentURL();
    QList<TransferEngine::Pair> pairs;
    for (const Location& source : sources) {
        // The source keeps its last component: "/a/x.txt" pasted into "/b" becomes "/b/x.txt".
        Location destination = folder.appending(source.lastComponent());
        // A copy onto itself becomes a copy beside itself. A move onto itself
        // is left for the engine to refuse.
        if (!move && destination.standardized() == source.standardized())
            destination = FileCommands::duplicateName(destination);
        pairs << TransferEngine::Pair{source, destination};
    }
    // No accepted callback: the sources come from the clipboard and not from a panel's marks, so
    // there is nothing to unmark.
    startTransferJob(run.context, pairs, move,
                     (move ? QStringLiteral("Move ") : QStringLiteral("Paste ")) +
                         FileCommands::describe(sources),
                     {});
}

// Ctrl+V, and Paste and Move.
PlaceHandlers pasting(bool move) {
    // Neither an archive nor a server handler is given, so in those places the route's refusal is
    // shown instead. The registered command and FileCommands::paste both get their handlers here
    // and so behave alike.
    return {.ready = hasClipboardFiles,
            .local = [move](const CommandRun& run) { pasteInto(run, move); }};
}

} // namespace

namespace FileCommands {

// A single name is shown in quotes, any other number as a count: three names give "3 items", an
// empty list "0 items".
QString describe(const QList<QByteArray>& names) {
    if (names.size() == 1)
        return quoted(names.first());
    return QString::number(names.size()) + QStringLiteral(" items");
}

QString describe(const QList<FileItem>& items) {
    QList<QByteArray> names;
    for (const FileItem& item : items)
        names << item.name;
    return describe(names);
}

// Reduces each location to its last component, so the text never shows a folder path.
QString describe(const QList<Location>& locations) {
    QList<QByteArray> names;
    for (const Location& location : locations)
        names << location.lastComponent();
    return describe(names);
}

// Tries CopyName::nth with 1, 2, 3 and so on until a name is not taken in the same folder. Nothing
// is created here. Whether the item is a folder is looked up once, because the naming takes it
// into account.
Location duplicateName(const Location& location) {
    const Location folder = location.parent();
    const QByteArray name = location.lastComponent();
    const bool folderItem = FileStatus::isFolder(location.path());
    for (int n = 1;; ++n) {
        const Location candidate = folder.appending(CopyName::nth(name, folderItem, n));
        if (!FileStatus::exists(candidate.path()))
            return candidate;
    }
}

// Captures both panels by QPointer and not the context, since the callback may run long after this
// call. A panel that is gone is skipped, and so is one already loading.
std::function<void()> afterOperation(const CommandContext& context) {
    const QPointer<PanelController> left(context.left());
    const QPointer<PanelController> right(context.right());
    return [left, right] {
        for (const QPointer<PanelController>& panel : {left, right}) {
            if (panel && !panel->isLoading())
                panel->reload();
        }
    };
}

Location typedLocation(const QString& text, const Location& base, const QString& proposed,
                       const Location& proposedLocation) {
    // An untouched proposal yields the location it was made from, instead of one rebuilt from its
    // display text. Any edit, even a removed trailing slash, goes through the parser; an empty
    // proposal turns this shortcut off.
    if (!proposed.isEmpty() && text == proposed)
        return proposedLocation;
    return TypedPath::resolved(QFile::encodeName(text), base);
}

// Adds the slash only where it is missing, so the root stays "/" and does not become "//". In
// transfer the slash also means that an unedited proposal is passed on as ending in one.
QString folderText(const Location& folder) {
    QString text = folder.displayPath();
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

// Goes straight to the router, so the registry's enabling rule is not asked. The panel given here
// becomes the run's panel, in place of the active one.
void paste(const CommandRouter& router, PanelController* into, bool move) {
    router.run(CommandRoutes::paste(), pasting(move), into);
}

void panelDrop(const CommandContext& context, const QList<Location>& urls, const Location& into,
               bool move) {
    if (urls.isEmpty())
        return;
    QList<TransferEngine::Pair> pairs;
    for (const Location& source : urls)
        pairs << TransferEngine::Pair{source, into.appending(source.lastComponent())};
    // The call does not say which panel the items came from, so the marks are cleared in both, and
    // only once the job was accepted.
    const QPointer<PanelController> left(context.left());
    const QPointer<PanelController> right(context.right());
    startTransferJob(context, pairs, move,
                     (move ? QStringLiteral("Move ") : QStringLiteral("Copy ")) + describe(urls),
                     [left, right] {
                         for (const QPointer<PanelController>& panel : {left, right}) {
                             if (panel)
                                 panel->unmarkAll();
                         }
                     });
}

void panelLink(const CommandContext& context, const QList<Location>& urls, const Location& into) {
    if (urls.isEmpty())
        return;
    const QStringList failures = SymbolicLinks::make(urls, into);
    // Called directly, as there is no job to call it later. It comes before the alert so that the
    // links that were made do not wait for the notice to be closed.
    afterOperation(context)();
    if (!failures.isEmpty())
        CommandAlerts::notify(context.window(), QStringLiteral("Some links could not be made"),
                              failures.join(QLatin1Char('\n')));
}

void install(CommandRouter& router) {
    // With nothing to act on (the cursor on ".."), F5, F6 and F8 do nothing,
    // wherever the panels are. A server has no Trash: F8 deletes there too.
    router.add(QStringLiteral("copyFiles"),
               {.ready = hasOperationItems,
                .local = [](const CommandRun& run) { transfer(run, false); },
                .server = [](const CommandRun& run) { RemoteFileCommands::transfer(run, false); }});
    router.add(QStringLiteral("moveFiles"),
               {.ready = hasOperationItems,
                .local = [](const CommandRun& run) { transfer(run, true); },
                .server = [](const CommandRun& run) { RemoteFileCommands::transfer(run, true); }});
    // One handler serves both places, because it merely starts the rename in the panel.
    router.add(QStringLiteral("renameFile"), {.local = renameFile, .server = renameFile});
    // Has no ready test: a new folder needs no item under the cursor.
    router.add(QStringLiteral("newFolder"),
               {.local = newFolder, .server = RemoteFileCommands::newFolder});
    router.add(QStringLiteral("trashFiles"),
               {.ready = hasOperationItems,
                .local = [](const CommandRun& run) { remove(run, true); },
                .server = RemoteFileCommands::remove});
    router.add(QStringLiteral("deleteFiles"),
               {.ready = hasOperationItems,
                .local = [](const CommandRun& run) { remove(run, false); },
                .server = RemoteFileCommands::remove});
    // Only the moving variant is registered here; the plain paste is reached through
    // FileCommands::paste.
    router.add(QStringLiteral("pasteAndMove"), pasting(true));
}
} // namespace FileCommands
