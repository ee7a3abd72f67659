/*
 * Wires one panel together: it builds the widgets, restores the stored sort order and connects the
 * loader, the folder watcher and the table to the panel's methods. Changes of sort order or hidden
 * files end in rebuild(), which works on the present folder, while a change on disk goes through
 * reload(). Status and notice texts are stored, shown and announced by one setter each. The
 * constructor lists nothing; the owner sets the delegate and options, then calls viewDidLoad().
 */
#include "panels/ui/PanelViewController.h"

#include "files/NetworkVolumes.h"
#include "panels/FolderSizeQueue.h"
#include "panels/PanelLoader.h"
#include "panels/PanelModel.h"
#include "panels/PanelStatus.h"
#include "panels/ui/PanelClipboard.h"
#include "panels/ui/PanelDelegate.h"
#include "panels/ui/PanelKeys.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PanelWidgets.h"
#include "panels/ui/PlacesMenu.h"
#include "platform/FolderWatcher.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>

// Restoring the tabs reads m_defaults and m_id, so both must stay declared before m_tabState:
// members are initialised in the order of their declaration, not of this list.
PanelViewController::PanelViewController(QString id, QWidget* parent, Preferences* defaults)
    : QWidget(parent)
    , m_id(std::move(id))
    , m_defaults(defaults ? defaults : &Preferences::standard())
    , m_model(new PanelModel(this))
    , m_sizeToken(CancelToken::create())
    , m_sizeQueue(new FolderSizeQueue(this))
    , m_tabState(PanelTabs::restore(*m_defaults, m_id))
    , m_loader(new PanelLoader(this))
    , m_watcher(new FolderWatcher(this)) {
    // Taken from the restored tab before anything is listed, because buildView writes it into the
    // path field.
    m_currentURL = m_tabState.selected().url;

    // exec() waits in a nested event loop, so loader and watcher signals can still arrive while
    // the box is open.
    alert = [this](const QString& message, const QString& informative) {
        QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok, this);
        box.setInformativeText(informative);
        box.exec();
    };
    openWithDesktop = [](const Location& file) { QDesktopServices::openUrl(file.toUrl()); };
    archivePassword = [](const QString&, bool) { return std::optional<QString>(); };

    connect(m_loader, &PanelLoader::loadingProgress, this, &PanelViewController::showLoading);
    connect(m_loader, &PanelLoader::loadingEnded, this, &PanelViewController::updateStatus);
    connect(m_watcher, &FolderWatcher::changed, this, &PanelViewController::watcherFired);
    buildView();
}

PanelViewController::~PanelViewController() {
    // Nothing may reach the half-destroyed view any more.
    m_loader->disconnect(this);
    m_watcher->disconnect(this);
    // The token is held by shared_ptr, so work that keeps its own reference can still read the
    // flag after the panel is gone.
    m_sizeToken->cancelled = true;
    m_watcher->stop();
    m_loader->cancelLoading();
    m_archives.removeAll();
}

// PanelDelegate need not be a QObject. When the object behind it is one, the QPointer notices its
// destruction, and the flag tells "was a QObject and has died" from "never was one". Passing null
// clears all three members.
void PanelViewController::setDelegate(PanelDelegate* delegate) {
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

PanelDelegate* PanelViewController::delegate() const {
    // The QPointer has gone null although a QObject was set, so m_delegate now dangles and must
    // not be returned. A delegate that is no QObject gets no such check and has to be unset before
    // it dies.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void PanelViewController::buildView() {
    m_view = PanelWidgets::build(*this, m_model);
    connect(m_view.tabBar, &QTabBar::tabBarClicked, this, &PanelViewController::tabClicked);
    m_view.pathField->installEventFilter(this);
    connect(m_view.pathField, &QLineEdit::returnPressed, this, &PanelViewController::pathEntered);
    QHeaderView* header = m_view.table->horizontalHeader();
    // Each panel stores its order under its own id, for example "left.sort".
    const SortDescriptor order =
        SortDescriptor::parse(m_defaults->value(m_id + QStringLiteral(".sort")).toString());
    m_model->setSortDescriptor(order);
    // A sort key without a column gives a negative number here, and the indicator then goes to
    // column 0.
    header->setSortIndicator(std::max(0, PanelModel::columnOfKey(order.key)),
                             order.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, &PanelViewController::sortChanged);
    connect(m_view.table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) {
                if (index.isValid())
                    openCursorItem();
            });
    // Fires when the current row changes, not on moves between columns of one row. Signal
    // listeners hear of it before the delegate.
    connect(m_view.table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        Q_EMIT cursorChanged();
        if (PanelDelegate* d = delegate())
            d->panelCursorDidChange(this);
    });

    // Called even though m_active already starts as false, since it also gives the widgets their
    // inactive look.
    setActive(false);
    m_view.pathField->setText(display(m_currentURL));
    updateTabBar();
    new PlacesMenu(*this);
}

void PanelViewController::viewDidLoad() {
    loadTab();
}

