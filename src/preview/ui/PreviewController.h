#pragma once

#include "base/Location.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class PanelController;
class Preferences;
class PreviewWindow;
class QKeyEvent;
class QWidget;

// F3's side of the window: what the preview shows (the cursor item of the
// active local panel, or a downloaded server file), the gallery it pages
// through, and the keys it takes while open. It is the preview window's data
// source and key delegate while that is open; the window is made on first
// use and kept.
class PreviewController : public QObject {
    Q_OBJECT
public:
    using ActivePanel = std::function<PanelController*()>;
    // The widget that takes a panel's keys (its table).
    using KeyTarget = std::function<QWidget*(PanelController*)>;

    PreviewController(ActivePanel activePanel, KeyTarget keyTarget, QWidget* mainWindow,
                      Preferences* defaults = nullptr);
    ~PreviewController() override;

    // F3 on a local panel: closes an open preview, else opens it on
    // previewURL(), as a gallery when there is one.
    void viewFile();
    // The cursor moved or another panel became active.
    void refreshPreview();

    std::optional<Location> previewURL() const;
    QList<Location> currentGallery() const;
    const QList<Location>& gallery() const { return m_gallery; }

    // A server file downloaded for viewing: shown in place of the cursor item
    // until the cursor or the active panel changes. Reloads an open preview,
    // else opens it.
    void showDownloaded(const Location& localCopy);
    void forgetDownloaded() { m_downloaded.reset(); }
    const std::optional<Location>& downloadedPreview() const { return m_downloaded; }

    // The paging step of a key, or none: Home/End to the ends, Page Up,
    // Left and "p" back one, Page Down, Right and "n" on one. Not with
    // Control, Alt or Meta held.
    static std::optional<qint64> galleryStep(const QKeyEvent& event);
    static constexpr qint64 toFirst = -(qint64(1) << 62);
    static constexpr qint64 toLast = (qint64(1) << 62) - 1;

    // The preview's key delegate.
    bool handleKey(QKeyEvent* event);

    bool isOpen() const;
    // Null until the preview has opened once.
    PreviewWindow* window() const;

private:
    PreviewWindow* ensureWindow();
    void beginControl();
    void endControl();
    int itemCount() const;
    std::optional<Location> itemAt(int index) const;
    void followCursor();
    void moveCursorTo(const QByteArray& name);

    ActivePanel m_activePanel;
    KeyTarget m_keyTarget;
    QPointer<QWidget> m_mainWindow;
    Preferences* m_defaults;
    QPointer<PreviewWindow> m_window;
    QList<Location> m_gallery;
    std::optional<Location> m_downloaded;
    bool m_inControl = false;
};
