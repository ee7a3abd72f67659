/*
 * Turns one folder's listing into table rows by index: m_all holds the items, m_unfiltered the
 * sorted indices after the hidden-file rule, m_rows those that also pass the quick filter, and the
 * parent row is kept apart from all three. setListing replaces the items, after which setRows or
 * rebuild must replace the indices; appendListing extends items and indices together. Marks are
 * flags parallel to m_all, so sorting and filtering leave them alone, and applyFilter recounts the
 * ones out of sight. The view learns of changes through resets, insertions, layout changes or
 * dataChanged, and data() answers from these members and two lazily filled caches.
 */
#include "panels/PanelModel.h"

#include "base/ByteCountFormatter.h"
#include "panels/MarkPattern.h"
#include "panels/PanelSort.h"

#include <QFile>
#include <QMimeDatabase>

PanelModel::PanelModel(QObject* parent)
    : QAbstractTableModel(parent) {}

QString PanelModel::columnKey(int column) {
    switch (column) {
    case nameColumn:
        return QStringLiteral("name");
    case extColumn:
        return QStringLiteral("ext");
    case sizeColumn:
        return QStringLiteral("size");
    case dateColumn:
        return QStringLiteral("date");
    default:
        return {};
    }
}

// Searches through columnKey, so the keys are spelled in one place; an empty key matches no column
// and gives -1.
int PanelModel::columnOfKey(const QString& key) {
    for (int c = 0; c < columnCount_; ++c) {
        if (columnKey(c) == key)
            return c;
    }
    return -1;
}

// Until setRows or rebuild runs, m_rows and m_unfiltered still hold indices into the previous
// listing, so rows must not be read in between.
void PanelModel::setListing(QList<FileItem> items) {
    // Collected before m_all is replaced, because the flags mean nothing without the items they
    // index. The names include marks on items that are not rows.
    const QSet<QByteArray> kept = m_markedCount > 0 ? marks() : QSet<QByteArray>();
    m_all = std::move(items);
    m_links.clear(); // a reload may find links changed
    // A listing grows by appending, which leaves up to half its capacity
    // unused; in a folder of 100,000 entries that is megabytes.
    m_all.squeeze();
    m_marked.assign(std::size_t(m_all.size()), 0);
    m_markedCount = 0;
    // Provisional: the restored marks are split into shown and unshown when applyFilter runs for
    // the new rows.
    m_unshownMarks = 0;
    if (kept.isEmpty())
        return;
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        if (kept.contains(std::as_const(m_all)[i].name))
            setMarked(int(i), true);
    }
}

// Existing indices stay valid because items are only added at the end, so marks and rows need no
// remapping. New items start unmarked, which also leaves both mark counters correct.
void PanelModel::appendListing(QList<FileItem> items) {
    const int first = int(m_all.size());
    m_all.append(std::move(items));
    m_marked.resize(std::size_t(m_all.size()), 0);
    std::vector<int> shown;
    for (int i = first; i < int(m_all.size()); ++i) {
        const FileItem& it = std::as_const(m_all)[i];
        if (!m_showHidden && it.isHidden)
            continue;
        // Recorded even when the filter rejects the name, so that clearing the filter later brings
        // the item back.
        m_unfiltered.push_back(i);
        if (m_filter.matches(it.name))
            shown.push_back(i);
    }
    if (shown.empty())
        return;
    // Announced before m_rows grows, since count() must still give the old total here. With a
    // parent row and 10 items, count() is 11, and 3 new rows are announced as 11 to 13.
    beginInsertRows({}, count(), count() + int(shown.size()) - 1);
    m_rows.insert(m_rows.end(), shown.begin(), shown.end());
    endInsertRows();
}

void PanelModel::listingComplete() {
    // Batches leave spare capacity behind; trimming once at the end avoids a reallocation for each
    // batch.
    m_all.squeeze();
}

