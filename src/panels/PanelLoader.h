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

class TaskContext;

// Lists folders for one panel. Local folders are listed at once, on the
// calling thread; server folders and folders on network volumes on a worker,
// with a loading indicator. At most one background listing is in flight: a
// new load or cancelLoading() abandons it, and a result that is no longer the
// newest request is dropped, never delivered.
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
    using Work = std::function<Result(TaskContext&)>;

    explicit PanelLoader(QObject* parent = nullptr);
    ~PanelLoader() override;

    // Completion runs on this object's thread; for a local folder before load
    // returns, never for a superseded or cancelled background request.
    void load(const Location& url, bool climb, Completion completion);
    // Runs `work` on a worker as this panel's one background request, with
    // the loading indicator for `shownAs`; cancelled and superseded like a
    // background listing (unpacking an archive to browse goes through here).
    void runInBackground(const Location& shownAs, Work work, Completion completion);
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
    static constexpr double indicatorDelay = 0.5;

Q_SIGNALS:
    // Every 0.25 s once a background listing has taken 0.5 s: the folder and
    // the progress timing text (possibly empty).
    void loadingProgress(const Location& url, const QString& timing);
    // The background listing ended (delivered or cancelled).
    void loadingEnded();

private:
    void finishLoading();

    std::shared_ptr<TaskContext> m_loading;
    QTimer m_ticker;
    Location m_loadingUrl;
    int m_generation = 0;
};
