/*
 * Runs one panel: it loads folders through m_loader, puts them into m_model and the table, and
 * keeps tabs, history, open archives and marks in step. A successful navigation goes through show
 * and a refresh of the same folder through reload; both end in rebuild, which places the cursor
 * and refreshes the path field and status line. The selected tab's history lives in m_back and
 * m_forward, so snapshot has to store it before another tab is selected and loadTab takes over
 * that tab's own. m_openArchives is a stack with the innermost archive last.
 */
#include "panels/PanelViewController.h"

#include "archives/Archiver.h"
#include "files/NetworkVolumes.h"
#include "files/PathNames.h"
#include "panels/ArchiveBrowser.h"
#include "panels/ArchiveCopy.h"
#include "panels/FolderSizeQueue.h"
#include "panels/PanelClipboard.h"
#include "panels/PanelDelegate.h"
#include "panels/PanelKeys.h"
#include "panels/PanelLoader.h"
#include "panels/PanelModel.h"
#include "panels/PanelPathEntry.h"
#include "panels/PanelStatus.h"
#include "panels/PanelTableView.h"
#include "panels/PanelWidgets.h"
#include "panels/PlacesMenu.h"
#include "platform/FolderWatcher.h"
#include "servers/RemoteSession.h"
#include "settings/Preferences.h"
#include "window/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>

namespace {
Location homeLocation() {
    return Location::local(QFile::encodeName(QDir::homePath()));
}
} // namespace

PanelViewController::PanelViewController(QString id, QWidget* parent, Preferences* defaults)
    : QWidget(parent)
    , m_id(std::move(id))
    , m_defaults(defaults ? defaults : &Preferences::standard())
    , m_model(new PanelModel(this))
    , m_sizeToken(CancelToken::create())
    , m_sizeQueue(new FolderSizeQueue(this))
    , m_loader(new PanelLoader(this))
    , m_watcher(new FolderWatcher(this)) {
    const PanelTabs restored = PanelTabs::restore(*m_defaults, m_id);
    m_tabs = restored.tabs;
    m_tabIndex = restored.index;
    // Must be set before buildView, which shows this folder in the path field and writes it into
    // the selected tab. Its listing is requested later, by viewDidLoad.
    m_currentURL = m_tabs[m_tabIndex].url;

    alert = [this](const QString& message, const QString& informative) {
        QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::Ok, this);
        box.setInformativeText(informative);
        box.exec();
    };
    openWithDesktop = [](const Location& file) { QDesktopServices::openUrl(file.toUrl()); };
    archivePassword = [this](const QString& name, bool wrong) {
        return Dialogs::archivePassword(name, wrong, QStringLiteral("Open"), this);
    };

    connect(m_loader, &PanelLoader::loadingProgress, this, &PanelViewController::showLoading);
    // showLoading overwrites the status line, so the end of a load has to put the counts back.
    connect(m_loader, &PanelLoader::loadingEnded, this, &PanelViewController::updateStatus);
    connect(m_watcher, &FolderWatcher::changed, this, &PanelViewController::watcherFired);
    buildView();
}

PanelViewController::~PanelViewController() {
    // Nothing may reach the half-destroyed view any more.
    m_loader->disconnect(this);
    m_watcher->disconnect(this);
    m_sizeToken->cancelled = true;
    m_watcher->stop();
    // Comes after the disconnects, since a loadingEnded signal from here would run updateStatus on
    // a panel being destroyed.
    m_loader->cancelLoading();
    // The panel owns the copies of the archives it has open and deletes those that are left.
    for (const OpenArchive& archive : std::as_const(m_openArchives))
        ArchiveCopy::removeRoot(archive.root.path());
}

void PanelViewController::setDelegate(PanelDelegate* delegate) {
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

PanelDelegate* PanelViewController::delegate() const {
    // A delegate that was a QObject when set but is null now has been destroyed, so the raw
    // pointer must not be handed out. For a delegate that is no QObject there is no such check: it
    // has to outlive the panel or be replaced through setDelegate.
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
    const SortDescriptor order =
        SortDescriptor::parse(m_defaults->value(m_id + QStringLiteral(".sort")).toString());
    m_model->setSortDescriptor(order);
    // A key without a column gives a negative number, which would not name a section, so the
    // indicator goes to column 0.
    header->setSortIndicator(std::max(0, PanelModel::columnOfKey(order.key)),
                             order.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, &PanelViewController::sortChanged);
    connect(m_view.table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) {
                if (index.isValid())
                    openCursorItem();
            });
    // Listening to the selection model reports cursor moves by mouse, by keyboard and by
    // moveCursor in the same way.
    connect(m_view.table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        Q_EMIT cursorChanged();
        if (PanelDelegate* d = delegate())
            d->panelCursorDidChange(this);
    });

    setActive(false);
    m_view.pathField->setText(display(m_currentURL));
    updateTabBar();
    new PlacesMenu(*this);
}

