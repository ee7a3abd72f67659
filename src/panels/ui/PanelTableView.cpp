#include "panels/ui/PanelTableView.h"

#include "panels/PanelController.h"
#include "panels/PanelDelegate.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelClipboard.h"
#include "panels/ui/PanelDragDrop.h"
#include "panels/ui/PanelKeys.h"
#include "panels/ui/QuickSearch.h"

#include <QAction>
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
    , m_panel(panel)
    , m_quickSearch(new QuickSearch(panel, this)) {
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
        if (section != 0)
            fitNameColumn();
    });
}

void PanelTableView::setNameColumnMinimum(int width) {
    m_nameMinimum = width;
    fitNameColumn();
}

bool PanelTableView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize)
        fitNameColumn();
    return QTableView::viewportEvent(event);
}

void PanelTableView::fitNameColumn() {
    // A stretched section shrinks to nothing in a narrow panel (a large
    // scale factor, a small screen): the names are what must stay readable.
    QHeaderView* header = horizontalHeader();
    if (header->count() == 0)
        return;
    int others = 0;
    for (int c = 1; c < header->count(); ++c)
        others += header->sectionSize(c);
    const int width = std::max(m_nameMinimum, viewport()->width() - others);
    if (header->sectionSize(0) != width)
        header->resizeSection(0, width);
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
    if (m_quickSearch->isOpen()) {
        const bool plain = (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
        if (plain && event->key() == Qt::Key_Escape) {
            m_quickSearch->close();
            return;
        }
        if (plain && event->key() == Qt::Key_Backspace) {
            m_quickSearch->backspace();
            return;
        }
        // Any key that does not type goes on as usual and ends the search.
        const QString text = event->text();
        if (!plain || text.isEmpty() || !text.at(0).isPrint() || event->key() == Qt::Key_Space)
            m_quickSearch->close();
    }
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
    if (event->modifiers() == Qt::KeypadModifier && triggerWindowKey(event))
        return;
    QTableView::keyPressEvent(event);
}

bool PanelTableView::triggerWindowKey(const QKeyEvent* event) {
    // On X11 the window's shortcuts never see the keypad modifier (Qt matches
    // the keys a layout can produce, which drop it), so a keypad key the
    // window gives a command to, such as keypad + for marking by pattern,
    // arrives here and is handed to that command.
    const QKeySequence pressed(event->keyCombination());
    for (QAction* action : window()->actions()) {
        if (action->isEnabled() && action->shortcuts().contains(pressed)) {
            action->trigger();
            return true;
        }
    }
    return false;
}

void PanelTableView::selectAll() {
    m_panel.markAll();
}

void PanelTableView::keyboardSearch(const QString& search) {
    m_quickSearch->type(search);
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
        event->possibleActions(), event->modifiers(), this,
        viewport()->mapToGlobal(event->position().toPoint()));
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