std::vector<int> PanelModel::orderedRows(const QList<FileItem>& items, bool showHidden,
                                         const SortDescriptor& order,
                                         const QHash<QByteArray, qint64>& folderSizes) {
    std::vector<int> rows;
    rows.reserve(std::size_t(items.size()));
    for (int i = 0; i < int(items.size()); ++i) {
        if (showHidden || !items[i].isHidden)
            rows.push_back(i);
    }
    // Sorts the indices and leaves the items in place, so marks stored by listing index survive
    // any change of order.
    PanelSort::sort(rows, items, order, folderSizes);
    return rows;
}

void PanelModel::setRows(std::vector<int> rows) {
    beginResetModel();
    m_unfiltered = std::move(rows);
    applyFilter();
    endResetModel();
}

void PanelModel::setFilter(PanelFilter filter, bool apply) {
    m_filter = std::move(filter);
    // The rows keep reflecting the old filter until setRows or reorder calls applyFilter.
    if (!apply)
        return;
    beginResetModel();
    applyFilter();
    endResetModel();
}

// Derives m_rows from m_unfiltered, keeping its order, and leaves the mark flags untouched. It
// sends no signal itself, so callers wrap it in a reset or a layout change.
void PanelModel::applyFilter() {
    if (!m_filter.isActive()) {
        m_rows = m_unfiltered;
    } else {
        m_rows.clear();
        for (int index : m_unfiltered) {
            if (m_filter.matches(std::as_const(m_all)[index].name))
                m_rows.push_back(index);
        }
    }
    int shown = 0;
    if (m_markedCount > 0) {
        for (int index : m_rows)
            shown += m_marked[std::size_t(index)] != 0 ? 1 : 0;
    }
    // With 5 marks of which 3 are on rows, this stores 2, and markedCount() then reports 3. Mark
    // commands that touch only rows keep this number valid.
    m_unshownMarks = m_markedCount - shown;
}

// Translates positions in two steps: old row to listing index before the change, listing index to
// new row after it. Listing indices work as the link because sorting does not alter them.
int PanelModel::reorder(std::vector<int> rows, int trackedRow) {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const int offset = m_parent ? 1 : 0;
    const QModelIndexList from = persistentIndexList();
    // Each persistent index by its item, before the rows change.
    std::vector<int> items;
    items.reserve(std::size_t(from.size()));
    for (const QModelIndex& index : from)
        items.push_back(listed(index.row()));
    // Must be looked up while m_rows still has the old order. -1 stands for the parent row or for
    // a row out of range; the two are told apart at the end.
    const int trackedItem = trackedRow >= 0 && trackedRow < count() ? listed(trackedRow) : -1;
    m_unfiltered = std::move(rows);
    applyFilter();
    // An inverse of m_rows, so each lookup is direct instead of a search. If item 7 becomes the
    // first entry and there is a parent row, rowOfItem[7] is 0 + 1 = 1; items that are not rows
    // keep -1.
    std::vector<int> rowOfItem(std::size_t(m_all.size()), -1);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        rowOfItem[std::size_t(m_rows[i])] = int(i) + offset;
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int item = items[std::size_t(i)];
        // The parent row has no listing index and stays at row 0.
        const int row = item < 0 ? 0 : rowOfItem[std::size_t(item)];
        // An item that is no longer a row gets an invalid index, which makes Qt invalidate the
        // persistent index.
        to.append(row < 0 ? QModelIndex() : index(row, from[i].column()));
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (trackedRow < 0 || trackedRow >= count())
        return trackedRow;
    return trackedItem < 0 ? 0 : rowOfItem[std::size_t(trackedItem)];
}

// count() and item() see the new value at once and no signal is sent, so a reset has to follow
// before the view reads rows again.
void PanelModel::setParentRow(std::optional<FileItem> parentRow) {
    m_parent = std::move(parentRow);
}

void PanelModel::rebuild() {
    setRows(orderedRows(m_all, m_showHidden, m_order, m_sizes));
}

// Does no range check: row must be from 0 to count() - 1. The reference points into m_all or
// m_parent and lasts only until those change.
const FileItem& PanelModel::item(int row) const {
    if (m_parent) {
        if (row == 0)
            return *m_parent;
        return m_all[m_rows[std::size_t(row - 1)]];
    }
    return m_all[m_rows[std::size_t(row)]];
}