void PanelViewController::viewDidLoad() {
    loadTab(m_tabs[m_tabIndex]);
}

// --- Navigation --------------------------------------------------------------

void PanelViewController::navigate(const Location& to, const std::optional<QByteArray>& select,
                                   bool quiet, bool history, std::function<void(bool)> then) {
    const Location url = to.withPath(PathNames::standardized(to.path()));
    QPointer<PanelViewController> self(this);
    m_loader->load(url, false, [self, url, select, quiet, history, then](PanelLoader::Result r) {
        if (!self)
            return;
        // A result can fail without carrying an error; that raises no alert, but then still
        // receives false.
        const bool ok = r.ok();
        if (ok) {
            self->show(url, std::move(r.items), select, history);
        } else if (!quiet && r.error) {
            self->alert(QStringLiteral("Cannot open \u201C") + self->display(url) +
                            QStringLiteral("\u201D"),
                        r.error->description());
        }
        if (then)
            then(ok);
    });
}

void PanelViewController::show(const Location& url, QList<FileItem> items,
                               const std::optional<QByteArray>& select, bool history) {
    m_model->setListing(std::move(items));
    // Showing the current folder again adds no history entry and keeps the forward list.
    if (history && url != m_currentURL) {
        PanelHistory::push(m_back, m_currentURL);
        m_forward.clear();
    }
    // After the push, so that the folder just left is purged too when it lies
    // in a copy that is being deleted.
    leaveArchivesFor(url);
    m_currentURL = url;
    // Marks and folder sizes belong to the old listing. They go before rebuild, which sorts the
    // rows and writes the status line from them.
    m_model->clearMarks();
    m_model->clearFolderSizes();
    // Sizes are stored by name alone, so measurements for the old folder are cancelled before a
    // folder of the same name here could receive them. Later requests use the new token.
    m_sizeToken->cancelled = true;
    m_sizeToken = CancelToken::create();
    rebuild(select, 0);
    startWatching();
    // This and saveState derive the tab's folder from m_currentURL and m_openArchives, so both
    // must be up to date by now.
    updateTabBar();
    saveState();
    Q_EMIT currentURLChanged(m_currentURL);
}

// Closes archives from the innermost outwards until one contains the new folder. With b.zip opened
// from inside a.zip, going to a folder of a.zip closes only b.zip, while going to the home folder
// closes both.
void PanelViewController::leaveArchivesFor(const Location& url) {
    while (!m_openArchives.isEmpty()) {
        const OpenArchive archive = m_openArchives.last();
        if (archive.root.contains(url))
            return;
        m_openArchives.removeLast();
        ArchiveCopy::removeRoot(archive.root.path());
        const auto inside = [&](const Location& l) { return archive.root.contains(l); };
        // History entries inside the deleted copy would lead to folders that no longer exist.
        m_back.removeIf(inside);
        m_forward.removeIf(inside);
    }
}

void PanelViewController::goBack() {
    if (m_back.isEmpty())
        return;
    const Location target = m_back.takeLast();
    const Location left = m_currentURL;
    QPointer<PanelViewController> self(this);
    // The load runs without history, so show leaves both lists as they are, and the callback
    // records the folder left on the forward list. With A and B behind and C shown, going back
    // shows B and leaves A behind and C ahead. The name of the folder left is selected if the
    // target lists it, as a parent folder does; otherwise the cursor goes to the first row.
    navigate(target, left.lastComponent(), false, false, [self, left](bool ok) {
        if (ok && self)
            self->m_forward.append(left);
    });
}

void PanelViewController::goForward() {
    if (m_forward.isEmpty())
        return;
    const Location target = m_forward.takeLast();
    const Location left = m_currentURL;
    QPointer<PanelViewController> self(this);
    // Mirrors goBack with the lists exchanged, but names no item, so the cursor goes to the first
    // row.
    navigate(target, std::nullopt, false, false, [self, left](bool ok) {
        if (ok && self)
            self->m_back.append(left);
    });
}

