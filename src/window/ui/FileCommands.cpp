#include "window/ui/FileCommands.h"

#include "base/Error.h"
#include "base/FileStatus.h"
#include "base/TypedPath.h"
#include "files/FolderCreation.h"
#include "jobs/FileOperation.h"
#include "panels/ui/PanelViewController.h"
#include "settings/Settings.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/CommandAlerts.h"
#include "window/ui/Dialogs.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MainWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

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

// The file commands work on local folders: the enabling rule hides them on a
// server panel, and this guard covers a direct call.
bool activeIsLocal(MainWindowController& w) {
    return w.active()->currentURL().isLocal();
}

// The active panel when items may be created or renamed in it: a local
// folder, not inside an archive (which is refused with an alert); else null.
PanelViewController* writableActive(MainWindowController& w) {
    PanelViewController* panel = w.active();
    if (panel->isInsideArchive()) {
        FileCommands::showReadOnlyAlert(w);
        return nullptr;
    }
    return activeIsLocal(w) ? panel : nullptr;
}

void startTransferJob(MainWindowController& w, const QList<TransferEngine::Pair>& pairs, bool move,
                      const QString& title, const std::function<void()>& accepted) {
    if (FileOperation::run(FileOperation::Transfer{pairs, move}, title, false,
                           FileCommands::afterOperation(w), w.jobCenter()) &&
        accepted)
        accepted();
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
    item.isDirectory = FileStatus::isFolder(location.path());
    const QByteArray base = item.baseName();
    const QByteArray ext = item.ext();
    for (int n = 1;; ++n) {
        QByteArray name = base + " copy";
        if (n >= 2)
            name += ' ' + QByteArray::number(n);
        if (!ext.isEmpty())
            name += '.' + ext;
        const Location candidate = folder.appending(name);
        if (!FileStatus::exists(candidate.path()))
            return candidate;
    }
}

bool requireLocal(MainWindowController& w, const QString& what) {
    if (w.left()->currentURL().isLocal() && w.right()->currentURL().isLocal())
        return true;
    CommandAlerts::notify(w.window(), what + QStringLiteral(" works on local folders"),
                          QStringLiteral("Download the files first, or upload the result "
                                         "afterwards."));
    return false;
}

void showReadOnlyAlert(MainWindowController& w) {
    CommandAlerts::notify(w.window(), QStringLiteral("Archives are read-only"),
                          QStringLiteral("Copy files out of the archive with F5; changes cannot "
                                         "be saved into it."));
}

std::function<void()> afterOperation(MainWindowController& w) {
    QPointer<MainWindowController> window(&w);
    return [window] {
        if (!window)
            return;
        for (PanelViewController* panel : {window->left(), window->right()}) {
            if (!panel->isLoading())
                panel->reload();
        }
    };
}

Location typedLocation(const QString& text, const Location& base, const QString& proposed,
                       const Location& proposedLocation) {
    if (!proposed.isEmpty() && text == proposed)
        return proposedLocation;
    return TypedPath::resolved(QFile::encodeName(text), base);
}

