#pragma once

#include "base/Location.h"
#include "files/FileItem.h"
#include "panels/PanelArchives.h"
#include "panels/PanelCancelToken.h"
#include "panels/PanelTab.h"
#include "panels/PanelTabState.h"
#include "panels/ui/PanelWidgets.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class FileCellDelegate;
class FolderSizeQueue;
class FolderWatcher;
class PanelDelegate;
class PanelLoader;
class PanelModel;
class PanelTableView;
class Preferences;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QTabBar;
class QToolButton;

// One file panel of the main window ("left" or "right"): its tabs with their
// history, the listing of its folder, marks, folder sizes and the table.
//
// Every change of folder goes navigate -> load -> show. show() is the one
// commit step: history, marks and folder sizes cleared, rows rebuilt and
// sorted, the folder watched, tabs saved. Until it runs, currentURL, the rows
// and the marks keep their old values. Everything here runs on the main
// thread; background listings and folder sizes report back to it.
//
// Wiring for the window:
//   auto* panel = new PanelViewController(QStringLiteral("left"), parent);
//   panel->setDelegate(window);    // PanelDelegate; held weakly
//   panel->setShowHidden(Settings::isOn(Settings::showHidden));
//   panel->viewDidLoad();          // lists the selected tab's folder
//   connect(panel, &PanelViewController::becameActive, ...);
// Commands act on operationItems() and target the other panel's currentURL().
// The table (tableView()) owns the keyboard focus; focusTable() gives it.
//
// Helpers hold the parts that need no panel: PanelWidgets builds the widgets,
// PanelKeys handles the panel's keys, PanelTabState keeps tabs and history,
// PanelArchives the archives the panel is inside, PanelPathEntry reads the
// path field and PanelClipboard fills the clipboard. The member functions are
// defined by topic: PanelViewController.cpp (wiring, status, watching, view),
// PanelViewControllerNavigation.cpp, PanelViewControllerTabs.cpp and
// PanelViewControllerMarks.cpp.
class PanelViewController : public QWidget {
    Q_OBJECT
public:
    using Tab = PanelTab;
    using CancelToken = PanelCancelToken;
    // An archive the panel is inside (PanelArchives); browsing archives adds
    // them, until then the list is empty.
    using OpenArchive = PanelOpenArchive;

    // Restores the tabs stored under id + ".tabs" / ".tabIndex" in `defaults`
    // (the standard store when null). Nothing is listed until viewDidLoad().
    explicit PanelViewController(QString id, QWidget* parent = nullptr,
                                 Preferences* defaults = nullptr);
    // Stops the watcher, the background listing and the folder sizes.
    ~PanelViewController() override;

    const QString& id() const { return m_id; }
    // The store the panel keeps its state in (and reads the hotlist from).
    Preferences* defaults() const { return m_defaults; }
    void setDelegate(PanelDelegate* delegate);
    PanelDelegate* delegate() const;
    // Lists the selected tab's folder (a tab whose folder has gone opens the
    // home folder silently).
    void viewDidLoad();

    // --- Navigation --------------------------------------------------------
    // Lists `to` and, on success, shows it with the cursor on `select`. A failed
    // listing shows "Cannot open “…”" unless `quiet` (a cancelled one never
    // does). `then` learns whether the listing succeeded.
    void navigate(const Location& to, const std::optional<QByteArray>& select = std::nullopt,
                  bool quiet = false, bool history = true,
                  std::function<void(bool)> then = nullptr);
    // Commits a listing as the current folder. (QWidget::show() stays
    // available beside it.)
    using QWidget::show;
    void show(const Location& url, QList<FileItem> items, const std::optional<QByteArray>& select,
              bool history);
    void goBack();
    void goForward();
    void goUp();
    // Return / double click: the parent row goes up, a folder opens, a local
    // file opens with the desktop, a server file through the delegate.
    void openCursorItem();
    // Opens an archive file like a folder (in the background; Escape cancels).
    void enterArchive(const FileItem& item);
    // Lists the current folder again keeping marks and cursor. A folder that
    // has gone is replaced by its nearest existing ancestor (with history);
    // when it was inside the copy of an opened archive that went away, by
    // the folder holding the archive instead, never by the temporary folders
    // around the copy. Either move is announced in the notice bar.
    void reload(const std::optional<QByteArray>& select = std::nullopt);
    // Return in the path field.
    void pathEntered();

    const Location& currentURL() const { return m_currentURL; }
    // How a location reads for people: archive paths as "archive:/inside",
    // server locations in their display form, local ones as their path.
    QString display(const Location& url) const;
    bool isRoot() const;
    const QList<Location>& backHistory() const { return m_tabState.back(); }
    const QList<Location>& forwardHistory() const { return m_tabState.forward(); }
    const QList<OpenArchive>& openArchives() const { return m_archives.list(); }
    bool isInsideArchive() const { return !m_archives.isEmpty(); }

