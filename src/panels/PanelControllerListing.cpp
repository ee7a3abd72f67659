// Member functions of PanelController (see its header).
// Rows that are rebuilt, a folder that arrives in batches, and large
// listings ordered on a worker so that the event loop never waits for them.

#include "panels/PanelController.h"

#include "panels/PanelLoader.h"
#include "panels/PanelModel.h"
#include "panels/PanelNotice.h"
#include "panels/PanelSorter.h"

#include <QPointer>

#include <algorithm>
#include <utility>

bool PanelController::isSorting() const {
    return m_sorter->isSorting();
}

void PanelController::listingStarted(int stream, const std::optional<QByteArray>& select) {
    m_stream = stream;
    m_streaming = true;
    // The item the cursor is to be on may come in a later batch.
    if (select && m_model->rowOf(*select) < 0)
        m_awaitedCursor = select;
}

void PanelController::listingContinued(QList<FileItem> items, bool incomplete, bool last) {
    if (!items.isEmpty()) {
        const int from = m_model->count();
        m_model->appendListing(std::move(items));
        if (m_awaitedCursor) {
            const int row = m_model->rowOf(*m_awaitedCursor, from);
            if (row >= 0) {
                m_awaitedCursor.reset();
                placeCursor(row);
            }
        }
    }
    if (!last)
        return;
    m_streaming = false;
    m_awaitedCursor.reset();
    m_model->listingComplete();
    // A listing stopped (Escape, another folder asked for, a read failure)
    // is not read again by itself: a change seen meanwhile waits for the
    // user's reload.
    const bool reloadNow = std::exchange(m_reloadPending, false) && !incomplete;
    if (incomplete)
        setNotice(PanelNotice::folderPartlyRead(display(m_currentURL)));
    rebuild(cursorName(), std::max(0, cursorRow()));
    if (reloadNow)
        reload();
}

void PanelController::replaceListing(QList<FileItem> items, const std::optional<QByteArray>& select,
                                     int fallbackRow) {
    m_pendingListing = std::move(items);
    rebuild(select, fallbackRow);
}

void PanelController::rebuild(const std::optional<QByteArray>& select, int fallbackRow) {
    // A folder still arriving is sorted once it has all arrived.
    if (m_streaming)
        return;
    const QList<FileItem>& items = m_pendingListing ? *m_pendingListing : m_model->allItems();
    if (items.size() >= PanelSorter::workerFrom) {
        QPointer<PanelController> self(this);
        m_sorter->start(items, m_showHidden, m_model->sortDescriptor(), m_model->folderSizes(),
                        [self, select, fallbackRow](std::vector<int> rows) {
                            if (self)
                                self->applyRows(std::move(rows), select, fallbackRow);
                        });
        return;
    }
    m_sorter->cancel();
    if (m_pendingListing)
        m_model->setListing(*std::exchange(m_pendingListing, std::nullopt));
    m_model->setShowHidden(m_showHidden);
    m_model->setParentRow(parentRow());
    m_model->rebuild();
    settleCursor(select, fallbackRow);
}

void PanelController::settleCursor(const std::optional<QByteArray>& select, int fallbackRow) {
    int row = fallbackRow;
    if (select) {
        const int found = m_model->rowOf(*select);
        if (found >= 0)
            row = found;
    }
    placeCursor(m_model->count() > 0 ? std::clamp(row, 0, m_model->count() - 1) : -1);
    updateStatus();
}

void PanelController::applyRows(std::vector<int> rows, const std::optional<QByteArray>& select,
                                int fallbackRow) {
    m_model->setShowHidden(m_showHidden);
    std::optional<FileItem> parent = parentRow();
    // The same listing and the same rows in another order: a layout change,
    // so that the view keeps its scroll position and the cursor its item.
    if (!m_pendingListing && parent.has_value() == m_model->hasParentRow() &&
        int(rows.size()) == m_model->unfilteredRowCount()) {
        settleCursor(std::nullopt, m_model->reorder(std::move(rows), m_cursorRow));
        return;
    }
    if (m_pendingListing)
        m_model->setListing(*std::exchange(m_pendingListing, std::nullopt));
    m_model->setParentRow(std::move(parent));
    m_model->setRows(std::move(rows));
    settleCursor(select, fallbackRow);
}
