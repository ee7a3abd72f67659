#pragma once

#include "base/Location.h"
#include "files/FileItem.h"
#include "panels/PanelArchives.h"
#include "panels/PanelCancelToken.h"
#include "panels/PanelTab.h"
#include "panels/PanelTabState.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FolderSizeQueue;
class FolderWatcher;
class PanelDelegate;
class PanelLoader;
class PanelModel;
class PanelSorter;
class Preferences;

// One file panel of the main window ("left" or "right") without its widgets:
// its tabs with their history, the listing of its folder, the archives it is
// inside, marks, folder sizes, the cursor row and the texts under the table.
// A view (PanelView) draws this state and turns keys and mouse into calls to
// it; the panel works the same without one.
//
// Every change of folder goes navigate -> load -> show. show() is the one
// commit step: history, marks and folder sizes cleared, rows rebuilt and
// sorted, the folder watched, tabs saved. Until it runs, currentURL, the rows
// and the marks keep their old values. Everything here runs on the main
// thread; background listings, unpacking and folder sizes report back to it.
//
// The panel never shows anything itself: failures, archive passwords and
// opening files go to its delegate (PanelDelegate), which the window answers
// with its dialogs and tests with scripted answers.
//
// Wiring for the window:
//   auto* view = new PanelView(QStringLiteral("left"), parent, defaults);
//   PanelController* panel = view->controller();
//   panel->setDelegate(window);    // held weakly
//   panel->setShowHidden(Settings::isOn(Settings::showHidden));
//   panel->openSelectedTab();      // lists the selected tab's folder
// Commands act on operationItems() and target the other panel's currentURL().
//
// Helpers hold the parts that need no panel: PanelTabState keeps tabs and
// history, PanelArchives the archives the panel is inside, ArchiveBrowser
// unpacks one to browse, PanelLoader lists folders, PanelPathEntry reads a
// typed path. The member functions are defined by topic:
// PanelController.cpp (wiring, delegate, status, watching, sorting, view
// requests), PanelControllerNavigation.cpp, PanelControllerListing.cpp (a
// large folder arriving in batches, rows ordered on a worker),
// PanelControllerTabs.cpp, PanelControllerMarks.cpp,
// PanelControllerFilter.cpp and PanelControllerFlat.cpp (the flat view).
//
// A large local folder is shown as soon as its first entries are read: the
// rest arrive in batches while the panel is loading (isLoading()), appended
// in the order read, and the whole folder is sorted when the listing ends.
// Escape (cancelLoading()) stops the listing and keeps the rows read so far.
// Large listings are sorted on a worker (isSorting()) and the new order
// swapped in; the cursor stays on its item.
class PanelController : public QObject {
    Q_OBJECT
public:
    using Tab = PanelTab;
    using CancelToken = PanelCancelToken;
    using OpenArchive = PanelOpenArchive;

    // What only a view can do; commands ask for it through the panel
    // (focusTable() and the functions below it), the view showing the panel
    // carries it out, and a panel without a view does nothing.
    enum class ViewRequest {
        focusTable, // give the table the keyboard focus
        rename,     // edit the cursor item's name in its row
        copy,       // put the operation items on the clipboard
        editPath,   // focus the path field with its text selected
        showPlaces, // open the places menu
        filter,     // open the quick filter's field with the focus in it
    };
    Q_ENUM(ViewRequest)

    // Restores the tabs stored under id + ".tabs" / ".tabIndex" and the sort
    // order under id + ".sort" in `defaults` (the standard store when null).
    // Nothing is listed until openSelectedTab().
    explicit PanelController(QString id, Preferences* defaults = nullptr,
                             QObject* parent = nullptr);
    // Stops the watcher, the background listing and the folder sizes, and
    // deletes the copies of the archives the panel is inside.
    ~PanelController() override;

    const QString& id() const { return m_id; }
    // The store the panel keeps its state in (and reads the hotlist from).
    Preferences* defaults() const { return m_defaults; }
    void setDelegate(PanelDelegate* delegate);
    PanelDelegate* delegate() const;
    // Lists the selected tab's folder (a tab whose folder has gone opens the
    // home folder silently).
    void openSelectedTab();

