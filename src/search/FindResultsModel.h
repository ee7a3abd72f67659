#pragma once

#include "base/Location.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the find window: the found locations in arrival order, with
// name, folder, size and date read from the file system when a cell is asked
// for (a file may change or vanish while the list is shown).
class FindResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, folder, size, date, columnCount_ };

    explicit FindResultsModel(QObject* parent = nullptr);

    const QList<Location>& results() const { return m_results; }
    void clear();
    void append(const QList<Location>& found);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The texts of one row's cells, as shown.
    QString text(int row, int column) const;

private:
    QList<Location> m_results;
};
