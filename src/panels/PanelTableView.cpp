/*
 * Routes keys, focus gains and context menu requests from the table to its panel, and hands keys
 * the panel does not take to QTableView. Letters come back from there through keyboardSearch,
 * which collects them in m_search until m_searchTimer shows too long a pause.
 */
#include "panels/PanelTableView.h"

#include "panels/PanelModel.h"
#include "panels/PanelViewController.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

PanelTableView::PanelTableView(PanelViewController* panel)
    : QTableView(panel)
    , m_panel(panel) {}

int PanelTableView::visibleRowCount() const {
    // The first limit prevents a division by zero, the second a result of 0 in a very low view. A
    // height of 410 with rows of 20 gives 20, without the partly visible row.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

bool PanelTableView::event(QEvent* event) {
    // Tab never walks the focus chain here: the panel sends the focus to the
    // other panel, and Ctrl+Tab switches tabs.
    if (event->type() == QEvent::KeyPress && m_panel) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Caught here because the base event handling can use Tab for a focus change before
        // keyPressEvent is called.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_panel->handleKey(key))
            return true;
    }
    return QTableView::event(event);
}

void PanelTableView::keyPressEvent(QKeyEvent* event) {
    if (m_panel) {
        if (event->matches(QKeySequence::SelectAll)) {
            m_panel->markAll();
            return;
        }
        if (event->matches(QKeySequence::Copy)) {
            m_panel->copyToClipboard();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            m_panel->pasteRequested();
            return;
        }
        if (m_panel->handleKey(event))
            return;
    }
    QTableView::keyPressEvent(event);
}

// Marks the rows instead of selecting them: the selected row serves as the panel's cursor, so it
// has to stay a single one.
void PanelTableView::selectAll() {
    if (m_panel)
        m_panel->markAll();
}

void PanelTableView::keyboardSearch(const QString& search) {
    if (!m_panel || search.isEmpty())
        return;
    const PanelModel* model = m_panel->model();
    if (!m_searchTimer.isValid() || m_searchTimer.elapsed() > QApplication::keyboardInputInterval())
        m_search.clear();
    m_searchTimer.start();
    // Typing the same letter again steps to the next name starting with it.
    const bool repeat = m_search.size() == 1 && search == m_search;
    if (!repeat)
        m_search += search;
    const int count = model->count();
    const int current = std::max(0, currentIndex().row());
    // A single letter searches from below the cursor, so it moves on; a longer prefix starts at
    // the cursor, so typing "i" after "f" stays on file1 if that still matches.
    const int start = (repeat || m_search.size() == 1) ? current + 1 : current;
    for (int step = 0; step < count; ++step) {
        // Wraps around: with 5 rows and start at 4, the rows visited are 4, 0, 1, 2, 3.
        const int row = (start + step) % count;
        if (model->isParentRow(row))
            continue;
        if (QString::fromUtf8(model->item(row).name).startsWith(m_search, Qt::CaseInsensitive)) {
            m_panel->moveCursor(row);
            return;
        }
    }
}

void PanelTableView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update();
    if (m_panel)
        m_panel->tableDidTakeFocus();
}

void PanelTableView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void PanelTableView::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_panel)
        return;
    const int row = rowAt(event->pos().y());
    if (row < 0)
        return;
    // Focus and cursor move first, so that the menu is requested with the clicked row under the
    // cursor.
    setFocus(Qt::MouseFocusReason);
    m_panel->moveCursor(row);
    if (QMenu* menu = m_panel->contextMenu())
        menu->exec(event->globalPos());
}

QItemSelectionModel::SelectionFlags PanelTableView::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
    // A click below the last row must not leave the table without a cursor.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}
