/*
 * Ties the panel's cursor to the preview window. The window pulls its content through the
 * itemCount and itemAt callbacks and passes keys to handleKey(). An empty m_gallery means a single
 * item, looked up anew through previewURL() on each request; otherwise the stored list answers.
 * Opening sets that state first, then makes the window, takes control and presents it; the
 * window's closed signal leads to endControl(), which undoes this. Paging moves the panel's
 * cursor, and the window follows it.
 */
#include "preview/ui/PreviewController.h"

#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelTableView.h"
#include "preview/ui/PreviewWindow.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QKeyEvent>

PreviewController::PreviewController(ActivePanel activePanel, KeyTarget keyTarget,
                                     QWidget* mainWindow, Preferences* defaults)
    : m_activePanel(std::move(activePanel))
    , m_keyTarget(std::move(keyTarget))
    , m_mainWindow(mainWindow)
    , m_defaults(defaults) {}

PreviewController::~PreviewController() {
    // The QPointer is null when the window has already been destroyed elsewhere.
    if (m_window) {
        // Closing here would move a panel's cursor while the window is torn down.
        m_window->disconnect(this);
        delete m_window;
    }
}

PreviewWindow* PreviewController::window() const {
    return m_window;
}

bool PreviewController::isOpen() const {
    return m_window && m_window->isVisible();
}

std::optional<Location> PreviewController::previewURL() const {
    // A downloaded copy outranks the cursor, so it is shown even while the active panel is not
    // local.
    if (m_downloaded)
        return m_downloaded;
    const PanelController* panel = m_activePanel();
    if (!panel || !panel->currentURL().isLocal())
        return std::nullopt;
    const std::optional<FileItem> item = panel->cursorItem();
    if (!item || item->isParent)
        return std::nullopt;
    return item->url;
}

// Empty unless the setting is on, no download is shown and the cursor of a local panel is on an
// image. The callers take an empty list as single-item mode.
QList<Location> PreviewController::currentGallery() const {
    const PanelController* panel = m_activePanel();
    if (!panel || !Settings::isOn(Settings::imageGallery, *panel->defaults()) || m_downloaded ||
        !panel->currentURL().isLocal())
        return {};
    const std::optional<FileItem> item = panel->cursorItem();
    if (!item || item->isParent || item->isDirectory || !PanelController::isImage(item->name))
        return {};
    QList<Location> gallery;
    for (const FileItem& image : panel->galleryItems())
        gallery << image.url;
    return gallery;
}

PreviewWindow* PreviewController::ensureWindow() {
    // The callbacks and the connection are set only when a window is made, so reopening does not
    // connect endControl() a second time.
    if (!m_window) {
        m_window = new PreviewWindow(m_mainWindow, m_defaults);
        m_window->itemCount = [this] { return itemCount(); };
        m_window->itemAt = [this](int index) { return itemAt(index); };
        connect(m_window, &PreviewWindow::closed, this, &PreviewController::endControl);
    }
    return m_window;
}

// Needs the window to exist, so ensureWindow() comes first.
void PreviewController::beginControl() {
    m_inControl = true;
    m_window->keyHook = [this](QKeyEvent* event) { return handleKey(event); };
}

void PreviewController::endControl() {
    // Makes a repeated closed signal harmless.
    if (!m_inControl)
        return;
    m_inControl = false;
    if (m_window)
        m_window->keyHook = nullptr;
    // Copied out before the gallery is emptied, so the panel's cursor can land on the picture last
    // shown.
    std::optional<Location> last;
    const int index = m_window ? m_window->currentIndex() : -1;
    if (index >= 0 && index < m_gallery.size())
        last = m_gallery[index];
    m_gallery.clear();
    if (last)
        moveCursorTo(last->lastComponent());
}

int PreviewController::itemCount() const {
    if (!m_gallery.isEmpty())
        return int(m_gallery.size());
    return previewURL() ? 1 : 0;
}

std::optional<Location> PreviewController::itemAt(int index) const {
    // A gallery index out of range gives nothing; in single-item mode the index is not looked at.
    if (!m_gallery.isEmpty())
        return index >= 0 && index < m_gallery.size() ? std::optional(m_gallery[index])
                                                      : std::nullopt;
    return previewURL();
}

