#pragma once

#include "base/Location.h"
#include "panels/PanelCancelToken.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

// One panel's folder measurements: a serial queue (one folder after another,
// never two at once for the same panel) at low priority. A task whose token
// has been cancelled does nothing, a running one stops at its next folder, and
// a result whose token was cancelled meanwhile is dropped.
class FolderSizeQueue : public QObject {
    Q_OBJECT
public:
    explicit FolderSizeQueue(QObject* parent = nullptr);
    // Waits for the measurement in progress; cancel its token first.
    ~FolderSizeQueue() override;

    // `done` runs on this object's thread with the folder's logical size,
    // hard links counted once, or nothing when some of the tree could not be
    // read (the sum would fall short).
    void measure(const Location& folder, std::shared_ptr<PanelCancelToken> token,
                 std::function<void(std::optional<qint64>)> done);

    // Blocks until the queue is idle (for shutdown and tests).
    void waitForIdle();

private:
    QThreadPool m_queue;
};
