#pragma once

#include <QString>

// The order of a panel's rows: a column key ("name", "ext", "size", "date")
// and a direction. Stored per panel as "key:1" (ascending) or "key:0".
struct SortDescriptor {
    QString key = QStringLiteral("name");
    bool ascending = true;

    // Split at the first ":": descending only when the part after it is exactly
    // "0"; no ":" means ascending. An empty key counts as "name".
    static SortDescriptor parse(const QString& stored);
    QString stored() const;

    friend bool operator==(const SortDescriptor&, const SortDescriptor&) = default;
};
