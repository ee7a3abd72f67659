#include "search/FindResultsModel.h"

#include "base/ByteCountFormatter.h"

#include <QDateTime>
#include <QFile>

#include <sys/stat.h>

FindResultsModel::FindResultsModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void FindResultsModel::clear() {
    beginResetModel();
    m_results.clear();
    m_facts.clear();
    endResetModel();
}

void FindResultsModel::append(const QList<Location>& found) {
    if (found.isEmpty())
        return;
    const int first = int(m_results.size());
    beginInsertRows({}, first, first + int(found.size()) - 1);
    m_results.append(found);
    for (const Location& url : found)
        m_facts.append(factsOf(url));
    endInsertRows();
}

FindResultsModel::Facts FindResultsModel::factsOf(const Location& url) {
    struct stat st {};
    if (::lstat(url.path().constData(), &st) != 0)
        return {};
    return {true, S_ISDIR(st.st_mode), qint64(st.st_size), qint64(st.st_mtim.tv_sec)};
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
        const Facts& facts = m_facts[row];
        if (facts.folder)
            return {};
        return ByteCountFormatter::format(facts.size);
    }
    case date: {
        const Facts& facts = m_facts[row];
        if (!facts.known)
            return {};
        return QDateTime::fromSecsSinceEpoch(facts.modified)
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
