/*
 * Joins a PanelController to the widgets that show it. Controller signals refresh the path, tabs,
 * status, notice and cursor, while clicks, typed paths and selection changes become controller
 * calls. The table's selection and the controller's cursor row follow each other in both
 * directions, and m_syncingCursor stops one update from starting the opposite one. The constructor
 * builds the widgets first, then connects them, then copies in the controller's present state.
 */
#include "panels/ui/PanelView.h"

#include "panels/PanelModel.h"
#include "panels/ui/InPlaceRename.h"
#include "panels/ui/PanelClipboard.h"
#include "panels/ui/PanelFilterField.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PlacesMenu.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QToolButton>

PanelView::PanelView(QString id, QWidget* parent, Preferences* defaults)
    : QWidget(parent)
    , m_controller(new PanelController(std::move(id), defaults)) {
    PanelController* panel = m_controller;
    m_view = PanelWidgets::build(*this, *panel);
    m_rename = new InPlaceRename(*panel, m_view.table, this);
    new PlacesMenu(*panel, m_view.placesButton, this);

    connect(panel, &PanelController::currentURLChanged, this, &PanelView::showPath);
    // The field shows the folder again whenever the rows are rebuilt.
    connect(panel->model(), &QAbstractItemModel::modelReset, this, &PanelView::showPath);
    connect(panel, &PanelController::cursorChanged, this, &PanelView::showCursor);
    connect(panel, &PanelController::statusChanged, m_view.statusLabel, &QLabel::setText);
    connect(panel, &PanelController::noticeChanged, this,
            [this](const QString& text) { m_view.showNotice(text); });
    connect(panel, &PanelController::tabsChanged, this, &PanelView::showTabs);
    connect(panel, &PanelController::activeChanged, this,
            [this](bool active) { m_view.showActive(active); });
    connect(panel, &PanelController::viewRequested, this, &PanelView::carryOut);

    // tabBarClicked comes from the mouse and not from setting the current tab in code, so showTabs
    // cannot lead back into selectTab.
    connect(m_view.tabBar, &QTabBar::tabBarClicked, this, [this](int index) {
        m_controller->selectTab(index);
        focusTable();
    });
    m_view.pathField->installEventFilter(this);
    connect(m_view.pathField, &QLineEdit::returnPressed, this, &PanelView::pathEntered);
    // The indicator is read back from the model after sorting, so it shows the order the
    // controller settled on.
    connect(m_view.table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) {
                m_controller->sortByColumn(section);
                showSortOrder();
            });
    // The press that begins the double click has already moved the selection, and through
    // selectionMoved the controller's cursor, so the cursor item is the clicked row.
    connect(m_view.table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) {
                if (index.isValid())
                    m_controller->openCursorItem();
            });
    // This selection model belongs to the model the table has now. A later setModel on the table
    // would create another one, and this connection would not follow.
    connect(m_view.table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PanelView::selectionMoved);

    // The connections above report later changes only, so the state the controller already has is
    // shown once by hand.
    showSortOrder();
    m_view.showActive(panel->isActive());
    showPath();
    showTabs();
    m_view.statusLabel->setText(panel->statusText());
    m_view.showNotice(panel->noticeText());
    showCursor();
    // Parented last: children are deleted in the order they were added, and
    // the widgets may call the controller until they are gone.
    panel->setParent(this);
}

PanelView::~PanelView() {
    // An edit in progress must not end in a rename when its field goes with
    // the table.
    delete m_rename;
}

void PanelView::carryOut(PanelController::ViewRequest request) {
    switch (request) {
    case PanelController::ViewRequest::focusTable:
        focusTable();
        break;
    case PanelController::ViewRequest::rename:
        m_rename->begin();
        break;
    case PanelController::ViewRequest::copy:
        PanelClipboard::copyFrom(*m_controller);
        break;
    case PanelController::ViewRequest::editPath:
        m_view.pathField->setFocus(Qt::ShortcutFocusReason);
        m_view.pathField->selectAll();
        break;
    case PanelController::ViewRequest::showPlaces:
        m_view.placesButton->showMenu();
        break;
    case PanelController::ViewRequest::filter:
        m_view.filterField->open();
        break;
    }
}

void PanelView::focusTable() {
    m_view.table->setFocus(Qt::OtherFocusReason);
}

// Copies the controller's cursor row to the table. With no cursor (-1) the table's selection is
// left as it is.
void PanelView::showCursor() {
    if (m_syncingCursor)
        return;
    const int row = m_controller->cursorRow();
    if (row < 0)
        return;
    // setCurrentIndex emits selectionChanged before it returns, so the flag must be set by then;
    // the rollback restores it on leaving the function.
    const QScopedValueRollback syncing(m_syncingCursor, true);
    const QModelIndex index = m_controller->model()->index(row, 0);
    m_view.table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    m_view.table->scrollTo(index);
}

// The reverse of showCursor. A click on row 7 arrives here, moveCursor(7) makes the controller
// announce its cursor, and showCursor returns at once because the flag is set.
void PanelView::selectionMoved() {
    if (m_syncingCursor)
        return;
    const QModelIndexList selected = m_view.table->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        // The table never goes without a cursor while it has rows.
        showCursor();
        return;
    }
    const QScopedValueRollback syncing(m_syncingCursor, true);
    m_controller->moveCursor(selected.first().row());
}

void PanelView::showPath() {
    m_view.pathField->setText(m_controller->display(m_controller->currentURL()));
}

void PanelView::showSortOrder() {
    const SortDescriptor& order = m_controller->model()->sortDescriptor();
    QHeaderView* header = m_view.table->horizontalHeader();
    // setSortIndicator emits sortIndicatorChanged; blocking it keeps this display update from
    // passing for a sort request.
    const QSignalBlocker blocker(header);
    header->setSortIndicator(std::max(0, PanelModel::columnOfKey(order.key)),
                             order.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void PanelView::showTabs() {
    m_view.showTabs(m_controller->tabs(), m_controller->tabIndex());
}

// The text is copied before showPath overwrites the field. The field then reads as the current
// folder until the controller reports another one, so a path that cannot be opened does not stay
// there.
void PanelView::pathEntered() {
    const QString typed = m_view.pathField->text();
    showPath();
    focusTable();
    m_controller->navigateTyped(typed);
}

// Escape in the path field drops the typed text and returns to the table. Returning true keeps the
// key from the line edit; other events pass through.
bool PanelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view.pathField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        showPath();
        focusTable();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
