/*
 * Carries out the file commands for panels that show a server folder, through the open session of
 * that server. Transfers, deletes and downloads for opening run as jobs, whose work gets copies of
 * the items and a shared hold on the session, so it does not touch the panels. New folders and
 * renames are short and run under a modal wait instead. An item that fails in a job adds an error
 * line and the next one is tried, while a cancel ends the loop.
 */
#include "window/ui/RemoteFileCommands.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/FolderSizer.h"
#include "files/InstanceFolder.h"
#include "files/TreeRemoval.h"
#include "jobs/JobCenter.h"
#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "panels/ServerFolders.h"
#include "servers/RemoteListing.h"
#include "servers/RemoteSession.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/CommandAlerts.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRouter.h"
#include "window/ui/Dialogs.h"
#include "window/ui/FileCommands.h"
#include "window/ui/ModalWait.h"

#include <QFile>
#include <QPointer>
#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString nameText(const FileItem& item) {
    return QString::fromUtf8(item.name);
}

QList<QByteArray> namesOf(const QList<FileItem>& items) {
    QList<QByteArray> names;
    for (const FileItem& item : items)
        names << item.name;
    return names;
}

// Reads what the panel shows at this moment and does not ask the server.
QList<QByteArray> listedNames(const PanelController& panel) {
    QList<QByteArray> names;
    const PanelModel* model = panel.model();
    for (int row = 0; row < model->count(); ++row) {
        // The parent row is no real entry and must not count as a name that is taken.
        if (!model->item(row).isParent)
            names << model->item(row).name;
    }
    return names;
}

// A server folder is shown through RemoteSession::display, a local one by its own display path.
QString placeText(const Location& folder) {
    return folder.isLocal() ? folder.displayPath() : RemoteSession::display(folder);
}

// A server path with one more component.
QByteArray serverChild(const QByteArray& folder, const QByteArray& name) {
    // The root already ends in a slash: "/" and "a" give "/a", while "/srv" and "a" give "/srv/a".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Where a job's own failure leaves its item: one line, the item's name first.
QString itemError(const FileItem& item, const Error& error) {
    return nameText(item) + QStringLiteral(": ") + error.description();
}

// What the transfer job carries to its thread.
struct TransferPlan {
    // Shared, so the session lives at least as long as the job that uses it.
    std::shared_ptr<RemoteSession> session;
    QList<FileItem> items;
    Location destination;
    bool upload = false;
    bool move = false;
};

// Uploads are measured on the local disk. A download adds the listed sizes: files of 300 and 700
// bytes give 1000, but a folder among them leaves the total unknown.
void setByteTotal(const TransferPlan& plan, TaskContext& context) {
    std::optional<qint64> total = 0;
    for (const FileItem& item : plan.items) {
        if (plan.upload) {
            *total += FolderSizer::measure(item.url, false, [&context] {
                          return context.checkpoint();
                      }).logical;
        } else if (item.isDirectory) {
            // A server folder's size is not known before it is walked.
            total.reset();
            // The loop has to end here, since the other branches dereference total, which is now
            // empty.
            break;
        } else {
            *total += item.size;
        }
    }
    // A cancel stops the measuring early and leaves the sum too small, so it is checked for before
    // the total is set.
    context.checkCancelled();
    context.progress.setTotals(total, std::nullopt);
}

// Each item in order. A move removes an item's source only once the item has
// arrived whole: a failure anywhere in it keeps the source.
QStringList transferWork(const TransferPlan& plan, TaskContext& context) {
    // Stands outside the try block below, so an error or a cancel while measuring ends the whole
    // job before any item is copied.
    setByteTotal(plan, context);
    // One client for the whole job: starting one per file would cost more
    // than most files take to copy.
    const RemoteSession::Batch batch(*plan.session);
    QStringList errors;
    for (const FileItem& item : plan.items) {
        if (context.checkpoint())
            break;
        try {
            if (plan.upload) {
                plan.session->upload(item.url.path(),
                                     serverChild(plan.destination.path(), item.name), context);
                // Reached only when upload() has returned without throwing. A cancel during the
                // removal can leave part of the source, but by then the copy is complete.
                if (plan.move)
                    removeTree(item.url.path(), [&context] { return context.checkpoint(); });
            } else {
                plan.session->download(item.url.path(), item.isDirectory,
                                       plan.destination.appending(item.name).path(), context);
                if (plan.move)
                    plan.session->remove(item.url.path(), item.isDirectory, context);
            }
        } catch (const Cancelled&) {
            // The lines of items that failed earlier are still returned.
            break;
        } catch (const Error& error) {
            errors << itemError(item, error);
        }
    }
    return errors;
}

// Progress is counted in items, because the byte total of a server folder is not known here.
QStringList removeWork(const std::shared_ptr<RemoteSession>& session, const QList<FileItem>& items,
                       TaskContext& context) {
    context.progress.setTotals(std::nullopt, items.size());
    const RemoteSession::Batch batch(*session);
    QStringList errors;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (context.checkpoint())
            break;
        try {
            session->remove(items[i].url.path(), items[i].isDirectory, context);
        } catch (const Cancelled&) {
            break;
        } catch (const Error& error) {
            errors << itemError(items[i], error);
        }
        // Failed items count as done too, so that the count reaches the total: the last of three
        // items sets 3.
        context.progress.setItemsDone(i + 1);
    }
    return errors;
}