// Scans linearly and compares the parent row's name too. To find a further row of the same name,
// pass the previous result plus one.
int PanelModel::rowOf(const QByteArray& name, int from) const {
    const int n = count();
    for (int row = std::max(0, from); row < n; ++row) {
        if (item(row).name == name)
            return row;
    }
    return -1;
}

// Takes a listing index, not a row. The early return keeps m_markedCount equal to the number of
// set flags when an item is marked twice. Callers send dataChanged.
void PanelModel::setMarked(int index, bool on) {
    char& flag = m_marked[std::size_t(index)];
    if (bool(flag) == on)
        return;
    flag = on ? 1 : 0;
    m_markedCount += on ? 1 : -1;
}

QSet<QByteArray> PanelModel::marks() const {
    QSet<QByteArray> names;
    if (m_markedCount == 0)
        return names;
    names.reserve(m_markedCount);
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        if (m_marked[std::size_t(i)])
            names.insert(m_all[i].name);
    }
    return names;
}

// Looks through the whole listing, so unlike isMarkedRow it also finds marks on items that are not
// rows.
bool PanelModel::isMarked(const QByteArray& name) const {
    if (m_markedCount == 0)
        return false;
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        if (m_marked[std::size_t(i)] && m_all[i].name == name)
            return true;
    }
    return false;
}

bool PanelModel::isMarkedRow(int row) const {
    // The parent row must be ruled out before listed(), whose -1 would index outside m_marked.
    if (row < 0 || row >= count() || isParentRow(row))
        return false;
    return m_marked[std::size_t(listed(row))] != 0;
}

bool PanelModel::toggleMark(int row) {
    if (row < 0 || row >= count() || isParentRow(row))
        return false;
    const bool marked = !isMarkedRow(row);
    setMarked(listed(row), marked);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount_ - 1));
    return marked;
}

QList<FileItem> PanelModel::markRows(int first, int last) {
    // The ends are ordered first and then clamped: with 6 rows, markRows(7, 3) covers rows 3 to 5.
    // In an empty model `to` is -1 and the loop does not run.
    const int from = std::max(std::min(first, last), 0);
    const int to = std::min(std::max(first, last), count() - 1);
    QList<FileItem> added;
    for (int row = from; row <= to; ++row) {
        if (isParentRow(row) || isMarkedRow(row))
            continue;
        setMarked(listed(row), true);
        added << item(row);
    }
    if (!added.isEmpty())
        Q_EMIT dataChanged(index(from, 0), index(to, columnCount_ - 1));
    return added;
}

// Like every mark command, these three touch only the rows shown: a mark on
// an item that is not a row stays as it is, out of sight and out of action.
void PanelModel::markAll() {
    for (int index : m_rows)
        setMarked(index, true);
    allRowsChanged();
}

void PanelModel::unmarkAll() {
    // Afterwards m_markedCount equals m_unshownMarks, so markedCount() is 0 while marks out of
    // sight remain.
    for (int index : m_rows)
        setMarked(index, false);
    allRowsChanged();
}

void PanelModel::invertMarks() {
    for (int index : m_rows)
        setMarked(index, m_marked[std::size_t(index)] == 0);
    allRowsChanged();
}

void PanelModel::mark(const QString& pattern, bool on) {
    const MarkPattern words(pattern);
    // A pattern without words changes nothing, and the view is not told to repaint.
    if (words.isEmpty())
        return;
    for (int index : m_rows) {
        if (words.matches(std::as_const(m_all)[index].name))
            setMarked(index, on);
    }
    allRowsChanged();
}

void PanelModel::markExactly(const QSet<QByteArray>& names) {
    // Also drops marks on items that are not rows, so that no mark outside `names` is left.
    clearMarks();
    for (int index : m_rows) {
        if (names.contains(std::as_const(m_all)[index].name))
            setMarked(index, true);
    }
    allRowsChanged();
}

// Unlike unmarkAll, clears marks out of sight as well, and sends no signal: the caller has to have
// the rows repainted.
void PanelModel::clearMarks() {
    m_marked.assign(m_marked.size(), 0);
    m_markedCount = 0;
    m_unshownMarks = 0;
}

