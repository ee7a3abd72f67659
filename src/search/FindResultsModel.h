#pragma once

#include "base/Location.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the find window: the found locations in arrival order, with
// name, folder, size and date. Size and date are read from the file system
// once, as a location arrives: painting and scrolling a long list then cost
// no system calls, and a row shows the file as it was when found.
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
    struct Facts {
        bool known = false; // false when the file was gone on arrival
        bool folder = false;
        qint64 size = 0;
        qint64 modified = 0; // seconds since the epoch
    };
    static Facts factsOf(const Location& url);

    QList<Location> m_results;
    QList<Facts> m_facts; // by row, beside m_results
};
