/*
 * Lists folders for a panel, one request at a time: a new request first abandons the one before. A
 * local folder is begun on the calling thread and handed to a pool worker only if entries remain
 * after the first read; servers and network volumes go to a worker at once. Workers leave the
 * loader's members alone and post their results as queued calls, which are dropped when the
 * generation has moved on or the context was cancelled. Listing errors and cancellation reach the
 * receiver inside a Result.
 */
#include "panels/PanelLoader.h"

#include "base/FileStatus.h"
#include "files/FolderListing.h"
#include "files/NetworkVolumes.h"
#include "panels/ServerFolders.h"
#include "tasks/ProgressText.h"
#include "tasks/TaskContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace {
// With climb, walks up to the nearest path that exists: for /a/b/c with /a/b gone, the answer is
// /a. The root ends the walk without being tested. The caller learns of a climb by comparing the
// result's location with the one it asked for.
Location existingFolder(const Location& url, bool climb, TaskContext& context) {
    Location target = url;
    if (climb) {
        while (target.path() != "/" && !FileStatus::exists(target.path())) {
            context.checkCancelled();
            target = target.parent();
        }
    }
    return target;
}

PanelLoader::Result listLocal(const Location& url, bool climb, TaskContext& context) {
    const Location target = existingFolder(url, climb, context);
    return PanelLoader::Result{target, FileItem::load(target.path()), std::nullopt, false};
}

// The worker's share of a folder listing: holding the listing keeps the
// folder open until the worker is done with it.
PanelLoader::Reader readerOf(std::shared_ptr<FolderListing> listing) {
    return [listing = std::move(listing)](QList<FileItem>& items, qsizetype limit) {
        return listing->read(items, limit);
    };
}

PanelLoader::Result listServer(const Location& url, const ServerFolders::Listing* server,
                               TaskContext& context) {
    if (!server)
        throw ServerFolders::notConnected();
    // With an empty path the entries' locations are built on "/", but the result keeps the url as
    // asked, so a caller comparing locations does not take it for a move.
    const Location folder = url.path().isEmpty() ? url.withPath("/") : url;
    PanelLoader::Result result{url, {}, std::nullopt, false};
    for (const RemoteEntry& entry : (*server)(context)) {
        FileItem item;
        item.url = folder.appending(entry.name);
        item.name = entry.name;
        item.isDirectory = entry.isDirectory;
        item.isSymlink = entry.isSymlink;
        item.isHidden = entry.name.startsWith('.');
        item.size = entry.size;
        item.modified = entry.modified;
        result.items.append(std::move(item));
    }
    return result;
}
} // namespace

PanelLoader::PanelLoader(QObject* parent)
    : QObject(parent) {
    m_ticker.setInterval(tickMs);
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        if (!m_loading)
            return;
        const OperationProgress::Snapshot snapshot = m_loading->progress.snapshot();
        // Short loads end before this delay has passed and so report no progress.
        if (snapshot.elapsed < indicatorDelay)
            return;
        Q_EMIT loadingProgress(m_loadingUrl, ProgressText::timing(snapshot));
    });
}

// Asks the worker to stop without waiting for it. A result already queued finds the QPointer null
// and is dropped.
PanelLoader::~PanelLoader() {
    if (m_loading)
        m_loading->cancel();
}

bool PanelLoader::listsInBackground(const Location& url) {
    return !url.isLocal() || NetworkVolumes::contains(url);
}

// Turns both exceptions into results, because runInBackground() calls its work on a pool thread
// with nothing there to catch them. A cancelled result carries no error, which lets receivers tell
// giving up from failing.
PanelLoader::Result PanelLoader::listing(const Location& url, bool climb, TaskContext& context,
                                         const std::optional<ServerFolders::Listing>& server) {
    try {
        if (url.isLocal())
            return listLocal(url, climb, context);
        return listServer(url, server ? &*server : nullptr, context);
    } catch (const Error& e) {
        return Result{url, {}, e, false};
    } catch (const Cancelled&) {
        return Result{url, {}, std::nullopt, true};
    }
}

// The completion may run before this returns, when a local folder fits in the first read or fails,
// or later from the event loop. Callers must be ready for both.
void PanelLoader::load(const Location& url, bool climb, Completion completion) {
    abandon();
    if (!listsInBackground(url)) {
        Result first{url, {}, std::nullopt, false};
        std::shared_ptr<FolderListing> listing;
        try {
            TaskContext context;
            first.location = existingFolder(url, climb, context);
            listing = std::make_shared<FolderListing>(first.location.path());
            if (!listing->read(first.items, mainThreadEntries)) {
                completion(std::move(first));
                return;
            }
        } catch (const Error& e) {
            completion(Result{url, {}, e, false});
            return;
        }
        // The entries read so far start the worker's list, so the completion gets the whole folder
        // in one result.
        continueLocal(
            first.location, readerOf(std::move(listing)), std::move(first.items), false,
            [completion = std::move(completion)](Result r, bool) { completion(std::move(r)); });
        return;
    }
    // The table of open sessions belongs to this thread: the session is
    // looked up here, and only its listing runs on the worker.
    std::optional<ServerFolders::Listing> server;
    if (!url.isLocal())
        server = ServerFolders::current().listing(url);
    runInBackground(
        url,
        [url, climb, server = std::move(server)](TaskContext& context) {
            return listing(url, climb, context, server);
        },
        std::move(completion));
}

