// Member functions of PanelController (see its header).
// The quick filter: which rows of the current folder are shown.

#include "panels/PanelController.h"

#include "panels/PanelFilter.h"
#include "panels/PanelModel.h"

void PanelController::setFilter(const QString& text) {
    if (text == m_model->filter().text())
        return;
    std::optional<QByteArray> keep = cursorName();
    // From "..", the first item the filter finds.
    if (!text.isEmpty() && m_model->isParentRow(m_cursorRow))
        keep.reset();
    // Filtering is one pass over names, on the main thread even for 100,000
    // rows: only sorting needs a worker, and the order stays as it is.
    m_model->setFilter(PanelFilter(text));
    // A cursor whose item is hidden goes to the first item shown, so that
    // Return opens what the filter found.
    settleCursor(keep, m_model->hasParentRow() ? 1 : 0);
    Q_EMIT filterChanged(text);
}

QString PanelController::filterText() const {
    return m_model->filter().text();
}

void PanelController::beginFilter() {
    Q_EMIT viewRequested(ViewRequest::filter);
}

void PanelController::dropFilterFor(const Location& url) {
    if (url == m_currentURL || !m_model->filter().isActive())
        return;
    // The rows of the folder being left stay until the new ones replace them
    // (maybe after sorting on a worker): no reset for them in between.
    m_model->setFilter(PanelFilter(), false);
    Q_EMIT filterChanged(QString());
}
