/*
 * Keeps found locations as table rows in sorted order, with a parallel array of precomputed keys
 * that holds what sorting and the size and date cells need. Arriving batches and a change of sort
 * column both work out a permutation of row numbers and hand it to one routine that moves rows,
 * keys and persistent indices together. The two arrays must stay the same length and order, since
 * a row number indexes both.
 */
#include "search/FindResultsModel.h"

#include "base/ByteCountFormatter.h"
#include "base/NaturalOrder.h"

#include <QCollator>
#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <numeric>

#include <sys/stat.h>

namespace {
// Compares instead of subtracting, so a large 64-bit difference cannot overflow or be cut down to
// a wrong sign in an int.
int sign(qint64 a, qint64 b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

FindResultsModel::FindResultsModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void FindResultsModel::clear() {
    beginResetModel();
    m_results.clear();
    m_keys.clear();
    endResetModel();
}

// A strict ordering, as the standard sort and merge require: rows equal in every compared key
// return false both ways. Descending order tests for order > 0 rather than negating the ascending
// result, which would return true for equal rows. The direction applies to the tie-breaks too.
bool FindResultsModel::before(const Key& a, const Key& b) const {
    int order = 0;
    switch (m_sortColumn) {
    case name:
        order = a.name.compare(b.name);
        break;
    case size:
        order = sign(a.size, b.size);
        break;
    case date:
        order = sign(a.modified, b.modified);
        break;
    // The folder column lands here with order still 0, so the tie-breaks below do its whole job:
    // folder first, then name.
    default:
        break;
    }
    if (order == 0)
        order = a.folder.compare(b.folder);
    if (order == 0)
        order = a.name.compare(b.name);
    return m_sortOrder == Qt::AscendingOrder ? order < 0 : order > 0;
}

void FindResultsModel::append(const QList<Location>& found) {
    if (found.isEmpty())
        return;
    QCollator& c = NaturalOrder::collator();
    const int old = int(m_results.size());
    const int added = int(found.size());
    m_keys.reserve(old + added);
    for (const Location& url : found) {
        // lstat describes a symbolic link itself, so a link to a folder counts as a file here and
        // shows the link's own size.
        struct stat st {};
        const bool known = ::lstat(url.path().constData(), &st) == 0;
        const bool isFolder = known && S_ISDIR(st.st_mode);
        // Collation keys are built once per arrival, so the many comparisons of a sort need not
        // collate the strings again.
        m_keys.push_back(Key{c.sortKey(QFile::decodeName(url.lastComponent())),
                             c.sortKey(url.parent().displayPath()),
                             known && !isFolder ? qint64(st.st_size) : -1,
                             known ? qint64(st.st_mtim.tv_sec) : 0, known, isFolder});
    }
    // Appended at the end first, then the sorted batch is merged into the
    // sorted rows in one pass: linear per batch however many rows are shown.
    beginInsertRows({}, old, old + added - 1);
    m_results.append(found);
    endInsertRows();
    // With 3 old rows and 2 new ones this starts as 0 1 2 3 4; only 3 and 4 are sorted, then
    // merged into 0 1 2. The merge relies on the old rows already being sorted by the current
    // column and direction, which sort and earlier appends ensure.
    std::vector<int> order(size_t(old + added));
    std::iota(order.begin(), order.end(), 0);
    const auto less = [this](int a, int b) { return before(m_keys[size_t(a)], m_keys[size_t(b)]); };
    std::stable_sort(order.begin() + old, order.end(), less);
    std::inplace_merge(order.begin(), order.begin() + old, order.end(), less);
    reorder(order);
}

void FindResultsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount_)
        return;
    // Set before sorting because the comparison reads both members; later batches are merged by
    // them as well.
    m_sortColumn = column;
    m_sortOrder = order;
    std::vector<int> rows(m_results.size());
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(),
                     [this](int a, int b) { return before(m_keys[size_t(a)], m_keys[size_t(b)]); });
    reorder(rows);
}

void FindResultsModel::reorder(const std::vector<int>& order) {
    bool moved = false;
    // Stops at the first displaced row. If none is displaced, no layout signals are sent and views
    // have nothing to redo.
    for (size_t row = 0; row < order.size() && !moved; ++row)
        moved = order[row] != int(row);
    if (!moved)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The inverse of order, from old row to new row. For order 2 0 1 it becomes 1 2 0: old row 2
    // is now row 0.
    std::vector<int> newRow(order.size());
    QList<Location> results;
    std::vector<Key> keys;
    results.reserve(qsizetype(order.size()));
    keys.reserve(order.size());
    for (size_t row = 0; row < order.size(); ++row) {
        newRow[size_t(order[row])] = int(row);
        results.append(std::move(m_results[order[row]]));
        keys.push_back(std::move(m_keys[size_t(order[row])]));
    }
    m_results = std::move(results);
    m_keys = std::move(keys);
    // Read after layoutAboutToBeChanged, since views and selection models may create persistent
    // indices in response to that signal.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(this->index(newRow[size_t(index.row())], index.column()));
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int FindResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_results.size());
}

int FindResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QString FindResultsModel::text(int row, int column) const {
    if (row < 0 || row >= m_results.size())
        return {};
    const Location& url = m_results[row];
    switch (column) {
    case name:
        return QFile::decodeName(url.lastComponent());
    case folder:
        return url.parent().displayPath();
    case size: {
        const Key& key = m_keys[size_t(row)];
        if (key.isFolder)
            return {};
        // The stored -1 of a file gone on arrival orders it before real sizes but is not shown;
        // its cell reads as zero bytes, while its date stays blank.
        return ByteCountFormatter::format(key.known ? key.size : 0);
    }
    case date: {
        const Key& key = m_keys[size_t(row)];
        if (!key.known)
            return {};
        return QDateTime::fromSecsSinceEpoch(key.modified)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    default:
        return {};
    }
}

QVariant FindResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment horizontal = index.column() == size ? Qt::AlignRight : Qt::AlignLeft;
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    return {};
}

QVariant FindResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case name:
        return QStringLiteral("Name");
    case folder:
        return QStringLiteral("Folder");
    case size:
        return QStringLiteral("Size");
    case date:
        return QStringLiteral("Date");
    default:
        return {};
    }
}
