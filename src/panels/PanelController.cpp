/*
 * Builds a panel out of its model, loader, sorter, watcher and size queue, tears them down again,
 * and keeps the texts under the table current. Loader progress becomes the loading text and then
 * the status line, while a watcher signal leads to a reload. Changes to sorting or hidden files
 * are stored first and then applied by rebuilding the rows. Questions and failures go to the
 * delegate, and actions that need widgets leave as signals, so the code also runs with neither
 * attached.
 */
#include "panels/PanelController.h"

#include "files/NetworkVolumes.h"
#include "panels/FolderSizeQueue.h"
#include "panels/PanelDelegate.h"
#include "panels/PanelLoader.h"
#include "panels/PanelModel.h"
#include "panels/PanelSorter.h"
#include "panels/PanelStatus.h"
#include "platform/FolderWatcher.h"
#include "settings/Preferences.h"

#include <QDebug>

#include <algorithm>

PanelController::PanelController(QString id, Preferences* defaults, QObject* parent)
    : QObject(parent)
    , m_id(std::move(id))
    , m_defaults(defaults ? defaults : &Preferences::standard())
    , m_model(new PanelModel(this))
    , m_sizeToken(CancelToken::create())
    , m_sizeQueue(new FolderSizeQueue(this))
    , m_tabState(PanelTabs::restore(*m_defaults, m_id))
    , m_loader(new PanelLoader(this))
    , m_sorter(new PanelSorter(this))
    , m_watcher(new FolderWatcher(this)) {
    // Only the location is taken over here; no folder is read until openSelectedTab().
    m_currentURL = m_tabState.selected().url;
    m_model->setSortDescriptor(
        SortDescriptor::parse(m_defaults->value(m_id + QStringLiteral(".sort")).toString()));
    connect(m_loader, &PanelLoader::loadingProgress, this, &PanelController::showLoading);
    connect(m_loader, &PanelLoader::loadingEnded, this, [this] {
        m_loadingText.clear();
        updateStatus();
    });
    connect(m_watcher, &FolderWatcher::changed, this, &PanelController::watcherFired);
}

PanelController::~PanelController() {
    // Nothing may reach the half-destroyed panel any more.
    m_loader->disconnect(this);
    m_watcher->disconnect(this);
    // Must be false before cancelLoading(): a guarded QPointer to the panel is still set at this
    // point, because QPointer clears only in ~QObject, so this flag is what makes a late batch
    // callback return early.
    m_streaming = false;
    m_sorter->cancel();
    m_sizeToken->cancelled = true;
    m_watcher->stop();
    m_loader->cancelLoading();
    m_archives.removeAll();
}

// The QPointer notices when a delegate that is a QObject is destroyed. The flag records that there
// was such an object, because a null pointer alone could also mean a delegate that is no QObject.
void PanelController::setDelegate(PanelDelegate* delegate) {
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

PanelDelegate* PanelController::delegate() const {
    // A delegate that is no QObject cannot be tracked and is returned as it is, so it has to
    // outlive the panel or be replaced first.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void PanelController::openSelectedTab() {
    loadTab();
}

void PanelController::alert(const QString& message, const QString& informative) {
    if (PanelDelegate* d = delegate()) {
        d->alert(message, informative);
        return;
    }
    qWarning().noquote() << message << informative;
}

std::optional<QString> PanelController::askArchivePassword(const QString& name, bool wrong) {
    PanelDelegate* d = delegate();
    return d ? d->archivePassword(name, wrong) : std::nullopt;
}

// --- Loading and the status line --------------------------------------------

bool PanelController::isLoading() const {
    return m_loader->isLoading();
}

void PanelController::cancelLoading() {
    m_loader->cancelLoading();
}

// With a timing of "3 s", /tmp reads "Reading /tmp…  3 s  (Esc cancels)".
void PanelController::showLoading(const Location& url, const QString& timing) {
    QString text = QStringLiteral("Reading ") + display(url) + QStringLiteral("\u2026");
    if (!timing.isEmpty())
        text += QStringLiteral("  ") + timing;
    text += QStringLiteral("  (Esc cancels)");
    m_loadingText = text;
    // A folder shown in part counts what has arrived so far.
    if (m_streaming)
        updateStatus();
    else
        setStatus(text);
}

// Free space is looked up only when nothing is marked and the folder is local and not on a network
// volume; otherwise the text is built without it.
void PanelController::updateStatus() {
    std::optional<qint64> free;
    if (m_model->markedCount() == 0 && m_currentURL.isLocal() &&
        !NetworkVolumes::contains(m_currentURL))
        free = PanelStatus::freeSpace(m_currentURL.path());
    QString line = PanelStatus::text(*m_model, free);
    if (m_flat)
        line = QStringLiteral("Flat view: ") + line;
    if (m_streaming && !m_loadingText.isEmpty())
        line += QStringLiteral("  ") + m_loadingText;
    setStatus(line);
}

void PanelController::setStatus(const QString& text) {
    // Stored before the signal, so a slot that calls statusText() already sees the new text.
    m_statusText = text;
    Q_EMIT statusChanged(text);
}

void PanelController::setNotice(const QString& text) {
    if (text == m_noticeText)
        return;
    m_noticeText = text;
    Q_EMIT noticeChanged(text);
}

void PanelController::sortByColumn(int column) {
    SortDescriptor order = m_model->sortDescriptor();
    const QString key = PanelModel::columnKey(column);
    // A new column starts ascending; the same column flips.
    order.ascending = key == order.key ? !order.ascending : true;
    order.key = key;
    m_model->setSortDescriptor(order);
    m_defaults->setValue(m_id + QStringLiteral(".sort"), order.stored());
    // While a folder is still arriving, rebuild() returns at once; the order set above then takes
    // effect when the listing ends.
    rebuild(cursorName(), 0);
}

void PanelController::startWatching() {
    // Stopping comes first so that the previous folder is not still watched when the new one is
    // remote and the function returns early.
    m_watcher->stop();
    if (!m_currentURL.isLocal() || NetworkVolumes::contains(m_currentURL))
        return;
    m_watcher->watch(m_currentURL.path());
}

void PanelController::watcherFired() {
    // A folder still arriving is read again when it has arrived (reload).
    if (m_renaming || (isLoading() && !m_streaming))
        return;
    reload();
}

// --- State the view shows -----------------------------------------------------

void PanelController::setShowHidden(bool show) {
    if (show == m_showHidden)
        return;
    m_showHidden = show;
    // The cursor stays on its item if that is still listed, else on the same row number; max()
    // turns the -1 of an empty table into row 0.
    rebuild(cursorName(), std::max(0, cursorRow()));
}

void PanelController::setActive(bool active) {
    m_active = active;
    Q_EMIT activeChanged(active);
}

// Only reports the focus; m_active changes when setActive() is called.
void PanelController::tableDidTakeFocus() {
    if (PanelDelegate* d = delegate())
        d->panelDidBecomeActive(this);
}

// --- Requests for the view ----------------------------------------------------

void PanelController::focusTable() {
    Q_EMIT viewRequested(ViewRequest::focusTable);
}

void PanelController::beginRename() {
    Q_EMIT viewRequested(ViewRequest::rename);
}

void PanelController::copyToClipboard() {
    Q_EMIT viewRequested(ViewRequest::copy);
}

void PanelController::editPath() {
    Q_EMIT viewRequested(ViewRequest::editPath);
}

void PanelController::showPlaces() {
    Q_EMIT viewRequested(ViewRequest::showPlaces);
}
