#pragma once

#include "base/Error.h"
#include "base/Location.h"
#include "files/FileItem.h"
#include "panels/ServerFolders.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class FolderListing;
class TaskContext;

// Lists folders for one panel. A local folder is read on the calling thread
// for its first `mainThreadEntries` entries; a larger one goes on on a
// worker. Server folders and folders on network volumes are listed on a
// worker from the start. Background listings show the loading indicator. At
// most one background listing is in flight: a new load or cancelLoading()
// abandons it, and a result that is no longer the newest request is dropped,
// never delivered (a listing in batches hears that it ended, see Batch).
class PanelLoader : public QObject {
    Q_OBJECT
public:
    struct Result {
        Location location; // what was listed: an existing parent after climbing
        QList<FileItem> items;
        std::optional<Error> error;
        bool cancelled = false;

        bool ok() const { return !error && !cancelled; }
    };
    using Completion = std::function<void(Result)>;
    // Receives a listing in parts, in order: first what was read on the
    // calling thread (before loadInBatches returns), then batches from the
    // worker. `last` is set on the final call, which also comes, with
    // `cancelled` and no items, when the listing is cancelled or abandoned
    // after its first part; a listing that fails to start delivers its error
    // as a single last call.
    using Batch = std::function<void(Result, bool last)>;
    using Work = std::function<Result(TaskContext&)>;
    // Reads the next part of a listing: appends the rows of up to `limit`
    // entries and returns false at the end; throws Error on a failure.
    using Reader = std::function<bool(QList<FileItem>& items, qsizetype limit)>;

    explicit PanelLoader(QObject* parent = nullptr);
    ~PanelLoader() override;

    // Completion runs on this object's thread; for a local folder of up to
    // `mainThreadEntries` entries before load returns, never for a superseded
    // or cancelled background request. A larger local folder arrives whole.
    void load(const Location& url, bool climb, Completion completion);
    // Lists `url` handing the rows over as they are read. Only a local folder
    // is read in parts; any other folder arrives in one last call.
    void loadInBatches(const Location& url, Batch batch);
    // Runs `work` on a worker as this panel's one background request, with
    // the loading indicator for `shownAs`; cancelled and superseded like a
    // background listing (unpacking an archive to browse goes through here).
    void runInBackground(const Location& shownAs, Work work, Completion completion);
    // Runs `read` to its end on a worker as this panel's one background
    // request, with the loading indicator for `shownAs`, handing the rows
    // over in batches as loadInBatches does those of a large folder (all of
    // them from the worker: the first call is not made before this returns).
    void readInBatches(const Location& shownAs, Reader read, Batch batch);
    void cancelLoading();
    // A background listing is in flight.
    bool isLoading() const { return m_loading != nullptr; }
    int loadGeneration() const { return m_generation; }

    // Lists a folder on the calling thread. With `climb`, a local folder that
    // no longer exists is replaced by its nearest existing ancestor. A server
    // folder is listed through `server` (not connected without one).
    static Result listing(const Location& url, bool climb, TaskContext& context,
                          const std::optional<ServerFolders::Listing>& server = std::nullopt);
    // Whether `url` is listed on a worker.
    static bool listsInBackground(const Location& url);

    static constexpr int tickMs = 250;
    // Entries read on the calling thread before a local listing moves to a
    // worker: a few milliseconds of work, so small folders appear at once.
    static constexpr qsizetype mainThreadEntries = 2000;
    // A worker hands over what it has read at least this often.
    static constexpr int batchMs = 40;
    static constexpr double indicatorDelay = 0.5;

Q_SIGNALS:
    // Every 0.25 s once a background listing has taken 0.5 s: the folder and
    // the progress timing text (possibly empty).
    void loadingProgress(const Location& url, const QString& timing);
    // The background listing ended (delivered or cancelled).
    void loadingEnded();

private:
    void finishLoading();
    void abandon();
    // Goes on reading a local folder on a worker; `inBatches` hands the rows
    // over as they come, else all of them (`read` first) in one last call.
    void continueLocal(const Location& location, Reader reader, QList<FileItem> read,
                       bool inBatches, Batch batch);

    std::shared_ptr<TaskContext> m_loading;
    QTimer m_ticker;
    Location m_loadingUrl;
    // The receiver of the listing in batches in flight, told when it ends.
    Batch m_batch;
    int m_generation = 0;
};
