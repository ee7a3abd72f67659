/*
 * Gives each request a generation number, orders its rows on the global thread pool and posts the
 * result to the application's thread. The number and the sorting flag have no lock, so start,
 * cancel and the posted step must share that thread.
 */
#include "panels/PanelSorter.h"

#include "panels/PanelModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

PanelSorter::PanelSorter(QObject* parent)
    : QObject(parent) {}

void PanelSorter::start(QList<FileItem> items, bool showHidden, const SortDescriptor& order,
                        QHash<QByteArray, qint64> folderSizes, Done done) {
    const int generation = ++m_generation;
    m_sorting = true;
    QPointer<PanelSorter> self(this);
    // The worker holds its own copies: the lists are shared, not copied, and
    // the panel's later changes detach from them.
    QThreadPool::globalInstance()->start([self, generation, items = std::move(items), showHidden,
                                          order, folderSizes = std::move(folderSizes),
                                          done = std::move(done)]() mutable {
        std::vector<int> rows = PanelModel::orderedRows(items, showHidden, order, folderSizes);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, rows = std::move(rows), done = std::move(done)]() mutable {
                // After two starts the first result carries 1 while m_generation is 2, so it is
                // dropped.
                if (!self || generation != self->m_generation)
                    return;
                self->m_sorting = false;
                done(std::move(rows));
                Q_EMIT self->sortingEnded();
            },
            Qt::QueuedConnection);
    });
}

void PanelSorter::cancel() {
    // The worker is not interrupted; raising the number only makes its result stale.
    ++m_generation;
    if (!m_sorting)
        return;
    m_sorting = false;
    Q_EMIT sortingEnded();
}