QList<FileItem> PanelModel::markedItems() const {
    QList<FileItem> list;
    if (markedCount() == 0)
        return list;
    list.reserve(markedCount());
    for (int index : m_rows) {
        if (m_marked[std::size_t(index)])
            list.append(m_all[index]);
    }
    return list;
}

QList<FileItem> PanelModel::operationItems(int cursorRow) const {
    if (markedCount() > 0)
        return markedItems();
    if (cursorRow < 0 || cursorRow >= count() || isParentRow(cursorRow))
        return {};
    return {item(cursorRow)};
}

QString PanelModel::suggestedPattern(int cursorRow) const {
    if (cursorRow < 0 || cursorRow >= count())
        return QStringLiteral("*");
    const FileItem& cursor = item(cursorRow);
    // FileItem::ext is empty for folders, the parent row, dot-files and a
    // trailing dot: exactly the cases that propose "*".
    const QByteArray ext = cursor.ext();
    if (ext.isEmpty())
        return QStringLiteral("*");
    return QStringLiteral("*.") + QFile::decodeName(ext);
}

bool PanelModel::isImage(const QByteArray& name) {
    // A dot-file such as ".png" has no extension.
    const qsizetype dot = name.lastIndexOf('.');
    // Covers a name without a dot (-1), a leading dot (0) and a trailing dot. "photo.png" has its
    // dot at 5 and passes.
    if (dot <= 0 || dot + 1 >= name.size())
        return false;
    static const QMimeDatabase database;
    // The fixed stem "x" leaves the decision to the last extension alone, and MatchExtension keeps
    // the file from being opened.
    const QMimeType type = database.mimeTypeForFile(
        QStringLiteral("x.") + QFile::decodeName(name.mid(dot + 1)), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return false;
    const QLatin1String image("image/");
    if (type.name().startsWith(image))
        return true;
    // A type may descend from an image type without being named "image/" itself.
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
                       [&](const QString& ancestor) { return ancestor.startsWith(image); });
}

QList<FileItem> PanelModel::galleryItems(int cursorRow) const {
    QList<FileItem> images;
    QList<FileItem> marked;
    for (int row = m_parent ? 1 : 0; row < count(); ++row) {
        const FileItem& it = item(row);
        if (it.isDirectory || !isImage(it.name))
            continue;
        images.append(it);
        if (isMarkedRow(row))
            marked.append(it);
    }
    // isMarkedRow gives false for -1 and for the parent row, so without a usable cursor every
    // image is returned.
    const bool cursorMarked = isMarkedRow(cursorRow);
    return marked.size() > 1 && cursorMarked ? marked : images;
}

void PanelModel::setFolderSizeUnknown(const QByteArray& name) {
    // A name is in m_sizes or in m_unknownSizes, not in both; setFolderSize does the reverse.
    // Neither sorts again, so an order by size catches up when the rows are next ordered.
    m_sizes.remove(name);
    m_unknownSizes.insert(name);
    const int row = rowOf(name);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount_ - 1));
}

void PanelModel::setFolderSize(const QByteArray& name, qint64 bytes) {
    m_unknownSizes.remove(name);
    m_sizes.insert(name, bytes);
    const int row = rowOf(name);
    if (row >= 0)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount_ - 1));
}

// A folder that has not been measured adds 0: a file of 100 bytes, a folder measured at 5000 and
// an unmeasured one give 5100. Sizes are found by name, so the list has to come from the current
// folder.
qint64 PanelModel::byteTotal(const QList<FileItem>& list) const {
    qint64 total = 0;
    for (const FileItem& item : list) {
        if (item.isParent)
            continue;
        if (item.isDirectory)
            total += m_sizes.value(item.name, 0);
        else
            total += item.size;
    }
    return total;
}

int PanelModel::rowCount(const QModelIndex& parent) const {
    // Qt asks this for cells too; a table's cells have no children.
    return parent.isValid() ? 0 : count();
}

int PanelModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

