/*
 * Sorts row indices by building one keyed record for each row, ordering the records and writing
 * their indices back over the input. The items are only read. The direction is applied in the last
 * step of the comparison, after the folder test has returned, so it cannot affect that test.
 */
#include "panels/PanelSort.h"

#include "base/NaturalOrder.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <optional>

namespace {
struct SortRow {
    int index;
    bool isDirectory;
    qint64 number; // size or date, for those keys
    // Set only when sorting by ext, which is also the only case that dereferences it.
    std::optional<QCollatorSortKey> ext;
    QCollatorSortKey name;
};

// Compares instead of subtracting, because a difference with the smallest qint64, used for missing
// dates, could overflow.
int sign(qint64 a, qint64 b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

QCollator& PanelSort::collator() {
    return NaturalOrder::collator();
}

void PanelSort::sort(std::vector<int>& rows, const QList<FileItem>& items,
                     const SortDescriptor& order, const QHash<QByteArray, qint64>& folderSizes) {
    enum class Key { name, ext, size, date } key = Key::name;
    if (order.key == QLatin1String("ext"))
        key = Key::ext;
    else if (order.key == QLatin1String("size"))
        key = Key::size;
    else if (order.key == QLatin1String("date"))
        key = Key::date;

    // Collation keys are made once per row: comparing them is a byte compare,
    // where comparing the names would decode and collate at every step.
    QCollator& c = collator();
    std::vector<SortRow> keyed;
    keyed.reserve(rows.size());
    for (int index : rows) {
        const FileItem& item = items[index];
        qint64 number = 0;
        if (key == Key::size) {
            number = item.isDirectory ? folderSizes.value(item.name, -1) : item.size;
        } else if (key == Key::date) {
            // An undated item sorts before dated ones when ascending, even before dates earlier
            // than 1970, which are negative.
            number = item.modified ? item.modified->toMSecsSinceEpoch()
                                   : std::numeric_limits<qint64>::min();
        }
        std::optional<QCollatorSortKey> ext;
        if (key == Key::ext)
            ext = c.sortKey(QString::fromUtf8(item.ext()));
        keyed.push_back(SortRow{index, item.isDirectory, number, std::move(ext),
                                c.sortKey(QString::fromUtf8(item.name))});
    }

    const bool ascending = order.ascending;
    std::stable_sort(keyed.begin(), keyed.end(), [&](const SortRow& a, const SortRow& b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        int result = 0;
        if (key == Key::ext)
            result = a.ext->compare(*b.ext);
        else if (key == Key::size || key == Key::date)
            result = sign(a.number, b.number);
        if (result == 0)
            result = a.name.compare(b.name);
        // Both directions compare strictly, so equal rows give false either way, as the sort
        // requires, and keep their incoming order.
        return ascending ? result < 0 : result > 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].index;
}