// A folder listed in the background arrives as a single batch that is also the last.
void PanelLoader::loadInBatches(const Location& url, Batch batch) {
    if (listsInBackground(url)) {
        load(url, false, [batch = std::move(batch)](Result r) { batch(std::move(r), true); });
        return;
    }
    abandon();
    Result first{url, {}, std::nullopt, false};
    std::shared_ptr<FolderListing> listing;
    bool more = false;
    try {
        listing = std::make_shared<FolderListing>(url.path());
        more = listing->read(first.items, mainThreadEntries);
    } catch (const Error& e) {
        batch(Result{url, {}, e, false}, true);
        return;
    }
    if (!more) {
        batch(std::move(first), true);
        return;
    }
    // Marked as loading before the first rows go out, so that whoever
    // receives them sees the listing going on.
    continueLocal(url, readerOf(std::move(listing)), {}, true, batch);
    // The worker's batches cannot overtake this one, since their delivery is queued and waits for
    // the event loop.
    batch(std::move(first), false);
}

void PanelLoader::readInBatches(const Location& shownAs, Reader read, Batch batch) {
    abandon();
    continueLocal(shownAs, std::move(read), {}, true, std::move(batch));
}

// Replaces m_loading without cancelling what it held, so abandon() must have run first. Entries
// passed in `read` head the first delivery.
void PanelLoader::continueLocal(const Location& location, Reader reader, QList<FileItem> read,
                                bool inBatches, Batch batch) {
    const int generation = ++m_generation;
    auto context = TaskContext::create();
    m_loading = context;
    m_loadingUrl = location;
    // Kept so that abandon() can send a closing batch. A whole listing leaves it unset, and its
    // completion is not called when superseded.
    if (inBatches)
        m_batch = batch;
    m_ticker.start();
    QPointer<PanelLoader> self(this);
    // Delivers on this thread, unless the request was superseded meanwhile.
    auto deliver = [self, context, generation, batch](Result result, bool last) {
        // Posted to the application because the loader may be gone by now; `self` is looked at
        // only once the call runs on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, context, generation, batch, result = std::move(result), last]() mutable {
                if (!self || generation != self->m_generation || context->isCancelled())
                    return;
                if (last) {
                    // Cleared before the receiver is called: if it starts another load from there,
                    // abandon() finds nothing to close and sends no cancelled batch after the last
                    // one.
                    self->m_batch = nullptr;
                    self->finishLoading();
                }
                batch(std::move(result), last);
            },
            Qt::QueuedConnection);
    };
    QThreadPool::globalInstance()->start([location, reader = std::move(reader),
                                          read = std::move(read), inBatches, context,
                                          deliver = std::move(deliver)]() mutable {
        Result part{location, std::move(read), std::nullopt, false};
        QElapsedTimer since;
        since.start();
        try {
            bool more = true;
            while (more) {
                // Leaves without delivering, as the receiver of a listing in batches has already
                // had its cancelled batch from abandon().
                if (context->isCancelled())
                    return;
                // The reader must append: rows gather in `part` over several reads until a batch
                // is due.
                more = reader(part.items, 4 * FolderListing::entriesPerThread);
                // Sent only while more remains, so the final rows go out below and just one
                // delivery is marked last, even if it is empty or carries an error.
                if (inBatches && more && since.elapsed() >= batchMs) {
                    deliver(std::move(part), false);
                    part = Result{location, {}, std::nullopt, false};
                    since.restart();
                }
            }
        } catch (const Error& e) {
            // What was read stays with a listing in batches; a whole
            // listing fails as a whole.
            if (!inBatches)
                part.items.clear();
            part.error = e;
        }
        deliver(std::move(part), true);
    });
}

// Leaves m_batch unset, so a superseded request ends in silence: its completion is not called, not
// even with a cancelled result. The work must not throw.
void PanelLoader::runInBackground(const Location& shownAs, Work work, Completion completion) {
    abandon();
    const int generation = ++m_generation;
    auto context = TaskContext::create();
    m_loading = context;
    m_loadingUrl = shownAs;
    m_ticker.start();
    QPointer<PanelLoader> self(this);
    QThreadPool::globalInstance()->start([self, context, generation, work = std::move(work),
                                          completion = std::move(completion)]() mutable {
        Result result = work(*context);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, context, generation, completion = std::move(completion),
             result = std::move(result)]() mutable {
                if (!self || generation != self->m_generation || context->isCancelled())
                    return;
                self->finishLoading();
                completion(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void PanelLoader::cancelLoading() {
    abandon();
}

// The batch is taken out and the loading ended before the receiver hears of it, so that it may
// start a new load from the call. The new generation drops deliveries already queued.
void PanelLoader::abandon() {
    if (!m_loading)
        return;
    m_loading->cancel();
    ++m_generation;
    const Batch batch = std::exchange(m_batch, nullptr);
    finishLoading();
    if (batch)
        batch(Result{m_loadingUrl, {}, std::nullopt, true}, true);
}

// Runs before the result is handed over, so listeners to loadingEnded do not have the new rows
// yet.
void PanelLoader::finishLoading() {
    m_ticker.stop();
    m_loading.reset();
    Q_EMIT loadingEnded();
}