void PanelViewController::goUp() {
    // At the top of an archive's copy, up leads to the folder holding the archive, with the cursor
    // on it, and not to the parent of the copy. Showing that folder then closes the archive
    // through leaveArchivesFor.
    if (!m_openArchives.isEmpty() && m_openArchives.last().root.path() == m_currentURL.path()) {
        const Location source = m_openArchives.last().source;
        navigate(source.parent(), source.lastComponent(), false, true);
        return;
    }
    if (isRoot())
        return;
    navigate(m_currentURL.parent(), m_currentURL.lastComponent(), false, true);
}

void PanelViewController::enterArchive(const FileItem& item) {
    ArchiveBrowser::enter(*this, item);
}

bool PanelViewController::isRoot() const {
    // A location with an empty path also counts as a root, so it gets no parent row.
    return m_currentURL.path() == "/" || m_currentURL.path().isEmpty();
}

void PanelViewController::openCursorItem() {
    const int row = cursorRow();
    if (row < 0 || row >= m_model->count())
        return;
    // Held as a copy, so it stays usable if opening it replaces the listing.
    const FileItem item = m_model->item(row);
    if (item.isParent) {
        goUp();
        return;
    }
    // A package is a directory too, but it falls through and is opened as a single item.
    if (item.isDirectory && !item.isPackage) {
        navigate(item.url, std::nullopt, false, true);
        return;
    }
    if (m_currentURL.isLocal()) {
        if (Archiver::isBrowsable(item.name))
            enterArchive(item);
        else
            openWithDesktop(item.url);
    } else if (PanelDelegate* d = delegate()) {
        d->openRemote(item, QString());
    }
}

void PanelViewController::pathEntered() {
    // Resolved before the next line overwrites the typed text. The field returns to the current
    // folder at once and changes again only when a new folder is shown, so a failed entry does not
    // stay in it.
    const std::optional<Location> target =
        PanelPathEntry::target(m_view.pathField->text(), m_currentURL);
    m_view.pathField->setText(display(m_currentURL));
    focusTable();
    if (target)
        navigate(*target, std::nullopt, false, true);
}

QString PanelViewController::display(const Location& url) const {
    // Searches from the innermost archive and replaces the path of its copy with the archive's own
    // display text and a colon. With a copy at /tmp/x, the folder /tmp/x/docs ends in ":/docs" and
    // the copy's root in ":/". The source is displayed recursively, so an archive within an
    // archive shows both names.
    for (auto it = m_openArchives.crbegin(); it != m_openArchives.crend(); ++it) {
        if (!it->root.contains(url))
            continue;
        QByteArray inside = url.path().mid(it->root.path().size());
        if (inside.isEmpty())
            inside = "/";
        return display(it->source) + QLatin1Char(':') + QString::fromUtf8(inside);
    }
    if (!url.isLocal())
        return RemoteSession::display(url);
    return url.displayPath();
}

void PanelViewController::reload(const std::optional<QByteArray>& select) {
    const Location asked = m_currentURL;
    QPointer<PanelViewController> self(this);
    m_loader->load(asked, true, [self, asked, select](PanelLoader::Result r) {
        if (!self || !r.ok())
            return;
        // The loader may answer with another folder than the one asked for; that is shown as a
        // navigation, so history, archives and tabs follow.
        if (r.location != asked) {
            self->show(r.location, std::move(r.items), std::nullopt, true);
            return;
        }
        // Row and name are read when the listing arrives, so cursor moves made during the load
        // count, and before setListing replaces the rows they refer to. If the file on row 7 has
        // gone, the cursor stays on row 7, or goes to the last row when there are fewer.
        const int fallback = std::max(0, self->cursorRow());
        const std::optional<QByteArray> name = select ? select : self->cursorName();
        self->m_model->setListing(std::move(r.items));
        // Unlike show, a reload does not clear the marks or the measured folder sizes.
        self->m_model->keepMarksPresent();
        self->rebuild(name, fallback);
    });
}

// --- Loading and the status line --------------------------------------------

bool PanelViewController::isLoading() const {
    return m_loader->isLoading();
}

void PanelViewController::cancelLoading() {
    m_loader->cancelLoading();
}

void PanelViewController::showLoading(const Location& url, const QString& timing) {
    QString text = QStringLiteral("Reading ") + display(url) + QStringLiteral("\u2026");
    if (!timing.isEmpty())
        text += QStringLiteral("  ") + timing;
    text += QStringLiteral("  (Esc cancels)");
    setStatus(text);
}

