#include "panels/PanelLoader.h"

#include "base/FileStatus.h"
#include "files/NetworkVolumes.h"
#include "panels/ServerFolders.h"
#include "tasks/ProgressText.h"
#include "tasks/TaskContext.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace {
PanelLoader::Result listLocal(const Location& url, bool climb, TaskContext& context) {
    Location target = url;
    if (climb) {
        while (target.path() != "/" && !FileStatus::exists(target.path())) {
            context.checkCancelled();
            target = target.parent();
        }
    }
    return PanelLoader::Result{target, FileItem::load(target.path()), std::nullopt, false};
}

PanelLoader::Result listServer(const Location& url, const ServerFolders::Listing* server,
                               TaskContext& context) {
    if (!server)
        throw ServerFolders::notConnected();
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
        if (snapshot.elapsed < indicatorDelay)
            return;
        Q_EMIT loadingProgress(m_loadingUrl, ProgressText::timing(snapshot));
    });
}

PanelLoader::~PanelLoader() {
    if (m_loading)
        m_loading->cancel();
}

bool PanelLoader::listsInBackground(const Location& url) {
    return !url.isLocal() || NetworkVolumes::contains(url);
}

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

void PanelLoader::load(const Location& url, bool climb, Completion completion) {
    cancelLoading();
    if (!listsInBackground(url)) {
        TaskContext context;
        completion(listing(url, climb, context));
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

void PanelLoader::runInBackground(const Location& shownAs, Work work, Completion completion) {
    cancelLoading();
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
    if (!m_loading)
        return;
    m_loading->cancel();
    ++m_generation;
    finishLoading();
}

void PanelLoader::finishLoading() {
    m_ticker.stop();
    m_loading.reset();
    Q_EMIT loadingEnded();
}