void PreviewController::followCursor() {
    const std::optional<Location> url = previewURL();
    // An empty gallery, or a cursor item outside it, gives -1 and leaves the window as it is. This
    // also keeps m_window from being used before a gallery has been opened.
    const qsizetype at = url ? m_gallery.indexOf(*url) : -1;
    if (at >= 0 && at != m_window->currentIndex())
        m_window->setCurrentIndex(int(at));
}

void PreviewController::viewFile() {
    if (isOpen()) {
        m_window->close();
        return;
    }
    if (!previewURL())
        return;
    // Set before present(), so the window's callbacks already answer from this gallery.
    m_gallery = currentGallery();
    ensureWindow();
    beginControl();
    m_window->present();
    followCursor();
}

void PreviewController::showDownloaded(const Location& localCopy) {
    // Set before any reload, as previewURL() must return the copy when the window asks. With the
    // gallery emptied, itemCount() is then 1.
    m_downloaded = localCopy;
    if (isOpen()) {
        m_gallery.clear();
        m_window->reloadData();
        return;
    }
    m_gallery.clear();
    ensureWindow();
    beginControl();
    m_window->present();
}

void PreviewController::refreshPreview() {
    if (!isOpen())
        return;
    const QList<Location> gallery = currentGallery();
    // Moving within the same gallery leaves the list equal, so only the window's index changes and
    // nothing is reloaded.
    if (gallery != m_gallery) {
        m_gallery = gallery;
        m_window->reloadData();
    }
    followCursor();
    // A single item follows the cursor: the data source answers anew.
    if (m_gallery.isEmpty())
        m_window->reloadData();
}

std::optional<qint64> PreviewController::galleryStep(const QKeyEvent& event) {
    // Shift is not excluded, and the typed text is lowercased below, so "N" pages like "n".
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_Home:
        return toFirst;
    case Qt::Key_End:
        return toLast;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        return -1;
    case Qt::Key_PageDown:
    case Qt::Key_Right:
        return 1;
    default:
        break;
    }
    const QString typed = event.text().toLower();
    if (typed == QLatin1String("p"))
        return -1;
    if (typed == QLatin1String("n"))
        return 1;
    return std::nullopt;
}

// Goes to the first row with exactly this name; when no row has it, the cursor stays put.
void PreviewController::moveCursorTo(const QByteArray& name) {
    PanelController* panel = m_activePanel();
    if (!panel)
        return;
    const PanelModel& model = *panel->model();
    for (int row = 0; row < model.count(); ++row) {
        if (model.item(row).name == name) {
            panel->moveCursor(row);
            return;
        }
    }
}

// Returns true when the key is used up here, false to leave it to the window.
bool PreviewController::handleKey(QKeyEvent* event) {
    if (!m_window)
        return false;
    if (!m_gallery.isEmpty()) {
        if (const std::optional<qint64> step = galleryStep(*event)) {
            const int index = m_window->currentIndex();
            // An index outside the gallery counts as the first picture.
            const qint64 current = index >= 0 && index < m_gallery.size() ? index : 0;
            const qint64 last = m_gallery.size() - 1;
            // In a gallery of 5 at index 3, End gives 3 + 2^62 - 1, which is held to 4. The end
            // steps stay well inside 64 bits, so adding the index cannot overflow. At either end
            // the key is still consumed.
            const qint64 wanted = qBound<qint64>(0, current + *step, last);
            // The panel's cursor moves first because followCursor() reads the new position from
            // it.
            moveCursorTo(m_gallery[wanted].lastComponent());
            followCursor();
            return true;
        }
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        PanelController* panel = m_activePanel();
        if (!panel)
            return true;
        // The table takes the panel's own keys first, then its own, as if
        // it had the focus.
        if (QWidget* target = m_keyTarget ? m_keyTarget(panel) : nullptr) {
            // A separate event is sent because the original is still being handled; the table's
            // accepting or ignoring the copy does not affect it. sendEvent() delivers at once, so
            // a local object is enough.
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
            QCoreApplication::sendEvent(target, &copy);
        }
        return true;
    }
    return false;
}