    // --- Navigation --------------------------------------------------------
    // Lists `to` and, on success, shows it with the cursor on `select`. A failed
    // listing alerts "Cannot open “…”" unless `quiet` (a cancelled one never
    // does). `then` learns whether the listing succeeded.
    void navigate(const Location& to, const std::optional<QByteArray>& select = std::nullopt,
                  bool quiet = false, bool history = true,
                  std::function<void(bool)> then = nullptr);
    // Commits a listing as the current folder.
    void show(const Location& url, QList<FileItem> items, const std::optional<QByteArray>& select,
              bool history);
    void goBack();
    void goForward();
    void goUp();
    // Return / double click: the parent row goes up, a folder opens, a local
    // archive is entered, another local file opens with the desktop, a server
    // file through the delegate.
    void openCursorItem();
    // Opens an archive file like a folder (in the background; cancelLoading()
    // or any other navigation stops it).
    void enterArchive(const FileItem& item);
    // Lists the current folder again keeping marks and cursor. A folder that
    // has gone is replaced by its nearest existing ancestor (with history);
    // when it was inside the copy of an opened archive that went away, by
    // the folder holding the archive instead, never by the temporary folders
    // around the copy. Either move is announced in noticeText().
    void reload(const std::optional<QByteArray>& select = std::nullopt);
    // A path typed into the path field: absolute, "~", or relative to the
    // current folder; blank text goes nowhere.
    void navigateTyped(const QString& text);

    const Location& currentURL() const { return m_currentURL; }
    // How a location reads for people: archive paths as "archive:/inside",
    // server locations in their display form, local ones as their path. The
    // path field shows the current folder this way.
    QString display(const Location& url) const;
    bool isRoot() const;
    const QList<Location>& backHistory() const { return m_tabState.back(); }
    const QList<Location>& forwardHistory() const { return m_tabState.forward(); }
    const QList<OpenArchive>& openArchives() const { return m_archives.list(); }
    bool isInsideArchive() const { return !m_archives.isEmpty(); }

    // --- Loading -----------------------------------------------------------
    // A background listing or unpacking is in flight.
    bool isLoading() const;
    // Stops it. A folder already shown in part keeps the rows read so far
    // (the notice says it is incomplete); anything else stays where it was.
    void cancelLoading();
    // The rows are being ordered on a worker; until then they keep their
    // previous order (and, after a reload, the previous listing).
    bool isSorting() const;

    // --- Flat view (PanelControllerFlat.cpp) ------------------------------
    // Every file below the current folder in one list (FlatListing): rows
    // named by their path below it, read in the background like a large
    // folder (isLoading(), Escape keeps what was read), marked, sorted and
    // acted on like any rows; commands reach the real files. Showing any
    // folder, this one included, ends it. Only local folders outside an
    // archive have one.
    bool isFlat() const { return m_flat; }
    bool canShowFlat() const;
    // Turns the flat view on, or back to the folder's own list.
    void toggleFlat();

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
    // The cursor row, or -1 while there are no rows. The view selects it.
    int cursorRow() const { return m_cursorRow; }
    std::optional<FileItem> cursorItem() const;
    // Rows outside the table are ignored.
    void moveCursor(int row);
    void toggleMarkAtCursor(bool advance);
    // Moves the cursor to `row` (clamped to the rows) marking the rows it
    // leaves (Shift with the cursor keys). The row it lands on is marked too
    // with `throughTarget` (Shift+Home, Shift+End), and when the cursor
    // cannot move at all.
    void markMovingTo(int row, bool throughTarget);
    void markAll();
    void unmarkAll();
    void invertMarks();
    void mark(const QString& pattern, bool on);
    // Marks exactly the listed items named in `names` (a comparison's
    // result) and says `notice` under the table until another folder shows.
    void markExactly(const QSet<QByteArray>& names, const QString& notice);
    QString suggestedPattern() const;
    // --- Quick filter (PanelControllerFilter.cpp) ---------------------------
    // Keeps only the rows whose names match `text` (PanelFilter); empty text
    // shows every row again. The cursor stays on its item while it is shown,
    // else goes to the first shown item. Marks on the rows it hides stay but
    // count for nothing (PanelModel): commands act on the marked rows in
    // sight only. The filter stays through reloads of the folder and goes
    // when the panel shows another.
    void setFilter(const QString& text);
    void clearFilter() { setFilter(QString()); }
    QString filterText() const;
    // Opens the filter's field (ViewRequest::filter).
    void beginFilter();

    // What file commands act on: the marked rows, else the cursor item (none on "..").
    QList<FileItem> operationItems() const;
    QList<FileItem> galleryItems() const;
    static bool isImage(const QByteArray& name);

    // Measures the folders among `items` one after another in the background.
    void calculateSizes(const QList<FileItem>& items);
    // A click on a column's header: a new column sorts ascending, the same
    // one flips; the order is stored under id + ".sort".
    void sortByColumn(int column);

