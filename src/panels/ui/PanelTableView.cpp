#include "panels/ui/PanelTableView.h"

#include "panels/PanelController.h"
#include "panels/PanelDelegate.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelClipboard.h"
#include "panels/ui/PanelDragDrop.h"
#include "panels/ui/PanelKeys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

namespace {
// Rows within this many pixels of their edge count as "between rows".
constexpr int betweenRowsMargin = 2;
} // namespace

PanelTableView::PanelTableView(PanelController& panel, QWidget* parent)
    : QTableView(parent)
    , m_panel(panel) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

int PanelTableView::visibleRowCount() const {
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

bool PanelTableView::event(QEvent* event) {
    // Tab never walks the focus chain here: the panel sends the focus to the
    // other panel, and Ctrl+Tab switches tabs.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            PanelKeys::handle(m_panel, visibleRowCount(), key))
            return true;
    }
    return QTableView::event(event);
}

void PanelTableView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        m_panel.markAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        PanelClipboard::copyFrom(m_panel);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        if (PanelDelegate* d = m_panel.delegate())
            d->paste(&m_panel, false);
        return;
    }
    if (PanelKeys::handle(m_panel, visibleRowCount(), event))
        return;
    QTableView::keyPressEvent(event);
}

void PanelTableView::selectAll() {
    m_panel.markAll();
}

void PanelTableView::keyboardSearch(const QString& search) {
    if (search.isEmpty())
        return;
    const PanelModel* model = m_panel.model();
    if (!m_searchTimer.isValid() || m_searchTimer.elapsed() > QApplication::keyboardInputInterval())
        m_search.clear();
    m_searchTimer.start();
    // Typing the same letter again steps to the next name starting with it.
    const bool repeat = m_search.size() == 1 && search == m_search;
    if (!repeat)
        m_search += search;
    const int count = model->count();
    const int current = std::max(0, currentIndex().row());
    const int start = (repeat || m_search.size() == 1) ? current + 1 : current;
    for (int step = 0; step < count; ++step) {
        const int row = (start + step) % count;
        if (model->isParentRow(row))
            continue;
        if (QString::fromUtf8(model->item(row).name).startsWith(m_search, Qt::CaseInsensitive)) {
            m_panel.moveCursor(row);
            return;
        }
    }
}

void PanelTableView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update();
    m_panel.tableDidTakeFocus();
}

void PanelTableView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void PanelTableView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = rowAt(event->pos().y());
    if (row < 0)
        return;
    setFocus(Qt::MouseFocusReason);
    m_panel.moveCursor(row);
    if (PanelDelegate* d = m_panel.delegate())
        d->panelContextMenu(&m_panel, event->globalPos());
}

QItemSelectionModel::SelectionFlags PanelTableView::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
    // A click below the last row must not leave the table without a cursor.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

void PanelTableView::mousePressEvent(QMouseEvent* event) {
    m_pressPos.reset();
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        m_pressPos = event->position().toPoint();
    QTableView::mousePressEvent(event);
}

void PanelTableView::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressPos && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *m_pressPos).manhattanLength() >=
            QApplication::startDragDistance()) {
        const int row = rowAt(m_pressPos->y());
        m_pressPos.reset();
        PanelDragDrop::startDrag(m_panel, row, this);
        return;
    }
    QTableView::mouseMoveEvent(event);
}

PanelDragDrop::DropPoint PanelTableView::dropPointAt(const QPoint& pos) const {
    PanelDragDrop::DropPoint point;
    point.row = rowAt(pos.y());
    if (point.row >= 0) {
        const QRect rect = visualRect(model()->index(point.row, 0));
        point.onRow =
            pos.y() > rect.top() + betweenRowsMargin && pos.y() < rect.bottom() - betweenRowsMargin;
    }
    return point;
}

void PanelTableView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void PanelTableView::dragMoveEvent(QDragMoveEvent* event) {
    const PanelDragDrop::Decision decision =
        PanelDragDrop::decide(m_panel, event->mimeData(), dropPointAt(event->position().toPoint()),
                              event->possibleActions(), event->modifiers());
    if (decision.action == Qt::IgnoreAction) {
        m_dropHighlight.reset();
        event->ignore();
    } else {
        m_dropHighlight = decision.highlightRow;
        event->setDropAction(decision.action);
        event->accept();
    }
    viewport()->update();
}

void PanelTableView::dragLeaveEvent(QDragLeaveEvent* event) {
    m_dropHighlight.reset();
    viewport()->update();
    event->accept();
}

void PanelTableView::dropEvent(QDropEvent* event) {
    m_dropHighlight.reset();
    viewport()->update();
    const Qt::DropAction action = PanelDragDrop::acceptDrop(
        m_panel, event->mimeData(), dropPointAt(event->position().toPoint()),
        event->possibleActions(), event->modifiers());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // Our own job moves the files. Another application told "moved" might
    // delete its originals before that job has copied them, so it hears "copied".
    event->setDropAction(event->source() ? action : Qt::CopyAction);
    event->accept();
}

void PanelTableView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!m_dropHighlight)
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    QRect rect = viewport()->rect();
    if (*m_dropHighlight >= 0) {
        const QModelIndex first = model()->index(*m_dropHighlight, 0);
        const QModelIndex last = model()->index(*m_dropHighlight, model()->columnCount() - 1);
        rect = visualRect(first).united(visualRect(last));
    }
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
}