// Captures only the reload function and not the context. The success flag is ignored, since a
// failed or cancelled job may already have changed either side.
Job::Completion reloadingBoth(const CommandContext& context) {
    const std::function<void()> reload = FileCommands::afterOperation(context);
    return [reload](bool) { reload(); };
}

// A folder made here and nowhere else: mkdir with mode 0700 fails when the
// name is taken, so a folder someone else prepared is never used.
void makePrivateFolder(int parent, const QByteArray& name, bool mayExist) {
    if (::mkdirat(parent, name.constData(), 0700) == 0)
        return;
    // A name that is taken passes only when the caller allows it, and then only after the checks
    // below.
    if (errno != EEXIST || !mayExist)
        throw Error::posix(errno, QString::fromUtf8(name));
    struct stat st {};
    // The entry itself is examined and not what a link points to: it has to be a real directory
    // that belongs to the effective user. Every other case is reported as a name already taken.
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw Error::posix(EEXIST, QString::fromUtf8(name));
    // A folder from an earlier call may have had its mode changed since, so it is set back to
    // 0700.
    if (::fchmodat(parent, name.constData(), 0700, 0) != 0)
        throw Error::posix(errno, QString::fromUtf8(name));
}

} // namespace

namespace RemoteFileCommands {

// Compares whole names byte by byte, so case matters. The names a, b, c against a listing of b, c,
// d give 2.
int clashes(const QList<QByteArray>& names, const QList<QByteArray>& listing) {
    int count = 0;
    for (const QByteArray& name : names) {
        if (listing.contains(name))
            ++count;
    }
    return count;
}

// At least one of the two panels has to be on a server. The active panel decides the direction: if
// it is local the items go up, otherwise they come down.
void transfer(const CommandRun& run, bool move) {
    QWidget* window = run.context.window();
    const bool activeLocal = run.panel->currentURL().isLocal();
    const bool otherLocal = run.other->currentURL().isLocal();
    if (!activeLocal && !otherLocal) {
        CommandAlerts::notify(window, QStringLiteral("Not supported yet"),
                              QStringLiteral("Copying directly between two servers is not "
                                             "implemented. Copy to a local folder first."));
        return;
    }
    TransferPlan plan;
    plan.upload = activeLocal;
    plan.move = move;
    const PanelController* server = plan.upload ? run.other : run.panel;
    plan.session = RemoteSession::session(server->currentURL());
    // Without an open session the command ends silently, before any question.
    if (!plan.session)
        return;
    plan.items = run.panel->operationItems();
    plan.destination = run.other->currentURL();

    const QString verb = move          ? QStringLiteral("Move")
                         : plan.upload ? QStringLiteral("Upload")
                                       : QStringLiteral("Download");
    const QString description = FileCommands::describe(plan.items);
    // Taken from the other panel's present listing, so it serves the question only; the job does
    // not depend on it.
    const int clashCount = clashes(namesOf(plan.items), listedNames(*run.other));
    QString message = QStringLiteral("To ") + placeText(plan.destination);
    if (clashCount > 0)
        message += QStringLiteral("\n\n") + QString::number(clashCount) +
                   QStringLiteral(" item(s) with the same name already exist there. Files will "
                                  "be overwritten and folders merged.");
    const std::optional<Dialogs::TransferAnswer> answer =
        Dialogs::transfer(verb + QLatin1Char(' ') + description + QLatin1Char('?'), message,
                          std::nullopt, verb, clashCount > 0, window);
    if (!answer)
        return;

    QList<Location> sources;
    QList<Location> destinations;
    for (const FileItem& item : plan.items) {
        sources << item.url;
        destinations << plan.destination.appending(item.name);
    }
    // A copy only reads its sources, while a move also removes them. Moving /a/x to /b therefore
    // declares no reads and the writes /b/x and /a/x.
    const QList<Location> reads = move ? QList<Location>{} : sources;
    const QList<Location> writes = move ? destinations + sources : destinations;
    QPointer<PanelController> marked(run.panel);
    if (run.context.jobCenter().start(
            verb + QLatin1Char(' ') + description, reads, writes, answer->queued,
            [plan](TaskContext& context) { return transferWork(plan, context); },
            reloadingBoth(run.context)) &&
        marked)
        marked->unmarkAll();
}

void newFolder(const CommandRun& run) {
    PanelController* panel = run.panel;
    const std::optional<QString> answer =
        Dialogs::prompt(QStringLiteral("New Folder"), QString(), QString(),
                        QStringLiteral("Create"), run.context.window());
    if (!answer)
        return;
    const std::shared_ptr<RemoteSession> session = RemoteSession::session(panel->currentURL());
    if (!session)
        return;
    // Typed text becomes bytes in the local file name encoding. A leading slash makes it a path
    // from the server's root; otherwise "new" typed in "/srv" gives "/srv/new".
    const QByteArray typed = QFile::encodeName(*answer);
    const QByteArray path =
        typed.startsWith('/') ? typed : serverChild(panel->currentURL().path(), typed);
    try {
        // Capturing by reference is fine because the wait returns only when the work is over.
        ModalWait::run(QStringLiteral("Creating folder\u2026"),
                       [&](TaskContext& context) { session->makeDirectory(path, context); });
    } catch (const Cancelled&) {
        return;
    } catch (const Error& error) {
        CommandAlerts::notify(run.context.window(), QStringLiteral("Cannot create folder"),
                              error.description());
        return;
    }
    if (!panel->isLoading())
        panel->reload(typed);
}

// The items are read once, before the question, and the job deletes exactly that list even if the
// marks change meanwhile.
void remove(const CommandRun& run) {
    PanelController* panel = run.panel;
    const std::shared_ptr<RemoteSession> session = RemoteSession::session(panel->currentURL());
    if (!session)
        return;
    const QList<FileItem> items = panel->operationItems();
    const QString description = FileCommands::describe(items);
    // Only button 0 deletes. Cancel and an empty answer both compare unequal to 0.
    if (CommandAlerts::ask(
            run.context.window(),
            QStringLiteral("Delete ") + description + QStringLiteral(" from the server?"),
            QStringLiteral("Servers have no Trash. This cannot be undone."), Alert::Style::critical,
            {QStringLiteral("Delete"), QStringLiteral("Cancel")}, {{.destructive = true}}) != 0)
        return;
    QList<Location> writes;
    for (const FileItem& item : items)
        writes << item.url;
    QPointer<PanelController> marked(panel);
    if (run.context.jobCenter().start(
            QStringLiteral("Deleting ") + description, {}, writes, false,
            [session, items](TaskContext& context) { return removeWork(session, items, context); },
            reloadingBoth(run.context)) &&
        marked)
        marked->unmarkAll();
}

// Both paths go to the session of the source, so they have to be on the same server. A missing
// session is thrown here, unlike in the other commands, because the caller handles the errors.
void rename(const Location& from, const Location& to) {
    const std::shared_ptr<RemoteSession> session = RemoteSession::session(from);
    if (!session)
        throw ServerFolders::notConnected();
    ModalWait::run(QStringLiteral("Renaming\u2026"),
                   [&](TaskContext& context) { session->rename(from.path(), to.path(), context); });
}

// Works from open directory descriptors, so each step applies to the directory opened before it,
// even if a path is renamed or replaced in between.
QByteArray freshViewFolder() {
    const std::shared_ptr<InstanceFolder> instance = InstanceFolder::current();
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link.
    const UniqueFd base(
        ::open(instance->path().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!base.valid())
        throw Error::posix(errno, QString::fromUtf8(instance->path()));
    // This folder is shared by all opened files, so from the second one on it exists already.
    makePrivateFolder(base.get(), "wexlo-view", true);
    const UniqueFd views(
        ::openat(base.get(), "wexlo-view", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!views.valid())
        throw Error::posix(errno, QStringLiteral("wexlo-view"));
    // Only a name that is taken leads to another try with a new UUID; any other error is thrown,
    // so a full disk does not loop forever.
    for (;;) {
        const QByteArray name =
            QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLatin1();
        if (::mkdirat(views.get(), name.constData(), 0700) == 0)
            return instance->path() + "/wexlo-view/" + name;
        if (errno != EEXIST)
            throw Error::posix(errno, QStringLiteral("wexlo-view"));
    }
}

// The download goes to a folder of its own, and the file keeps its server name there.
void open(const CommandContext& context, const FileItem& item,
          std::function<void(const QByteArray& copy)> opened) {
    // The name comes from the server and becomes part of a local path below, so it is checked
    // before any folder is made.
    const std::shared_ptr<RemoteSession> session = RemoteSession::session(item.url);
    if (!session || !RemoteListing::isSafeName(item.name))
        return;
    QByteArray folder;
    try {
        folder = freshViewFolder();
    } catch (const Error& error) {
        CommandAlerts::notify(context.window(),
                              QStringLiteral("Cannot open \u201C") + nameText(item) +
                                  QStringLiteral("\u201D"),
                              error.description());
        return;
    }
    const QByteArray copy = folder + '/' + item.name;
    // The download may outlast the window, and the callback must not run without it.
    const QPointer<QWidget> window(context.window());
    context.jobCenter().start(
        QStringLiteral("Downloading \u201C") + nameText(item) + QStringLiteral("\u201D"),
        {item.url}, {Location::local(copy)}, false,
        [session, item, copy](TaskContext& task) {
            // The total is the size from the listing.
            task.progress.setTotals(item.size, std::nullopt);
            try {
                session->download(item.url.path(), false, copy, task);
            } catch (const Cancelled&) {
                return QStringList{};
            } catch (const Error& error) {
                return QStringList{error.description()};
            }
            // Owner only: the folder already keeps others out, the file
            // keeps them out wherever it is moved or linked to.
            if (::chmod(copy.constData(), 0600) != 0)
                return QStringList{Error::posix(errno).description()};
            return QStringList{};
        },
        [window, copy, opened = std::move(opened)](bool succeeded) {
            // The callback gets the path only after the job has succeeded, which includes the
            // change of mode.
            if (succeeded && window)
                opened(copy);
        });
}

} // namespace RemoteFileCommands
