#include "panels/FolderSizeQueue.h"

#include "files/FolderSizer.h"

FolderSizeQueue::FolderSizeQueue(QObject* parent)
    : QObject(parent) {
    m_queue.setObjectName(QStringLiteral("wexlo.folder-size"));
    m_queue.setMaxThreadCount(1);
    m_queue.setThreadPriority(QThread::LowPriority);
}

FolderSizeQueue::~FolderSizeQueue() {
    m_queue.clear();
    m_queue.waitForDone();
}

void FolderSizeQueue::measure(const Location& folder, std::shared_ptr<PanelCancelToken> token,
                              std::function<void(std::optional<qint64>)> done) {
    // `this` outlives every task: the destructor waits for the running one, and
    // a result posted to a destroyed object is discarded with it.
    m_queue.start([this, folder, token, done = std::move(done)]() mutable {
        if (token->cancelled)
            return;
        const FolderSize size =
            FolderSizer::measure(folder, true, [&token] { return token->cancelled.load(); });
        QMetaObject::invokeMethod(
            this,
            [token, done = std::move(done), size] {
                if (token->cancelled)
                    return;
                // Short by whatever could not be read: not a size to show.
                const bool whole = size.unreadable == 0 && size.errors.isEmpty();
                done(whole ? std::optional<qint64>(size.logical) : std::nullopt);
            },
            Qt::QueuedConnection);
    });
}

void FolderSizeQueue::waitForIdle() {
    m_queue.waitForDone();
}
