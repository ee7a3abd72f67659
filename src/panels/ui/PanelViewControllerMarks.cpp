// Member functions of PanelViewController (see its header).
// The cursor, the marks and the items commands act on, and the folder sizes
// measured for marked folders.

#include "panels/ui/PanelViewController.h"

#include "panels/FolderSizeQueue.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelTableView.h"

#include <QPointer>

// The cursor is the table's selected row, so an empty selection gives -1. suggestedPattern(),
// operationItems() and galleryItems() hand that -1 on to the model as it is.
int PanelViewController::cursorRow() const {
    const QModelIndexList selected = m_view.table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return -1;
    return selected.first().row();
}

std::optional<FileItem> PanelViewController::cursorItem() const {
    const int row = cursorRow();
    if (row < 0 || row >= m_model->count())
        return std::nullopt;
    return m_model->item(row);
}

std::optional<QByteArray> PanelViewController::cursorName() const {
    const int row = cursorRow();
    if (row < 0 || row >= m_model->count())
        return std::nullopt;
    return m_model->item(row).name;
}

// Selecting the row is what moves the cursor, since cursorRow() reads the selection. A row outside
// the model leaves the cursor where it is, so callers may step past either end.
void PanelViewController::moveCursor(int row) {
    if (row < 0 || row >= m_model->count())
        return;
    const QModelIndex index = m_model->index(row, 0);
    m_view.table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    m_view.table->scrollTo(index);
}

// The parent row gets no mark, but the cursor still advances from it and the status line is
// refreshed.
void PanelViewController::toggleMarkAtCursor(bool advance) {
    const int row = cursorRow();
    if (row < 0 || row >= m_model->count())
        return;
    if (!m_model->isParentRow(row)) {
        const FileItem item = m_model->item(row);
        // A folder is measured only when toggleMark() returns true and no size is stored under its
        // name yet, so marking it again does not repeat the work.
        if (m_model->toggleMark(row) && item.isDirectory &&
            !m_model->folderSizes().contains(item.name))
            calculateSizes({item});
    }
    // On the last of 10 rows this asks for row 10, which moveCursor() ignores, so the cursor stays
    // on row 9.
    if (advance)
        moveCursor(row + 1);
    updateStatus();
}

void PanelViewController::markAll() {
    m_model->markAll();
    updateStatus();
}

void PanelViewController::unmarkAll() {
    m_model->unmarkAll();
    updateStatus();
}

void PanelViewController::invertMarks() {
    m_model->invertMarks();
    updateStatus();
}

void PanelViewController::mark(const QString& pattern, bool on) {
    m_model->mark(pattern, on);
    updateStatus();
}

QString PanelViewController::suggestedPattern() const {
    return m_model->suggestedPattern(cursorRow());
}

QList<FileItem> PanelViewController::operationItems() const {
    return m_model->operationItems(cursorRow());
}

QList<FileItem> PanelViewController::galleryItems() const {
    return m_model->galleryItems(cursorRow());
}

bool PanelViewController::isImage(const QByteArray& name) {
    return PanelModel::isImage(name);
}

void PanelViewController::calculateSizes(const QList<FileItem>& items) {
    if (!m_currentURL.isLocal())
        return;
    const std::shared_ptr<CancelToken> token = m_sizeToken;
    QPointer<PanelViewController> self(this);
    for (const FileItem& item : items) {
        if (!item.isDirectory || item.isParent || item.isSymlink)
            continue;
        // The callback may run after the panel is gone, so it holds a QPointer, which turns null
        // when the panel is destroyed. The size is stored by folder name, not by row, so rows may
        // move meanwhile.
        m_sizeQueue->measure(item.url, token, [self, name = item.name](qint64 bytes) {
            if (!self)
                return;
            self->m_model->setFolderSize(name, bytes);
            self->updateStatus();
        });
    }
}
