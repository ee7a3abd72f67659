#pragma once

#include "files/FileItem.h"
#include "panels/SortDescriptor.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <vector>

// Orders the rows of a large listing on a worker (collation keys for 100,000
// names take longer than the event loop may wait). One request at a time: a
// new one or cancel() drops the one in flight, whose result is never
// delivered.
class PanelSorter : public QObject {
    Q_OBJECT
public:
    // The rows, as PanelModel::orderedRows gives them.
    using Done = std::function<void(std::vector<int>)>;

    explicit PanelSorter(QObject* parent = nullptr);

    // Listings from this many entries on are ordered on a worker.
    static constexpr qsizetype workerFrom = 5000;

    // `done` runs on this object's thread.
    void start(QList<FileItem> items, bool showHidden, const SortDescriptor& order,
               QHash<QByteArray, qint64> folderSizes, Done done);
    void cancel();
    bool isSorting() const { return m_sorting; }

Q_SIGNALS:
    // A request was delivered or dropped; no request is in flight now.
    void sortingEnded();

private:
    int m_generation = 0;
    bool m_sorting = false;
};