    // --- State the view shows ---------------------------------------------
    void setShowHidden(bool show);
    bool showHidden() const { return m_showHidden; }
    // Whether this is the window's active panel (its path field is coloured).
    void setActive(bool active);
    bool isActive() const { return m_active; }
    QString statusText() const { return m_statusText; }
    // Why the panel moved by itself (PanelNotice), shown until the panel
    // shows another folder; empty when there is nothing to say.
    QString noticeText() const { return m_noticeText; }
    // The item whose name is edited in place; while set, changes on disk do
    // not reload the panel.
    void setRenaming(const std::optional<FileItem>& item) { m_renaming = item; }
    const std::optional<FileItem>& renaming() const { return m_renaming; }

    // Tells the user through the delegate that something failed (logged
    // when there is none).
    void alert(const QString& message, const QString& informative);

    // --- Requests for the view (ViewRequest) ------------------------------
    void focusTable();
    // Edits the cursor item's name in its row and renames it when the edit
    // ends (InPlaceRename).
    void beginRename();
    // Puts the operation items on the clipboard as file locations (text/uri-list).
    void copyToClipboard();
    void editPath();
    void showPlaces();

    // The view's table took the keyboard focus (the delegate hears of it too).
    void tableDidTakeFocus();

Q_SIGNALS:
    // A new folder was shown.
    void currentURLChanged(const Location& url);
    // The cursor row was set, also after the rows were rebuilt.
    void cursorChanged();
    void statusChanged(const QString& text);
    void noticeChanged(const QString& text);
    void tabsChanged();
    void activeChanged(bool active);
    void viewRequested(PanelController::ViewRequest request);
    // The quick filter's text changed (empty: no filter).
    void filterChanged(const QString& text);

private:
    void loadTab();
    void snapshot();
    Location tabLocation() const;
    void updateTabs();
    void rebuild(const std::optional<QByteArray>& select, int fallbackRow);
    void applyRows(std::vector<int> rows, const std::optional<QByteArray>& select, int fallbackRow);
    void replaceListing(QList<FileItem> items, const std::optional<QByteArray>& select,
                        int fallbackRow);
    void listingStarted(int stream, const std::optional<QByteArray>& select);
    void listingContinued(QList<FileItem> items, bool incomplete, bool last);
    void placeCursor(int row);
    // After the rows were rebuilt: the cursor on `select` when it is listed,
    // else on `fallbackRow` (kept within the rows), and the status line.
    void settleCursor(const std::optional<QByteArray>& select, int fallbackRow);
    void updateStatus();
    void showLoading(const Location& url, const QString& timing);
    void startWatching();
    void watcherFired();
    void leaveArchivesFor(const Location& url);
    void leaveVanished(const Location& gone, const Location& landed, QList<FileItem> items);
    void enteredArchive(const Location& source, const Location& root);
    std::optional<QString> askArchivePassword(const QString& name, bool wrong);
    void setNotice(const QString& text);
    std::optional<QByteArray> cursorName() const;
    std::optional<FileItem> parentRow() const;
    void setStatus(const QString& text);
    void showFlat();
    void reloadFlat(const std::optional<QByteArray>& select);
    // On the way to another folder: the rows it gets are not filtered.
    void dropFilterFor(const Location& url);

    QString m_id;
    Preferences* m_defaults;
    PanelDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    Location m_currentURL;
    PanelModel* m_model;
    int m_cursorRow = -1;
    std::shared_ptr<CancelToken> m_sizeToken;
    FolderSizeQueue* m_sizeQueue;
    PanelTabState m_tabState;
    PanelLoader* m_loader;
    PanelSorter* m_sorter;
    // The folder being shown in batches: its request, whether it is still
    // arriving, the item the cursor is to land on once its row arrives (until
    // the user moves the cursor), and a reload asked for meanwhile.
    int m_stream = 0;
    bool m_streaming = false;
    std::optional<QByteArray> m_awaitedCursor;
    bool m_reloadPending = false;
    // A new listing waiting for its rows to be ordered on a worker.
    std::optional<QList<FileItem>> m_pendingListing;
    PanelArchives m_archives;
    std::optional<FileItem> m_renaming;
    bool m_showHidden = false;
    bool m_flat = false;
    bool m_active = false;
    FolderWatcher* m_watcher;

    QString m_statusText;
    // "Reading …" while a background listing takes long, else empty.
    QString m_loadingText;
    QString m_noticeText;
};
