/*
 * Checks how a stored sort order is parsed, how rows are sorted by it and how the panel's model
 * turns a listing into visible rows. The sort tests feed hand-made items through one helper that
 * parses the order, sorts row numbers and returns the names. The model test works on the same kind
 * of items, but calls rebuild after changing the listing, parent row or hidden setting and before
 * it reads the rows.
 */
#include "panels/PanelSort.h"
#include "Printers.h"
#include "panels/PanelModel.h"
#include "panels/SortDescriptor.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {
FileItem item(const char* name, bool folder = false, qint64 size = 0,
              std::optional<QDateTime> modified = std::nullopt) {
    // The hidden flag follows from the leading dot, as the model test filters on that flag and not
    // on the name.
    FileItem i;
    i.url = Location::local(QByteArray("/x/") + name);
    i.name = name;
    i.isDirectory = folder;
    i.size = size;
    i.modified = modified;
    i.isHidden = i.name.startsWith('.');
    return i;
}

QStringList sorted(const QList<FileItem>& items, const QString& stored,
                   const QHash<QByteArray, qint64>& sizes = {}) {
    // Sorting rearranges row numbers only; the items stay where they are and are looked up through
    // the sorted rows.
    std::vector<int> rows;
    for (int i = 0; i < items.size(); ++i)
        rows.push_back(i);
    PanelSort::sort(rows, items, SortDescriptor::parse(stored), sizes);
    QStringList names;
    for (int row : rows)
        names.append(QString::fromUtf8(items[row].name));
    return names;
}

QDateTime at(int day) {
    return QDateTime(QDate(2024, 1, day), QTime(12, 0), Qt::UTC);
}
} // namespace

TEST(SortDescriptor, StoredValues) {
    struct Case {
        const char* stored;
        const char* key;
        bool ascending;
    };
    // An empty key falls back to name, and a missing direction means ascending. "size:0" is
    // descending, but "size:0:1" and "ext:01" are ascending, so a zero somewhere in the direction
    // is not enough.
    const Case cases[] = {
        {"", "name", true},         {"name:1", "name", true}, {"size:0", "size", false},
        {"date", "date", true},     {"ext:01", "ext", true},  {":0", "name", false},
        {"size:0:1", "size", true},
    };
    for (const Case& c : cases) {
        const SortDescriptor d = SortDescriptor::parse(QString::fromLatin1(c.stored));
        EXPECT_EQ(d.key, QString::fromLatin1(c.key)) << c.stored;
        EXPECT_EQ(d.ascending, c.ascending) << c.stored;
    }
    EXPECT_EQ((SortDescriptor{QStringLiteral("date"), false}).stored(), QStringLiteral("date:0"));
}

TEST(PanelSort, FoldersFirstThenTheKeyThenNaturalNames) {
    const QList<FileItem> items{item("file10", false, 5, at(3)),   item("b", true),
                                item("c.txt", false, 50, at(1)),   item("A", true),
                                item(".profile", false, 7, at(2)), item("file2", false, 5),
                                item("Makefile", false, 9, at(4)), item("z.TXT", false, 1, at(2)),
                                item("a.md", false, 300, at(5))};
    // Only b is measured, so with size:1 folder A (-1) comes before b (1000), and size:0 swaps
    // them. Folders stay ahead of files in both directions, and a descending order reverses the
    // tie-break as well: file10, then file2.
    const QHash<QByteArray, qint64> sizes{{"b", 1000}};
    struct Case {
        const char* order;
        QStringList expected;
    };
    const Case cases[] = {
        {"name:1",
         strs({"A", "b", ".profile", "a.md", "c.txt", "file2", "file10", "Makefile", "z.TXT"})},
        {"name:0",
         strs({"b", "A", "z.TXT", "Makefile", "file10", "file2", "c.txt", "a.md", ".profile"})},
        // Unmeasured folders count as -1; the name breaks ties (file2, file10).
        {"size:1",
         strs({"A", "b", "z.TXT", "file2", "file10", ".profile", "Makefile", "c.txt", "a.md"})},
        {"size:0",
         strs({"b", "A", "a.md", "c.txt", "Makefile", ".profile", "file10", "file2", "z.TXT"})},
        // No extension (.profile, Makefile, file2, file10) sorts first, by name.
        {"ext:1",
         strs({"A", "b", ".profile", "file2", "file10", "Makefile", "a.md", "c.txt", "z.TXT"})},
        // An absent date is the most distant past.
        {"date:1",
         strs({"A", "b", "file2", "c.txt", ".profile", "z.TXT", "file10", "Makefile", "a.md"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(items, QString::fromLatin1(c.order), sizes), c.expected) << c.order;
}

TEST(PanelSort, EqualNamesKeepTheirListingOrder) {
    // The three names differ only in case and count as equal, so this order survives only if the
    // sort is stable.
    const QList<FileItem> items{item("Readme"), item("README"), item("readme")};
    EXPECT_EQ(sorted(items, QStringLiteral("name:1")), (strs({"Readme", "README", "readme"})));
}

TEST(PanelModel, RowsFilterHiddenItemsAndPutTheParentFirst) {
    PanelModel model;
    model.setListing({item(".profile"), item("b"), item("a", true)});
    FileItem parent = item("..", true);
    parent.isParent = true;
    model.setParentRow(parent);
    model.rebuild();
    // The parent row, folder a and file b remain; .profile is hidden by default.
    ASSERT_EQ(model.count(), 3);
    EXPECT_TRUE(model.isParentRow(0));
    EXPECT_EQ(model.item(1).name, QByteArray("a"));
    EXPECT_EQ(model.item(2).name, QByteArray("b"));
    model.setShowHidden(true);
    model.setParentRow(std::nullopt);
    model.rebuild();
    EXPECT_EQ(model.count(), 3);
    // Without a parent row the order is a, .profile, b, so the hidden file is row 1.
    EXPECT_EQ(model.rowOf(".profile"), 1);
    EXPECT_EQ(model.index(1, PanelModel::sizeColumn).data().toString(), QStringLiteral("0 bytes"));
    EXPECT_EQ(model.index(0, PanelModel::sizeColumn).data().toString(), QStringLiteral("<DIR>"));
    // A measured size replaces <DIR> at once, with no rebuild in between.
    model.setFolderSize("a", 2000);
    EXPECT_EQ(model.index(0, PanelModel::sizeColumn).data().toString(), QStringLiteral("2 KB"));
}
