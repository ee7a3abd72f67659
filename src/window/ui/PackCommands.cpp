/*
 * Packs the items of one panel into an archive, by default in the other panel's folder, and
 * unpacks archives in the same direction, with the work done in jobs. Names and replacement are
 * settled before a job starts; archive passwords are asked for while the unpack job runs.
 * Unpacking takes two jobs that share one staging list: the first fills a folder per archive, and
 * its completion turns their contents into moves for the second. The folders may be removed only
 * after those moves have ended, since they are the moves' sources.
 */
#include "window/ui/PackCommands.h"

#include "archives/Archiver.h"
#include "archives/StagingFolder.h"
#include "base/Error.h"
#include "base/FileStatus.h"
#include "files/FolderCreation.h"
#include "jobs/FileOperation.h"
#include "jobs/JobCenter.h"
#include "panels/PanelController.h"
#include "window/ui/CommandAlerts.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRouter.h"
#include "window/ui/Dialogs.h"
#include "window/ui/FileCommands.h"

#include <QPointer>
#include <QUuid>

#include <memory>
#include <mutex>
#include <optional>

namespace {

// The staging folders of one unpack command: the work adds each one it
// makes, the completions list and remove them.
class StagingList {
public:
    // Runs on the job's thread while other code may read the list, hence the lock in every direct
    // access to it.
    void add(const QByteArray& path) {
        std::lock_guard guard(m_lock);
        m_paths << path;
    }
    // For a folder that is already removed, so that the completion neither reads it nor removes it
    // again.
    void forget(const QByteArray& path) {
        std::lock_guard guard(m_lock);
        m_paths.removeAll(path);
    }
    // Returns a copy taken under the lock, so callers can walk it without holding the lock.
    QList<QByteArray> paths() const {
        std::lock_guard guard(m_lock);
        return m_paths;
    }
    // Takes no lock of its own: paths() locks, and the mutex is not recursive. The slow removals
    // then run on the copy, and the list itself keeps its entries.
    void removeAll() {
        for (const QByteArray& path : paths())
            removeTreeQuietly(path);
    }

private:
    // Mutable so that the const paths() can lock it.
    mutable std::mutex m_lock;
    QList<QByteArray> m_paths;
};

// Every top-level entry of the staging folders, paired with its place in the
// destination.
QList<TransferEngine::Pair> extractedPairs(const StagingList& staging,
                                           const Location& destination) {
    QList<TransferEngine::Pair> pairs;
    for (const QByteArray& path : staging.paths()) {
        QList<FileItem> entries;
        try {
            entries = FileItem::load(path);
        } catch (const Error&) {
            continue; // an unreadable folder contributes nothing
        }
        // A staging folder holding docs and a.txt gives two pairs, each leading straight into the
        // destination. Folders are moved whole as one pair. Two archives that both hold a.txt give
        // two pairs with the same target, which the move job has to settle.
        for (const FileItem& entry : std::as_const(entries))
            pairs << TransferEngine::Pair{entry.url, destination.appending(entry.name)};
    }
    return pairs;
}

// A single folder keeps its full name, so a dot in it is not taken for an extension; a single file
// goes through baseName(). Several items are named after the folder they lie in.
QByteArray archiveBaseName(const QList<FileItem>& items, const Location& folder) {
    if (items.size() == 1)
        return items.first().isDirectory ? items.first().name : items.first().baseName();
    return folder.lastComponent();
}

// Only the name is lowered, so Photos.ZIP matches a listed ".zip", while the listed extensions
// must be lower case themselves. Testing the end of the name also suits extensions with more than
// one dot.
bool hasWritableExtension(const QByteArray& name) {
    const QByteArray lower = name.toLower();
    for (const QByteArray& extension : Archiver::writableExtensions()) {
        if (lower.endsWith(extension))
            return true;
    }
    return false;
}

// Returns one line per archive that failed; a failure does not stop the archives after it.
// Cancelling ends the loop but keeps the lines gathered so far.
QStringList unpackArchives(const QList<Location>& archives, const Location& destination,
                           const std::shared_ptr<StagingList>& staging,
                           const QPointer<QWidget>& window, TaskContext& context) {
    QStringList lines;
    // Lives outside the loop, so a password that one unpack call leaves in it reaches the next
    // archive too.
    std::optional<QString> password;
    for (const Location& archive : archives) {
        if (context.checkpoint())
            break;
        // A name such as ".unpack-3f9c01ab": the dot hides it, and eight hex digits of a fresh
        // UUID keep the archives of one run apart. It lies inside the destination, so the later
        // move has a short way to go.
        const QByteArray folder =
            destination.path() + "/.unpack-" +
            QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLatin1();
        const QString name = QString::fromUtf8(archive.lastComponent());
        try {
            FolderCreation::makeFolders(folder);
            // Recorded before anything is extracted, so that a folder left half filled by an error
            // or a cancel is still on the list for the completion.
            staging->add(folder);
            const Archiver::Ask ask = [name, window](bool wrong) {
                return Dialogs::archivePassword(name, wrong, QStringLiteral("Unpack"), window);
            };
            Archiver::unpack(archive, Location::local(folder), password, ask, context);
        } catch (const Cancelled&) {
            break;
        } catch (const Archiver::PasswordError& error) {
            // An archive whose password was not given is skipped without an error line. Its folder
            // goes at once and leaves the list, so nothing from it is moved into the destination.
            if (error.kind() == Archiver::PasswordError::notGiven) {
                removeTreeQuietly(folder);
                staging->forget(folder);
                continue;
            }
            lines << name + QStringLiteral(": ") + error.description();
        } catch (const Error& error) {
            lines << name + QStringLiteral(": ") + error.description();
        }
    }
    return lines;
}

// Any early return happens before the job starts and leaves the marks as they were.
void packFiles(const CommandRun& run) {
    PanelController* source = run.panel;
    PanelController* target = run.other;
    QWidget* window = run.context.window();
    const QList<FileItem> items = source->operationItems();
    if (items.isEmpty())
        return;
    const QByteArray base = archiveBaseName(items, source->currentURL());
    // The same target in bytes: the text below goes through fromUtf8, which cannot carry a name
    // that is not valid UTF-8.
    const Location proposedLocation = target->currentURL().appending(base + ".zip");
    const QString proposed = FileCommands::folderText(target->currentURL()) +
                             QString::fromUtf8(base) + QStringLiteral(".zip");
    const QString description = FileCommands::describe(items);
    const std::optional<QString> answer = Dialogs::prompt(
        QStringLiteral("Pack ") + description + QStringLiteral(" into archive:"),
        QStringLiteral("The extension picks the format: ") + PackCommands::extensionList(),
        proposed, QStringLiteral("Pack"), window);
    if (!answer)
        return;
    const Location archive =
        FileCommands::typedLocation(*answer, source->currentURL(), proposed, proposedLocation);
    if (!hasWritableExtension(archive.lastComponent())) {
        CommandAlerts::notify(window, QStringLiteral("Unknown archive type"),
                              QStringLiteral("Use one of: ") + PackCommands::extensionList());
        return;
    }
    // Button 0 is Replace. The answer is an optional, and an empty one is also unequal to 0, so a
    // question closed without an answer counts as Cancel.
    if (FileStatus::exists(archive.path()) &&
        CommandAlerts::ask(
            window,
            QStringLiteral("Replace \u201C") + QString::fromUtf8(archive.lastComponent()) +
                QStringLiteral("\u201D?"),
            QStringLiteral("An archive with this name already exists."), Alert::Style::critical,
            {QStringLiteral("Replace"), QStringLiteral("Cancel")}, {{.destructive = true}}) != 0)
        return;

    // The job center is told full locations, while the archiver gets bare names together with the
    // folder they are relative to.
    QList<Location> reads;
    QByteArrayList names;
    for (const FileItem& item : items) {
        reads << item.url;
        names << item.name;
    }
    const Location folder = source->currentURL();
    const std::function<void()> after = FileCommands::afterOperation(run.context);
    QPointer<PanelController> other(target);
    const bool started = run.context.jobCenter().start(
        QStringLiteral("Packing ") + description, reads, {archive}, false,
        [names, folder, archive](TaskContext& context) {
            // An Error thrown here is the job's one error line; Cancelled is silent.
            FolderCreation::makeFolders(archive.parent().path());
            Archiver::pack(names, folder, archive, context);
            return QStringList();
        },
        [after, other, archive](bool) {
            // Runs after failures too. A panel that is gone or already loading gets no further
            // reload.
            after();
            if (other && !other->isLoading())
                other->reload(archive.lastComponent());
        });
    // A job that did not start leaves the marks, so the command can be repeated on the same items.
    if (started)
        source->unmarkAll();
}

// Folders among the items are passed over, and with nothing but folders the command does nothing.
void unpackFiles(const CommandRun& run) {
    PanelController* source = run.panel;
    PanelController* target = run.other;
    QList<Location> archives;
    for (const FileItem& item : source->operationItems()) {
        if (!item.isDirectory)
            archives << item.url;
    }
    if (archives.isEmpty())
        return;
    const QString description = FileCommands::describe(archives);
    const QString proposed = FileCommands::folderText(target->currentURL());
    const std::optional<QString> answer =
        Dialogs::prompt(QStringLiteral("Unpack ") + description + QStringLiteral(" to:"),
                        QStringLiteral("The folder is created if it does not exist."), proposed,
                        QStringLiteral("Unpack"), run.context.window());
    if (!answer)
        return;
    const Location destination =
        FileCommands::typedLocation(*answer, source->currentURL(), proposed, target->currentURL());

    // Shared because the work, its completion and the completion of the move job all hold the
    // list, and this function returns long before the last of them ends.
    auto staging = std::make_shared<StagingList>();
    const std::function<void()> after = FileCommands::afterOperation(run.context);
    // The completion comes from the job center, which is there by then; the
    // window may not be, and without it the second job does not start.
    JobCenter* center = &run.context.jobCenter();
    QPointer<QWidget> dialogParent(run.context.window());
    const bool started = center->start(
        QStringLiteral("Unpacking ") + description, archives, {destination}, false,
        [archives, destination, staging, dialogParent](TaskContext& context) {
            return unpackArchives(archives, destination, staging, dialogParent, context);
        },
        [staging, destination, after, center, dialogParent](bool) {
            // Read only now, when the work has stopped adding folders. The success flag is not
            // looked at, so files that came out before an error or a cancel are moved as well.
            const QList<TransferEngine::Pair> pairs = extractedPairs(*staging, destination);
            const auto finish = [staging, after] {
                staging->removeAll();
                after();
            };
            // Either the move job takes over finish, or finish is called right here: with nothing
            // to move, with the window gone, or when the job did not start. Without the direct
            // call the staging folders would stay behind.
            if (pairs.isEmpty() || !dialogParent ||
                !FileOperation::run(FileOperation::Transfer{pairs, true},
                                    QStringLiteral("Unpacking"), false, finish, *center))
                finish();
        });
    if (started)
        source->unmarkAll();
}

} // namespace

namespace PackCommands {

QString extensionList() {
    QStringList extensions;
    for (const QByteArray& extension : Archiver::writableExtensions())
        extensions << QString::fromLatin1(extension);
    return extensions.join(QStringLiteral("  "));
}

// Neither command has a ready check, so both handlers test for an empty selection themselves.
void install(CommandRouter& router) {
    router.add(QStringLiteral("packFiles"), {.local = packFiles});
    router.add(QStringLiteral("unpackFiles"), {.local = unpackFiles});
}
} // namespace PackCommands
