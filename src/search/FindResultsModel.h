#pragma once

#include "base/Location.h"

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <QList>

#include <vector>

// The rows of the find window, kept in the order of the sorted column
// (the folder column, that is by path, until the user picks another): each
// batch of arrivals is sorted and merged in, never appended in arrival
// order. Size and date are read from the file system once, as a location
// arrives: they order the rows and are what the cells show, so painting and
// scrolling a long list cost no system calls, and a row shows the file as it
// was when found.
class FindResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, folder, size, date, columnCount_ };

    explicit FindResultsModel(QObject* parent = nullptr);

    // In display order.
    const QList<Location>& results() const { return m_results; }
    void clear();
    void append(const QList<Location>& found);
    // Orders the rows by `column` (names and folders in natural order:
    // case-insensitive, digit runs by value; ties by path) and keeps that
    // order for every later arrival. Rows that stay selected follow.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The texts of one row's cells, as shown.
    QString text(int row, int column) const;

private:
    struct Key {
        QCollatorSortKey name;
        QCollatorSortKey folder;
        qint64 size;     // -1 for a folder or a file gone on arrival
        qint64 modified; // seconds since the epoch
        bool known;      // false when the file was gone on arrival
        bool isFolder;
    };
    bool before(const Key& a, const Key& b) const;
    // Reorders the rows so that new row i is old row `order[i]`, moving the
    // persistent indices (selection, current row) with them.
    void reorder(const std::vector<int>& order);

    QList<Location> m_results;
    std::vector<Key> m_keys; // parallel to m_results
    int m_sortColumn = folder;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