    // --- Loading -----------------------------------------------------------
    // A background listing (server, network volume) is in flight.
    bool isLoading() const;
    void cancelLoading();

    // --- Tabs --------------------------------------------------------------
    const QList<Tab>& tabs() const { return m_tabState.tabs(); }
    int tabIndex() const { return m_tabState.index(); }
    void newTab();
    void closeTab();
    void selectTab(int index);
    void cycleTab(int by);
    // Writes the tabs to the preference store.
    void saveState();

    // --- Rows, cursor and marks -------------------------------------------
    PanelModel* model() const { return m_model; }
    PanelTableView* tableView() const { return m_view.table; }
    // The selected row, or -1.
    int cursorRow() const;
    std::optional<FileItem> cursorItem() const;
    void moveCursor(int row);
    void toggleMarkAtCursor(bool advance);
    void markAll();
    void unmarkAll();
    void invertMarks();
    void mark(const QString& pattern, bool on);
    QString suggestedPattern() const;
    // What file commands act on: the marked rows, else the cursor item (none on "..").
    QList<FileItem> operationItems() const;
    QList<FileItem> galleryItems() const;
    static bool isImage(const QByteArray& name);

    // Measures the folders among `items` one after another in the background.
    void calculateSizes(const QList<FileItem>& items);

    // --- View --------------------------------------------------------------
    void setShowHidden(bool show);
    bool showHidden() const { return m_showHidden; }
    // Colours the path field as the active or an inactive panel.
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void focusTable();
    // Puts the operation items on the clipboard as file locations (text/uri-list).
    void copyToClipboard();
    // The panel's own keys; false leaves the key to the table.
    bool handleKey(QKeyEvent* event);
    QString statusText() const;
    // What the notice bar says (PanelNotice): why the panel moved by itself.
    // Shown until the panel shows another folder; empty when hidden.
    QString noticeText() const { return m_noticeText; }
    QLineEdit* pathField() const { return m_view.pathField; }
    QTabBar* tabBar() const { return m_view.tabBar; }
    // The places pull-down; its menu (PlacesMenu) is rebuilt whenever it opens.
    QToolButton* placesButton() const { return m_view.placesButton; }

    // Edits the cursor item's name in its row and renames it when the edit
    // ends (InPlaceRename).
    void beginRename();
    // The item whose name is edited in place; while set, changes on disk do
    // not reload the panel.
    void setRenaming(const std::optional<FileItem>& item) { m_renaming = item; }
    const std::optional<FileItem>& renaming() const { return m_renaming; }

    // How the panel tells the user that something failed (default: a warning
    // message box, waited for) and how it opens a local file with the
    // desktop's application (default: the desktop's opener). Replaceable by
    // the window's dialogs and by tests.
    std::function<void(const QString& message, const QString& informative)> alert;
    std::function<void(const Location& file)> openWithDesktop;
    // Asks for the password of an archive being opened; no answer means the
    // user gave up (the default, as the panel opens no dialog of its own: the
    // window puts its archive password dialog here).
    std::function<std::optional<QString>(const QString& archiveName, bool wrong)> archivePassword;

    // Called by the table.
    void tableDidTakeFocus();
    QMenu* contextMenu();
    void pasteRequested();

Q_SIGNALS:
    // The table took keyboard focus (the delegate hears of it too).
    void becameActive(PanelViewController* panel);
    // A new folder was shown.
    void currentURLChanged(const Location& url);
    void cursorChanged();
    void statusChanged(const QString& text);
    void noticeChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ArchiveBrowser;

    void buildView();
    void loadTab();
    void snapshot();
    Location tabLocation() const;
    void updateTabBar();
    void tabClicked(int index);
    void rebuild(const std::optional<QByteArray>& select, int fallbackRow);
    void updateStatus();
    void showLoading(const Location& url, const QString& timing);
    void startWatching();
    void watcherFired();
    void sortChanged(int section);
    void leaveArchivesFor(const Location& url);
    void leaveVanished(const Location& gone, const Location& landed, QList<FileItem> items);
    void setNotice(const QString& text);
    std::optional<QByteArray> cursorName() const;
    std::optional<FileItem> parentRow() const;
    void setStatus(const QString& text);

    QString m_id;
    Preferences* m_defaults;
    PanelDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    Location m_currentURL;
    PanelModel* m_model;
    std::shared_ptr<CancelToken> m_sizeToken;
    FolderSizeQueue* m_sizeQueue;
    PanelTabState m_tabState;
    PanelLoader* m_loader;
    PanelArchives m_archives;
    std::optional<FileItem> m_renaming;
    bool m_showHidden = false;
    bool m_active = false;
    FolderWatcher* m_watcher;

    PanelWidgets m_view;
    QString m_statusText;
    QString m_noticeText;
};
