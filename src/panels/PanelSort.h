#pragma once

#include "files/FileItem.h"
#include "panels/SortDescriptor.h"

#include <QHash>
#include <QList>

#include <vector>

class QCollator;

namespace PanelSort {
// Orders `rows` (indices into `items`) with a stable sort: folders before
// everything else whatever the direction, then the descriptor's key, then the
// names in natural order (locale-aware, case-insensitive, digit runs by value:
// file2 before file10). Descending reverses the key and the name tie-break, but
// never the folders-first rule. Folder sizes come from `folderSizes` by name;
// an unmeasured folder counts as -1.
void sort(std::vector<int>& rows, const QList<FileItem>& items, const SortDescriptor& order,
          const QHash<QByteArray, qint64>& folderSizes);

// The natural name comparison of this thread (a collator is not thread-safe).
// In the C locale Qt's collator compares code points and ignores numeric mode,
// so that locale gets the root collation rules instead.
QCollator& collator();
} // namespace PanelSort