void PanelViewController::updateStatus() {
    std::optional<qint64> free;
    // Free space is read only when it would be shown. Network volumes are left out because statvfs
    // can block on a mount that does not respond.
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

std::optional<FileItem> PanelViewController::parentRow() const {
    if (isRoot())
        return std::nullopt;
    FileItem parent;
    parent.url = m_currentURL.parent();
    parent.name = "..";
    parent.isDirectory = true;
    // This flag makes openCursorItem call goUp instead of following the url, which matters at the
    // top of an archive's copy, where the two lead to different folders.
    parent.isParent = true;
    return parent;
}

// The hidden setting and the parent row have to reach the model before it rebuilds its rows. A
// name that is found wins over the fallback row, and an out-of-range row is clamped: 9 in a list
// of 4 gives 3.
void PanelViewController::rebuild(const std::optional<QByteArray>& select, int fallbackRow) {
    m_model->setShowHidden(m_showHidden);
    m_model->setParentRow(parentRow());
    m_model->rebuild();
    int row = fallbackRow;
    if (select) {
        const int found = m_model->rowOf(*select);
        if (found >= 0)
            row = found;
    }
    // An empty list is skipped, since clamping needs an upper bound that is not below 0.
    if (m_model->count() > 0)
        moveCursor(std::clamp(row, 0, m_model->count() - 1));
    m_view.pathField->setText(display(m_currentURL));
    updateStatus();
}

void PanelViewController::sortChanged(int section) {
    SortDescriptor order = m_model->sortDescriptor();
    const QString key = PanelModel::columnKey(section);
    // A new column starts ascending; the same column flips.
    order.ascending = key == order.key ? !order.ascending : true;
    order.key = key;
    QHeaderView* header = m_view.table->horizontalHeader();
    {
        // Keeps the header from emitting signals for an indicator change made by the panel itself.
        const QSignalBlocker blocker(header);
        header->setSortIndicator(section,
                                 order.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    m_model->setSortDescriptor(order);
    m_defaults->setValue(m_id + QStringLiteral(".sort"), order.stored());
    // Applies the new order and puts the cursor back on the item it was on, wherever that has
    // moved.
    rebuild(cursorName(), 0);
}

void PanelViewController::startWatching() {
    // The old watch ends even when the new folder gets none, so changes in a folder already left
    // cause no reload.
    m_watcher->stop();
    if (!m_currentURL.isLocal() || NetworkVolumes::contains(m_currentURL))
        return;
    m_watcher->watch(m_currentURL.path());
}

void PanelViewController::watcherFired() {
    // A reload would rebuild the rows in the middle of a rename or compete with the load in
    // progress. The notification is skipped, not kept for later.
    if (m_renaming || isLoading())
        return;
    reload();
}

// --- Tabs --------------------------------------------------------------------

Location PanelViewController::tabLocation() const {
    // The copy of an archive is deleted when it is left, so a tab cannot return to it. The first
    // entry is the outermost archive, and the folder holding it is stored instead.
    if (!m_openArchives.isEmpty())
        return m_openArchives.first().source.parent();
    return m_currentURL;
}

void PanelViewController::saveState() {
    m_tabs[m_tabIndex].url = tabLocation();
    PanelTabs{m_tabs, m_tabIndex}.save(*m_defaults, m_id);
}

// Writes into the tab at m_tabIndex, so it has to run before that index changes.
void PanelViewController::snapshot() {
    Tab& tab = m_tabs[m_tabIndex];
    tab.url = tabLocation();
    tab.back = m_back;
    tab.forward = m_forward;
    tab.cursor = cursorName();
}

void PanelViewController::loadTab(const Tab& tab) {
    m_back = tab.back;
    m_forward = tab.forward;
    QPointer<PanelViewController> self(this);
    // A tab whose folder cannot be loaded goes quietly to the home folder. That second load has no
    // fallback of its own, so a home folder that fails as well does not start a loop.
    navigate(tab.url, tab.cursor, true, false, [self](bool ok) {
        if (!ok && self)
            self->navigate(homeLocation(), std::nullopt, true, false);
    });
}

void PanelViewController::newTab() {
    // Stores the old tab's history before the shared lists are cleared for the new tab. The panel
    // goes on showing the current folder, so nothing is loaded.
    snapshot();
    Tab tab{tabLocation(), {}, {}, cursorName()};
    m_tabs.insert(m_tabIndex + 1, tab);
    ++m_tabIndex;
    m_back.clear();
    m_forward.clear();
    updateTabBar();
    saveState();
}

void PanelViewController::closeTab() {
    if (m_tabs.size() < 2)
        return;
    m_tabs.removeAt(m_tabIndex);
    // After the removal the same index names the right-hand neighbour, or is one too high if the
    // last tab was closed: closing index 2 of 3 gives min(2, 1) = 1. The closed tab needs no
    // snapshot.
    m_tabIndex = std::min(m_tabIndex, int(m_tabs.size()) - 1);
    // The tab bar follows when the tab's folder is shown: refreshing it now
    // would write the old folder into the newly selected tab.
    loadTab(m_tabs[m_tabIndex]);
}

void PanelViewController::selectTab(int index) {
    if (index < 0 || index >= m_tabs.size() || index == m_tabIndex)
        return;
    snapshot();
    m_tabIndex = index;
    loadTab(m_tabs[index]);
}

void PanelViewController::cycleTab(int by) {
    const int count = int(m_tabs.size());
    if (count < 2)
        return;
    // The remainder of a negative number is negative in C++, so the count is added before a second
    // remainder: from index 0 of 3 tabs, one step back gives (-1 + 3) % 3 = 2.
    selectTab(((m_tabIndex + by) % count + count) % count);
}

void PanelViewController::tabClicked(int index) {
    // A click on the selected tab or beside the tabs changes no tab, but the focus still returns
    // to the table.
    selectTab(index);
    focusTable();
}

void PanelViewController::updateTabBar() {
    if (!m_view.tabBar)
        return;
    m_tabs[m_tabIndex].url = tabLocation();
    m_view.showTabs(m_tabs, m_tabIndex);
}

// --- Cursor and marks -------------------------------------------------------

int PanelViewController::cursorRow() const {
    // The cursor is the table's selected row, with -1 for none; marks are kept apart from it in
    // the model.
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

void PanelViewController::moveCursor(int row) {
    if (row < 0 || row >= m_model->count())
        return;
    const QModelIndex index = m_model->index(row, 0);
    // The row is selected together with the current index because cursorRow reads the selection.
    m_view.table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    m_view.table->scrollTo(index);
}

void PanelViewController::toggleMarkAtCursor(bool advance) {
    const int row = cursorRow();
    if (row < 0 || row >= m_model->count())
        return;
    if (!m_model->isParentRow(row)) {
        const FileItem item = m_model->item(row);
        // Measures a folder when toggleMark returns true, unless its size is already known, so
        // unmarking and marking it again does not repeat the work.
        if (m_model->toggleMark(row) && item.isDirectory &&
            !m_model->folderSizes().contains(item.name))
            calculateSizes({item});
    }
    // On the last row this does nothing, since moveCursor ignores rows out of range.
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
    // Each request holds the token of the present listing, so it can still be cancelled after show
    // has put a new one in m_sizeToken.
    const std::shared_ptr<CancelToken> token = m_sizeToken;
    QPointer<PanelViewController> self(this);
    for (const FileItem& item : items) {
        if (!item.isDirectory || item.isParent || item.isSymlink)
            continue;
        m_sizeQueue->measure(item.url, token, [self, name = item.name](qint64 bytes) {
            if (!self)
                return;
            self->m_model->setFolderSize(name, bytes);
            // Refreshes the line after each folder, so the total changes step by step instead of
            // waiting for the whole list.
            self->updateStatus();
        });
    }
}

// --- View --------------------------------------------------------------------

void PanelViewController::setShowHidden(bool show) {
    if (show == m_showHidden)
        return;
    m_showHidden = show;
    // If the item under the cursor has just become hidden, its old row number is used instead.
    rebuild(cursorName(), std::max(0, cursorRow()));
}

void PanelViewController::setActive(bool active) {
    m_active = active;
    m_view.showActive(active);
}

void PanelViewController::focusTable() {
    m_view.table->setFocus(Qt::OtherFocusReason);
}

// Called when the table gains the focus. It only announces the change; showing the panel as active
// is left to a call of setActive.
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
    // Refuses on a server with a beep, leaving the clipboard as it was.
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
    // Esc drops the typed text and returns to the table. Returning true ends the event here, so
    // the line edit does not see the key.
    if (watched == m_view.pathField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_view.pathField->setText(display(m_currentURL));
        focusTable();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
