// Member functions of PanelController (see its header).
// The cursor, the marks and the items commands act on, and the folder sizes
// measured for marked folders.

#include "panels/PanelController.h"

#include "panels/FolderSizeQueue.h"
#include "panels/PanelDelegate.h"
#include "panels/PanelModel.h"

#include <QPointer>

#include <algorithm>

// Returns nothing when the row is out of range, as with an empty panel or a cursor row of -1;
// cursorName() and openCursorItem() rely on this check.
std::optional<FileItem> PanelController::cursorItem() const {
    if (m_cursorRow < 0 || m_cursorRow >= m_model->count())
        return std::nullopt;
    return m_model->item(m_cursorRow);
}

std::optional<QByteArray> PanelController::cursorName() const {
    const std::optional<FileItem> item = cursorItem();
    if (!item)
        return std::nullopt;
    return item->name;
}

// A row out of range is ignored, not clamped, and a move to the current row sends no signal and
// leaves m_awaitedCursor as it was.
void PanelController::moveCursor(int row) {
    if (row < 0 || row >= m_model->count() || row == m_cursorRow)
        return;
    // The user's move wins over the item the cursor was waiting for.
    m_awaitedCursor.reset();
    placeCursor(row);
}

// Checks nothing and keeps m_awaitedCursor, so the caller must pass a valid row. The signal goes
// out before the delegate is told.
void PanelController::placeCursor(int row) {
    m_cursorRow = row;
    Q_EMIT cursorChanged();
    if (PanelDelegate* d = delegate())
        d->panelCursorDidChange(this);
}

void PanelController::toggleMarkAtCursor(bool advance) {
    const int row = cursorRow();
    if (row < 0 || row >= m_model->count())
        return;
    if (!m_model->isParentRow(row)) {
        const FileItem item = m_model->item(row);
        if (m_model->toggleMark(row) && item.isDirectory &&
            !m_model->folderSizes().contains(item.name))
            calculateSizes({item});
    }
    // On the last row, row + 1 equals the count and moveCursor() ignores it, so the cursor stays.
    if (advance)
        moveCursor(row + 1);
    updateStatus();
}

void PanelController::markMovingTo(int row, bool throughTarget) {
    const int count = m_model->count();
    if (count == 0 || m_cursorRow < 0)
        return;
    // Cleared here as well because moveCursor() returns before doing so when the target is the
    // current row.
    m_awaitedCursor.reset();
    const int from = m_cursorRow;
    const int to = std::clamp(row, 0, count - 1);
    // Without throughTarget the row the cursor lands on stays out: from 2 to 5 the range is 2 to
    // 4, from 5 to 2 it is 5 to 3. When the cursor cannot move, its own row is still taken.
    const int last = (throughTarget || to == from) ? to : (to > from ? to - 1 : to + 1);
    QList<FileItem> folders;
    for (const FileItem& item : m_model->markRows(from, last)) {
        if (item.isDirectory && !m_model->folderSizes().contains(item.name))
            folders << item;
    }
    if (!folders.isEmpty())
        calculateSizes(folders);
    moveCursor(to);
    updateStatus();
}

void PanelController::markAll() {
    m_model->markAll();
    updateStatus();
}

void PanelController::unmarkAll() {
    m_model->unmarkAll();
    updateStatus();
}

void PanelController::invertMarks() {
    m_model->invertMarks();
    updateStatus();
}

void PanelController::mark(const QString& pattern, bool on) {
    m_model->mark(pattern, on);
    updateStatus();
}

void PanelController::markExactly(const QSet<QByteArray>& names, const QString& notice) {
    m_model->markExactly(names);
    setNotice(notice);
    updateStatus();
}

QString PanelController::suggestedPattern() const {
    return m_model->suggestedPattern(cursorRow());
}

QList<FileItem> PanelController::operationItems() const {
    return m_model->operationItems(cursorRow());
}

QList<FileItem> PanelController::galleryItems() const {
    return m_model->galleryItems(cursorRow());
}

bool PanelController::isImage(const QByteArray& name) {
    return PanelModel::isImage(name);
}

void PanelController::calculateSizes(const QList<FileItem>& items) {
    if (!m_currentURL.isLocal())
        return;
    // show() cancels this token and makes a new one on every folder change, which ties these
    // measurements to the listing they were asked for.
    const std::shared_ptr<CancelToken> token = m_sizeToken;
    QPointer<PanelController> self(this);
    for (const FileItem& item : items) {
        if (!item.isDirectory || item.isParent || item.isSymlink)
            continue;
        // The result is filed by name, not by row, since rows may have moved by the time it
        // arrives.
        m_sizeQueue->measure(item.url, token,
                             [self, name = item.name](std::optional<qint64> bytes) {
                                 if (!self)
                                     return;
                                 if (bytes)
                                     self->m_model->setFolderSize(name, *bytes);
                                 else
                                     self->m_model->setFolderSizeUnknown(name);
                                 self->updateStatus();
                             });
    }
}
