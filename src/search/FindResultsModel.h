#pragma once

#include "base/Location.h"

#include <QAbstractTableModel>
#include <QCollatorSortKey>
#include <QList>

#include <vector>

// The rows of the find window, kept in the order of the sorted column
// (the folder column, that is by path, until the user picks another): each
// batch of arrivals is sorted and merged in, never appended in arrival
// order. Name, folder, size and date are read from the file system when a
// cell is asked for (a file may change or vanish while the list is shown);
// the size and date that order the rows are those seen on arrival.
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
        qint64 size;
        qint64 modified;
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