QString folderText(const Location& folder) {
    QString text = folder.displayPath();
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

void transfer(MainWindowController& w, bool move) {
    PanelViewController* source = w.active();
    PanelViewController* target = w.other(source);
    const QList<FileItem> items = source->operationItems();
    if (items.isEmpty())
        return;
    if (target->isInsideArchive() || (move && source->isInsideArchive())) {
        showReadOnlyAlert(w);
        return;
    }
    const QString verb = move ? QStringLiteral("Move") : QStringLiteral("Copy");
    if (!requireLocal(w, verb))
        return;
    const QString proposed = folderText(target->currentURL());
    const std::optional<Dialogs::TransferAnswer> answer =
        Dialogs::transfer(verb + QLatin1Char(' ') + describe(items) + QStringLiteral(" to:"),
                          QStringLiteral("Enter a folder, or a new name for a single item."),
                          proposed, verb, false, w.window());
    if (!answer)
        return;
    const FileOperation::CopyInto job{
        locationsOf(items),
        typedLocation(answer->text, source->currentURL(), proposed, target->currentURL()),
        answer->text.endsWith(QLatin1Char('/')), move};
    QPointer<PanelViewController> marked(source);
    if (FileOperation::run(job, verb + QLatin1Char(' ') + describe(items), answer->queued,
                           afterOperation(w), w.jobCenter()) &&
        marked)
        marked->unmarkAll();
}

void renameFile(MainWindowController& w) {
    PanelViewController* panel = writableActive(w);
    if (!panel)
        return;
    panel->focusTable();
    panel->beginRename();
}

void newFolder(MainWindowController& w) {
    PanelViewController* panel = writableActive(w);
    if (!panel)
        return;
    const std::optional<QString> answer =
        Dialogs::prompt(QStringLiteral("New Folder"),
                        QStringLiteral("Nested paths such as a/b/c are created in one go."),
                        QString(), QStringLiteral("Create"), w.window());
    if (!answer)
        return;
    const Location folder = typedLocation(*answer, panel->currentURL());
    try {
        FolderCreation::makeFolders(folder.path());
    } catch (const Error& error) {
        CommandAlerts::notify(w.window(), QStringLiteral("Cannot create folder"),
                              error.description());
        return;
    }
    const QByteArray typed = QFile::encodeName(*answer);
    if (!panel->isLoading())
        panel->reload(TypedPath::isRelative(typed) ? firstComponent(typed) : std::nullopt);
    PanelViewController* other = w.other(panel);
    if (!other->isLoading())
        other->reload();
}

void remove(MainWindowController& w, bool toTrash) {
    PanelViewController* panel = w.active();
    const QList<FileItem> items = panel->operationItems();
    if (items.isEmpty())
        return;
    if (panel->isInsideArchive()) {
        showReadOnlyAlert(w);
        return;
    }
    if (!activeIsLocal(w))
        return;
    const QString description = describe(items);
    if (toTrash) {
        if (Settings::isOn(Settings::confirmTrash, w.defaults()) &&
            CommandAlerts::ask(w.window(),
                               QStringLiteral("Move ") + description +
                                   QStringLiteral(" to the Trash?"),
                               QString(), Alert::Style::warning,
                               {QStringLiteral("Move to Trash"), QStringLiteral("Cancel")}) != 0)
            return;
    } else if (CommandAlerts::ask(w.window(),
                                  QStringLiteral("Permanently delete ") + description +
                                      QLatin1Char('?'),
                                  QStringLiteral("This cannot be undone."), Alert::Style::critical,
                                  {QStringLiteral("Delete"), QStringLiteral("Cancel")},
                                  {{.destructive = true}}) != 0) {
        return;
    }
    const QString title =
        toTrash ? QStringLiteral("Moving ") + description + QStringLiteral(" to the Trash")
                : QStringLiteral("Deleting ") + description;
    QPointer<PanelViewController> marked(panel);
    if (FileOperation::run(FileOperation::Remove{locationsOf(items), toTrash}, title, false,
                           afterOperation(w), w.jobCenter()) &&
        marked)
        marked->unmarkAll();
}

void paste(MainWindowController& w, PanelViewController* into, bool move) {
    const QList<Location> sources = clipboardFiles();
    if (sources.isEmpty())
        return;
    if (!into->currentURL().isLocal()) {
        CommandAlerts::notify(w.window(), QStringLiteral("Paste works on local folders"),
                              QStringLiteral("Use F5 to upload to a server."));
        return;
    }
    if (into->isInsideArchive()) {
        showReadOnlyAlert(w);
        return;
    }
    QList<TransferEngine::Pair> pairs;
    for (const Location& source : sources) {
        Location destination = into->currentURL().appending(source.lastComponent());
        // A copy onto itself becomes a copy beside itself. A move onto itself
        // is left for the engine to refuse.
        if (!move && destination.standardized() == source.standardized())
            destination = duplicateName(destination);
        pairs << TransferEngine::Pair{source, destination};
    }
    startTransferJob(
        w, pairs, move,
        (move ? QStringLiteral("Move ") : QStringLiteral("Paste ")) + describe(sources), {});
}

void panelDrop(MainWindowController& w, const QList<Location>& urls, const Location& into,
               bool move) {
    if (urls.isEmpty())
        return;
    QList<TransferEngine::Pair> pairs;
    for (const Location& source : urls)
        pairs << TransferEngine::Pair{source, into.appending(source.lastComponent())};
    QPointer<MainWindowController> window(&w);
    startTransferJob(w, pairs, move,
                     (move ? QStringLiteral("Move ") : QStringLiteral("Copy ")) + describe(urls),
                     [window] {
                         if (!window)
                             return;
                         window->left()->unmarkAll();
                         window->right()->unmarkAll();
                     });
}

void install(MainWindowController& w) {
    CommandRegistry& commands = w.commands();
    commands.add(QStringLiteral("copyFiles"), [&w] { transfer(w, false); });
    commands.add(QStringLiteral("moveFiles"), [&w] { transfer(w, true); });
    commands.add(QStringLiteral("renameFile"), [&w] { renameFile(w); });
    commands.add(QStringLiteral("newFolder"), [&w] { newFolder(w); });
    commands.add(QStringLiteral("trashFiles"), [&w] { remove(w, true); });
    commands.add(QStringLiteral("deleteFiles"), [&w] { remove(w, false); });
    commands.add(QStringLiteral("pasteAndMove"), [&w] { paste(w, w.active(), true); });
    w.pasteHandler = [&w](PanelViewController* into, bool move) { paste(w, into, move); };
    w.dropHandler = [&w](const QList<Location>& urls, const Location& into, bool move) {
        panelDrop(w, urls, into, move);
    };
}
} // namespace FileCommands
