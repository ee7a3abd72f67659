#pragma once

#include "files/FileItem.h"
#include "panels/LinkState.h"
#include "panels/PanelFilter.h"
#include "panels/SortDescriptor.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>
#include <vector>

// The rows of one panel and what belongs to them: the last listing
// (`allItems`), the visible rows (`items`: filtered, sorted, the parent row
// first when not at a root), the marks (a flag per listed item, so that
// marking all of a huge folder is one pass and one dataChanged) and the
// measured folder sizes. It knows nothing of widgets: colours and icons are the view's
// business, read from the roles below.
//
// Rows are indices into the listing, so a folder of 100,000 entries holds its
// FileItems once.
class PanelModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { nameColumn, extColumn, sizeColumn, dateColumn, columnCount_ };
    enum Role {
        markedRole = Qt::UserRole + 1, // bool
        hiddenRole,                    // bool
        parentRole,                    // bool: the ".." row
        directoryRole,                 // bool
        iconNameRole,                  // QStringList: theme icon names, best first
        nameRole,                      // QByteArray: the item's name
        symlinkRole,                   // bool: the item is a symbolic link
        brokenLinkRole,                // bool: a link that leads nowhere
    };

    explicit PanelModel(QObject* parent = nullptr);

    // Column identifiers, which are also the sort keys: "name", "ext", "size", "date".
    static QString columnKey(int column);
    // -1 for an unknown key.
    static int columnOfKey(const QString& key);

    // The listing of `folder`, unsorted and unfiltered. Takes effect at
    // rebuild() or setRows(); the marks of names still listed stay.
    void setListing(QList<FileItem> items);
    // More entries of the folder being listed, shown at once after the rows
    // (unsorted until the next rebuild, setRows or reorder).
    void appendListing(QList<FileItem> items);
    // The listing has been read to the end.
    void listingComplete();
    const QList<FileItem>& allItems() const { return m_all; }
    // The ".." row to put first, or none at a root. Takes effect at rebuild().
    void setParentRow(std::optional<FileItem> parentRow);
    void setShowHidden(bool show) { m_showHidden = show; }
    bool showHidden() const { return m_showHidden; }
    void setSortDescriptor(const SortDescriptor& order) { m_order = order; }
    // The quick filter over the rows. With `apply` the rows are filtered at
    // once (a reset); otherwise it takes effect with the next rows set.
    void setFilter(PanelFilter filter, bool apply = true);
    const PanelFilter& filter() const { return m_filter; }
    const SortDescriptor& sortDescriptor() const { return m_order; }

    // Filters, sorts and resets the rows.
    void rebuild();
    // The rows rebuild() makes, as indices into `items`; runs on any thread.
    static std::vector<int> orderedRows(const QList<FileItem>& items, bool showHidden,
                                        const SortDescriptor& order,
                                        const QHash<QByteArray, qint64>& folderSizes);
    // Resets the rows to `rows` (from orderedRows over allItems()).
    void setRows(std::vector<int> rows);
    // The same rows in a new order (from orderedRows over allItems(), no row
    // added or dropped): a layout change that moves the persistent indexes
    // (the view's cursor and selection) with their items. Returns the new row
    // of `trackedRow`.
    int reorder(std::vector<int> rows, int trackedRow);
    // The number of rows excluding the parent row.
    int itemRowCount() const { return int(m_rows.size()); }
    // The same before the quick filter: the rows there would be without it.
    int unfilteredRowCount() const { return int(m_unfiltered.size()); }

    int count() const { return int(m_rows.size()) + (m_parent ? 1 : 0); }
    bool hasParentRow() const { return m_parent.has_value(); }
    const FileItem& item(int row) const;
    bool isParentRow(int row) const { return m_parent && row == 0; }
    // The first row from `from` on whose name equals `name` byte for byte, or -1.
    int rowOf(const QByteArray& name, int from = 0) const;

    // Marks. Never the parent row; folders like files. An item that is not
    // a row (a hidden file not shown, a name the quick filter hides) keeps
    // its mark, but nothing counts it or acts on it, and the mark commands
    // leave it alone: what a command acts on is always in sight, and typing
    // a filter never wipes marks made before it.
    // Every marked name, shown or not (what a reload keeps).
    QSet<QByteArray> marks() const;
    // The marked rows.
    int markedCount() const { return m_markedCount - m_unshownMarks; }
    bool isMarked(const QByteArray& name) const;
    bool isMarkedRow(int row) const;
    // Marks an unmarked row or unmarks a marked one; returns whether it is marked now.
    bool toggleMark(int row);
    // Marks the rows first..last (either order, clamped to the rows); returns
    // the items that were not marked before.
    QList<FileItem> markRows(int first, int last);
    void markAll();
    void unmarkAll();
    void invertMarks();
    // Marks (on) or unmarks every row that the pattern matches, in table order.
    void mark(const QString& pattern, bool on);
    // Marks exactly the rows shown whose names are in `names`.
    void markExactly(const QSet<QByteArray>& names);
    void clearMarks();
    // The marked rows in table order.
    QList<FileItem> markedItems() const;
    // What commands act on: the marked rows, else the cursor row unless it is
    // the parent row or there is none (-1).
    QList<FileItem> operationItems(int cursorRow) const;
    // What the mark prompts propose: "*." + the cursor file's extension, else "*".
    QString suggestedPattern(int cursorRow) const;

    // Whether the type that the name's extension names is an image type.
    static bool isImage(const QByteArray& name);
    // What the image viewer pages through: the marked images when more than
    // one is marked and the cursor is on one of them, else every image row.
    QList<FileItem> galleryItems(int cursorRow) const;

    // Folder sizes measured in the current folder, by name.
    const QHash<QByteArray, qint64>& folderSizes() const { return m_sizes; }
    void setFolderSize(const QByteArray& name, qint64 bytes);
    // A folder that could not be read to the end has no size: its column
    // shows "?" and the totals leave it out.
    void setFolderSizeUnknown(const QByteArray& name);
    void clearFolderSizes() {
        m_sizes.clear();
        m_unknownSizes.clear();
    }

    // Byte total shown in the status line: file sizes plus measured folder sizes.
    qint64 byteTotal(const QList<FileItem>& list) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void allRowsChanged();
    // m_rows from m_unfiltered; unmarks what the filter hides.
    void applyFilter();
    // The row's index in the listing; -1 for the parent row.
    int listed(int row) const {
        return m_parent ? (row == 0 ? -1 : m_rows[std::size_t(row - 1)]) : m_rows[std::size_t(row)];
    }
    void setMarked(int index, bool on);
    QStringList iconNames(const FileItem& item) const;
    // What a link row leads to, read the first time the row is shown
    // (only local links; a server's link is never called broken).
    const LinkState& linkState(const FileItem& item) const;

    QList<FileItem> m_all;
    std::vector<int> m_rows;
    // The rows before the quick filter, in table order; the same vector as
    // m_rows while no filter is set.
    std::vector<int> m_unfiltered;
    PanelFilter m_filter;
    std::optional<FileItem> m_parent;
    std::vector<char> m_marked; // by index into m_all
    int m_markedCount = 0;
    // Marks of items that are not rows, counted when the rows are set (row
    // marking never changes them).
    int m_unshownMarks = 0;
    QHash<QByteArray, qint64> m_sizes;
    QSet<QByteArray> m_unknownSizes;
    SortDescriptor m_order;
    bool m_showHidden = false;
    // Icon names by extension: a type lookup per visible row would repeat the
    // same glob matching over and over.
    mutable QHash<QByteArray, QStringList> m_iconNamesByExt;
    // Link states by name, for the current listing only.
    mutable QHash<QByteArray, LinkState> m_links;
};