// Reads a link from disk once per listing, and setListing empties the cache. The reference may
// point into m_links, so use it before another item is looked up.
const LinkState& PanelModel::linkState(const FileItem& item) const {
    static const LinkState none;
    if (!item.isSymlink || !item.url.isLocal())
        return none;
    auto found = m_links.find(item.name);
    if (found == m_links.end())
        found = m_links.insert(item.name,
                               LinkState::read(item.url.parent().path(), item.url.lastComponent()));
    return *found;
}

QStringList PanelModel::iconNames(const FileItem& item) const {
    if (item.isParent)
        return {QStringLiteral("go-up")};
    // A link that leads nowhere has no type to show: the "missing" picture
    // says so at a glance.
    if (linkState(item).broken)
        return {QStringLiteral("image-missing"), QStringLiteral("dialog-error")};
    if (item.isDirectory)
        return {QStringLiteral("folder"), QStringLiteral("inode-directory")};
    // Lower case lets "JPG" and "jpg" share one cache entry. The cache outlives the listing, since
    // it depends on the extension alone.
    const QByteArray ext = item.ext().toLower();
    auto found = m_iconNamesByExt.constFind(ext);
    if (found != m_iconNamesByExt.cend())
        return *found;
    // By extension only: sniffing contents would read every visible file.
    static const QMimeDatabase database;
    const QMimeType type =
        ext.isEmpty() ? database.mimeTypeForName(QStringLiteral("application/octet-stream"))
                      : database.mimeTypeForFile(QStringLiteral("x.") + QFile::decodeName(ext),
                                                 QMimeDatabase::MatchExtension);
    QStringList names{type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic")};
    // Keeps the first of equal names, so the order from most specific to most general is
    // preserved.
    names.removeDuplicates();
    m_iconNamesByExt.insert(ext, names);
    return names;
}

QVariant PanelModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const FileItem& it = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case nameColumn:
            return QString::fromUtf8(it.baseName());
        case extColumn:
            return QString::fromUtf8(it.ext());
        case dateColumn:
            return it.modified
                       ? it.modified->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                       : QString();
        // The size column. The order of the tests matters: a broken link is caught before its size
        // is used, and a folder shows its measured size, then "?", and "<DIR>" only if neither is
        // known.
        default:
            if (it.isParent)
                return QString();
            // Its size would be the length of the text it holds.
            if (linkState(it).broken)
                return QStringLiteral("broken link");
            if (!it.isDirectory)
                return ByteCountFormatter::format(it.size);
            if (auto size = m_sizes.constFind(it.name); size != m_sizes.cend())
                return ByteCountFormatter::format(*size);
            if (m_unknownSizes.contains(it.name))
                return QStringLiteral("?");
            return QStringLiteral("<DIR>");
        }
    case Qt::TextAlignmentRole:
        if (index.column() == sizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole: {
        if (index.column() != nameColumn)
            return {};
        const LinkState& link = linkState(it);
        if (link.target.isEmpty())
            return QString::fromUtf8(it.name);
        return QStringLiteral("%1 \u2192 %2%3")
            .arg(QString::fromUtf8(it.name), QString::fromUtf8(link.target),
                 link.broken ? QStringLiteral(" (broken link)") : QString());
    }
    case markedRole:
        return isMarkedRow(index.row());
    case hiddenRole:
        return it.isHidden;
    case parentRole:
        return it.isParent;
    case directoryRole:
        return it.isDirectory;
    case iconNameRole:
        return index.column() == nameColumn ? QVariant(iconNames(it)) : QVariant();
    case nameRole:
        // The raw bytes, for matching; the text shown is decoded as UTF-8 and need not convert
        // back to them.
        return it.name;
    case symlinkRole:
        return it.isSymlink;
    case brokenLinkRole:
        return linkState(it).broken;
    default:
        return {};
    }
}

QVariant PanelModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of the Column enum, which indexes this array.
    static const char* const titles[] = {"Name", "Ext", "Size", "Date"};
    if (section < 0 || section >= columnCount_)
        return {};
    return QString::fromLatin1(titles[section]);
}

void PanelModel::allRowsChanged() {
    // With no rows, count() - 1 would be -1 and give an invalid index.
    if (count() > 0)
        Q_EMIT dataChanged(index(0, 0), index(count() - 1, columnCount_ - 1));
}