// --- Loading and the status line --------------------------------------------

bool PanelViewController::isLoading() const {
    return m_loader->isLoading();
}

void PanelViewController::cancelLoading() {
    m_loader->cancelLoading();
}

// Builds for example "Reading /srv/data…  (Esc cancels)", with the timing in between when there is
// one. The text stands until the next setStatus, such as the one updateStatus makes when loading
// ends.
void PanelViewController::showLoading(const Location& url, const QString& timing) {
    QString text = QStringLiteral("Reading ") + display(url) + QStringLiteral("\u2026");
    if (!timing.isEmpty())
        text += QStringLiteral("  ") + timing;
    text += QStringLiteral("  (Esc cancels)");
    setStatus(text);
}

// Free space is looked up only with nothing marked and for a local folder off the network volumes,
// where the query could hold up the main thread. Otherwise `free` stays empty.
void PanelViewController::updateStatus() {
    std::optional<qint64> free;
    if (m_model->marks().isEmpty() && m_currentURL.isLocal() &&
        !NetworkVolumes::contains(m_currentURL))
        free = PanelStatus::freeSpace(m_currentURL.path());
    setStatus(PanelStatus::text(*m_model, free));
}

void PanelViewController::setStatus(const QString& text) {
    m_statusText = text;
    m_view.statusLabel->setText(text);
    Q_EMIT statusChanged(text);
}

QString PanelViewController::statusText() const {
    return m_statusText;
}

void PanelViewController::setNotice(const QString& text) {
    // An unchanged text causes neither a repaint nor a signal, unlike setStatus, which announces
    // every call.
    if (text == m_noticeText)
        return;
    m_noticeText = text;
    m_view.showNotice(text);
    Q_EMIT noticeChanged(text);
}

void PanelViewController::sortChanged(int section) {
    SortDescriptor order = m_model->sortDescriptor();
    const QString key = PanelModel::columnKey(section);
    // A new column starts ascending; the same column flips.
    order.ascending = key == order.key ? !order.ascending : true;
    // Replaced only after the comparison above, which needs the old key to tell a second click on
    // the same column from a click on a new one.
    order.key = key;
    QHeaderView* header = m_view.table->horizontalHeader();
    {
        const QSignalBlocker blocker(header);
        header->setSortIndicator(section,
                                 order.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    m_model->setSortDescriptor(order);
    m_defaults->setValue(m_id + QStringLiteral(".sort"), order.stored());
    // The cursor is handed over by name because sorting moves the rows; row 0 is the fallback.
    rebuild(cursorName(), 0);
}

void PanelViewController::startWatching() {
    // Stopped before the test, so the previous folder is no longer watched even when the new one
    // is on a server or network volume and gets no watcher.
    m_watcher->stop();
    if (!m_currentURL.isLocal() || NetworkVolumes::contains(m_currentURL))
        return;
    m_watcher->watch(m_currentURL.path());
}

// A reload now would replace the rows under an open name edit or start a second listing during the
// first. The notification is dropped, not queued.
void PanelViewController::watcherFired() {
    if (m_renaming || isLoading())
        return;
    reload();
}

// --- View --------------------------------------------------------------------

void PanelViewController::setShowHidden(bool show) {
    if (show == m_showHidden)
        return;
    m_showHidden = show;
    // Hiding files can remove the cursor's own row, so the fallback is its present position, with
    // -1 raised to 0.
    rebuild(cursorName(), std::max(0, cursorRow()));
}

void PanelViewController::setActive(bool active) {
    m_active = active;
    m_view.showActive(active);
}

void PanelViewController::focusTable() {
    m_view.table->setFocus(Qt::OtherFocusReason);
}

// Only reports the focus. m_active changes through setActive, which is left to whoever listens.
void PanelViewController::tableDidTakeFocus() {
    Q_EMIT becameActive(this);
    if (PanelDelegate* d = delegate())
        d->panelDidBecomeActive(this);
}

QMenu* PanelViewController::contextMenu() {
    PanelDelegate* d = delegate();
    return d ? d->panelContextMenu(this) : nullptr;
}

void PanelViewController::pasteRequested() {
    if (PanelDelegate* d = delegate())
        d->paste(this, false);
}

void PanelViewController::copyToClipboard() {
    // The clipboard receives local file locations, so a folder elsewhere gives a beep. With no
    // operation items, as on the ".." row with nothing marked, the clipboard keeps its contents.
    if (!m_currentURL.isLocal()) {
        QApplication::beep();
        return;
    }
    const QList<FileItem> items = operationItems();
    if (!items.isEmpty())
        PanelClipboard::copy(items);
}

bool PanelViewController::handleKey(QKeyEvent* event) {
    return PanelKeys::handle(*this, event);
}

bool PanelViewController::eventFilter(QObject* watched, QEvent* event) {
    // Escape puts the current folder back in place of the typed text; returning true keeps the key
    // from the line edit.
    if (watched == m_view.pathField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_view.pathField->setText(display(m_currentURL));
        focusTable();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
