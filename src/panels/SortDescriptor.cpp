/*
 * Converts a sort order to and from its stored text; "size:0" reads as size descending, while
 * "size", "size:" and "size:x" all read as size ascending.
 */
#include "panels/SortDescriptor.h"

SortDescriptor SortDescriptor::parse(const QString& stored) {
    SortDescriptor d;
    const qsizetype colon = stored.indexOf(QLatin1Char(':'));
    d.key = colon < 0 ? stored : stored.left(colon);
    if (d.key.isEmpty())
        d.key = QStringLiteral("name");
    d.ascending = colon < 0 || stored.mid(colon + 1) != QLatin1String("0");
    return d;
}

QString SortDescriptor::stored() const {
    return key + QLatin1Char(':') + (ascending ? QLatin1Char('1') : QLatin1Char('0'));
}
