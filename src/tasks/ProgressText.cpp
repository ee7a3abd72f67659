/*
 * Builds the short progress texts from a snapshot. line joins what amount and timing return, and
 * timing uses duration for both elapsed and remaining time. An empty string means there is nothing
 * to show yet, so line drops it and leaves no stray separator.
 */
#include "tasks/ProgressText.h"

#include "base/ByteCountFormatter.h"

#include <QStringList>

#include <cmath>

namespace ProgressText {

namespace {
const QString separator = QStringLiteral(" \u00B7 ");
}

QString duration(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, also ends here.
    if (!(seconds >= 0))
        return QStringLiteral("0:00");
    const qint64 s = qint64(std::floor(seconds));
    if (s >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60);
    return QString::asprintf("%lld:%02lld", s / 60, s % 60);
}

QString timing(const OperationProgress::Snapshot& snapshot) {
    if (snapshot.elapsed < 2)
        return {};
    QStringList parts{duration(snapshot.elapsed)};
    // A positive rate is required because the time left is divided by it.
    if (snapshot.elapsed >= 3 && snapshot.rate && *snapshot.rate > 0) {
        const double rate = *snapshot.rate;
        parts << ByteCountFormatter::format(qint64(rate)) + QStringLiteral("/s");
        if (snapshot.bytesTotal && *snapshot.bytesTotal >= snapshot.bytesDone) {
            // Rounded up, so unfinished work never shows 0:00: 2500 bytes at 1000 per second give
            // 2.5, shown as 0:03.
            const double left = std::ceil(double(*snapshot.bytesTotal - snapshot.bytesDone) / rate);
            parts << QStringLiteral("about ") + duration(left) + QStringLiteral(" left");
        }
    }
    return parts.join(separator);
}

QString amount(const OperationProgress::Snapshot& snapshot) {
    if (snapshot.bytesTotal)
        return ByteCountFormatter::format(snapshot.bytesDone) + QStringLiteral(" of ") +
               ByteCountFormatter::format(*snapshot.bytesTotal);
    if (snapshot.bytesDone > 0)
        return ByteCountFormatter::format(snapshot.bytesDone);
    if (snapshot.itemsTotal)
        return QStringLiteral("%1 of %2 items").arg(snapshot.itemsDone).arg(*snapshot.itemsTotal);
    return {};
}

QString line(const OperationProgress::Snapshot& snapshot) {
    QStringList parts;
    for (const QString& part : {amount(snapshot), timing(snapshot)})
        if (!part.isEmpty())
            parts << part;
    return parts.join(separator);
}

} // namespace ProgressText
