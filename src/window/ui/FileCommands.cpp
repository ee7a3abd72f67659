#include "window/ui/FileCommands.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "files/FolderCreation.h"
#include "jobs/FileOperation.h"
#include "panels/PanelController.h"
#include "settings/Settings.h"
#include "window/CommandRoutes.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/CommandAlerts.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRouter.h"
#include "window/ui/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <sys/stat.h>

namespace {

QString quoted(const QByteArray& name) {
    return QStringLiteral("\u201C") + QString::fromUtf8(name) + QStringLiteral("\u201D");
}

QList<Location> locationsOf(const QList<FileItem>& items) {
    QList<Location> locations;
    for (const FileItem& item : items)
        locations << item.url;
    return locations;
}

bool exists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

bool isFolder(const QByteArray& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

Location standardized(const Location& location) {
    return Location::local(PathNames::standardized(location.path()));
}

// The file locations on the clipboard, in order; anything else is ignored.
QList<Location> clipboardFiles() {
    QList<Location> files;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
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
        if (!part.isEmpty() && part != ".")
            return part;
    }
    return std::nullopt;
}

bool hasOperationItems(const CommandRun& run) {
    return !run.panel->operationItems().isEmpty();
}

bool hasClipboardFiles(const CommandRun&) {
    return !clipboardFiles().isEmpty();
}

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
    const QList<FileItem> items = source->operationItems();
    const QString verb = move ? QStringLiteral("Move") : QStringLiteral("Copy");
    const QString proposed = FileCommands::folderText(target->currentURL());
    const std::optional<Dialogs::TransferAnswer> answer = Dialogs::transfer(
        verb + QLatin1Char(' ') + FileCommands::describe(items) + QStringLiteral(" to:"),
        QStringLiteral("Enter a folder, or a new name for a single item."), proposed, verb, false,
        run.context.window());
    if (!answer)
        return;
    const FileOperation::CopyInto job{locationsOf(items),
                                      FileCommands::typedLocation(answer->text,
                                                                  source->currentURL(), proposed,
                                                                  target->currentURL()),
                                      answer->text.endsWith(QLatin1Char('/')), move};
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
    const Location folder = FileCommands::typedLocation(*answer, panel->currentURL());
    try {
        FolderCreation::makeFolders(folder.path());
    } catch (const Error& error) {
        CommandAlerts::notify(run.context.window(), QStringLiteral("Cannot create folder"),
                              error.description());
        return;
    }
    const QByteArray typed = QFile::encodeName(*answer);
    const bool relative = !typed.startsWith('/') && typed != "~" && !typed.startsWith("~/");
    if (!panel->isLoading())
        panel->reload(relative ? firstComponent(typed) : std::nullopt);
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
        if (Settings::isOn(Settings::confirmTrash) &&
            CommandAlerts::ask(
                window, QStringLiteral("Move ") + description + QStringLiteral(" to the Trash?"),
                QString(), AlertForm::Style::question,
                {AlertForm::Button(QStringLiteral("Move to Trash")),
                 AlertForm::Button(QStringLiteral("Cancel"))}) != 0)
            return;
    } else if (CommandAlerts::ask(
                   window, QStringLiteral("Permanently delete ") + description + QLatin1Char('?'),
                   QStringLiteral("This cannot be undone."), AlertForm::Style::critical,
                   {AlertForm::Button(QStringLiteral("Delete"), true),
                    AlertForm::Button(QStringLiteral("Cancel"))}) != 0) {
        return;
    }
    const QString title =
        toTrash ? QStringLiteral("Moving ") + description + QStringLiteral(" to the Trash")
                : QStringLiteral("Deleting ") + description;
    QPointer<PanelController> marked(panel);
    if (FileOperation::run(FileOperation::Remove{locationsOf(items), toTrash}, title, false,
                           FileCommands::afterOperation(run.context), run.context.jobCenter()) &&
        marked)
        marked->unmarkAll();
}

// The clipboard's files into the run's panel's folder.
void pasteInto(const CommandRun& run, bool move) {
    const QList<Location> sources = clipboardFiles();
    const Location folder = run.panel->currentURL();
    QList<TransferEngine::Pair> pairs;
    for (const Location& source : sources) {
        Location destination = folder.appending(source.lastComponent());
        // A copy onto itself becomes a copy beside itself. A move onto itself
        // is left for the engine to refuse.
        if (!move && standardized(destination) == standardized(source))
            destination = FileCommands::duplicateName(destination);
        pairs << TransferEngine::Pair{source, destination};
    }
    startTransferJob(run.context, pairs, move,
                     (move ? QStringLiteral("Move ") : QStringLiteral("Paste ")) +
                         FileCommands::describe(sources),
                     {});
}

// Ctrl+V, and Paste and Move.
PlaceHandlers pasting(bool move) {
    return {.ready = hasClipboardFiles,
            .local = [move](const CommandRun& run) { pasteInto(run, move); }};
}

} // namespace

namespace FileCommands {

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

QString describe(const QList<Location>& locations) {
    QList<QByteArray> names;
    for (const Location& location : locations)
        names << location.lastComponent();
    return describe(names);
}

Location duplicateName(const Location& location) {
    const Location folder = location.parent();
    FileItem item;
    item.name = location.lastComponent();
    item.isDirectory = isFolder(location.path());
    const QByteArray base = item.baseName();
    const QByteArray ext = item.ext();
    for (int n = 1;; ++n) {
        QByteArray name = base + " copy";
        if (n >= 2)
            name += ' ' + QByteArray::number(n);
        if (!ext.isEmpty())
            name += '.' + ext;
        const Location candidate = folder.appending(name);
        if (!exists(candidate.path()))
            return candidate;
    }
}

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
    if (!proposed.isEmpty() && text == proposed)
        return proposedLocation;
    QByteArray path = QFile::encodeName(text);
    if (path == "~" || path.startsWith("~/"))
        path = QFile::encodeName(QDir::homePath()) + path.mid(1);
    if (path.startsWith('/'))
        return Location::local(path);
    return base.appending(path);
}

QString folderText(const Location& folder) {
    QString text = folder.displayPath();
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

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

void install(CommandRouter& router) {
    // With nothing to act on (the cursor on ".."), F5, F6 and F8 do nothing,
    // wherever the panels are.
    router.add(
        QStringLiteral("copyFiles"),
        {.ready = hasOperationItems, .local = [](const CommandRun& run) { transfer(run, false); }});
    router.add(
        QStringLiteral("moveFiles"),
        {.ready = hasOperationItems, .local = [](const CommandRun& run) { transfer(run, true); }});
    router.add(QStringLiteral("renameFile"), {.local = renameFile});
    router.add(QStringLiteral("newFolder"), {.local = newFolder});
    router.add(
        QStringLiteral("trashFiles"),
        {.ready = hasOperationItems, .local = [](const CommandRun& run) { remove(run, true); }});
    router.add(
        QStringLiteral("deleteFiles"),
        {.ready = hasOperationItems, .local = [](const CommandRun& run) { remove(run, false); }});
    router.add(QStringLiteral("pasteAndMove"), pasting(true));
}
} // namespace FileCommands
