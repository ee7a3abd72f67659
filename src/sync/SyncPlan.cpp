/*
 * Chooses an action for each row of a comparison from the mode, adds the chosen actions up, and
 * words the sum as a sentence. apply writes the actions into the rows, summarize reads them from
 * there, and describe works from the summary alone. After a row's action changes, the summary has
 * to be made again.
 */
#include "sync/SyncPlan.h"

#include "base/ByteCountFormatter.h"

#include <QStringList>

namespace {

using Difference = SyncRow::Difference;

QString items(int count) {
    return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
}

} // namespace

namespace SyncPlan {

SyncAction defaultAction(const SyncRow& row, Mode mode) {
    // Tested before the mode, so a mirror does not replace an item by one of another kind either.
    if (row.difference == Difference::kindDiffers)
        return SyncAction::none;
    switch (mode) {
    case Mode::updateBoth:
        switch (row.difference) {
        case Difference::leftOnly:
        case Difference::leftNewer:
            return SyncAction::copyRight;
        case Difference::rightOnly:
        case Difference::rightNewer:
            return SyncAction::copyLeft;
        // Only `differs` gets here: neither side is newer, so there is no telling which to keep.
        default:
            return SyncAction::none;
        }
    case Mode::mirrorRight:
        // The source side alone decides, not which item is newer: a rightNewer row is still
        // overwritten from the left. A row without a left item exists only on the right and is
        // deleted there.
        return row.left ? SyncAction::copyRight : SyncAction::deleteRight;
    case Mode::mirrorLeft:
        return row.right ? SyncAction::copyLeft : SyncAction::deleteLeft;
    }
    return SyncAction::none;
}

void apply(SyncRows& rows, Mode mode) {
    // Replaces whatever action a row had, including one set by hand.
    for (SyncRow& row : rows)
        row.action = defaultAction(row, mode);
}

Summary summarize(const SyncRows& rows) {
    Summary summary;
    for (const SyncRow& row : rows) {
        switch (row.action) {
        case SyncAction::none:
            ++summary.unchanged;
            break;
        case SyncAction::copyRight:
            ++summary.copiesRight;
            // A copy must have its source entry, as it is read here without a test. Both tree
            // readers give folders size 0, so a folder adds to the count but not to the bytes.
            summary.bytesRight += row.left->size;
            break;
        case SyncAction::copyLeft:
            ++summary.copiesLeft;
            summary.bytesLeft += row.right->size;
            break;
        case SyncAction::deleteLeft:
            ++summary.deletesLeft;
            break;
        case SyncAction::deleteRight:
            ++summary.deletesRight;
            break;
        }
    }
    return summary;
}

QString describe(const Summary& summary) {
    const QString unchanged =
        summary.unchanged == 1 ? QStringLiteral("1 item left as it is")
                               : QStringLiteral("%1 items left as they are").arg(summary.unchanged);
    if (summary.isEmpty())
        return summary.unchanged == 0
                   ? QStringLiteral("Nothing to do.")
                   : QStringLiteral("Nothing to do; ") + unchanged + QLatin1Char('.');
    QStringList parts;
    if (summary.copiesRight > 0)
        parts << QStringLiteral("copy %1 (%2) to the right")
                     .arg(items(summary.copiesRight),
                          ByteCountFormatter::format(summary.bytesRight));
    if (summary.copiesLeft > 0)
        parts << QStringLiteral("copy %1 (%2) to the left")
                     .arg(items(summary.copiesLeft), ByteCountFormatter::format(summary.bytesLeft));
    if (summary.deletesRight > 0)
        parts << QStringLiteral("delete %1 on the right").arg(items(summary.deletesRight));
    if (summary.deletesLeft > 0)
        parts << QStringLiteral("delete %1 on the left").arg(items(summary.deletesLeft));
    QString text = parts.join(QStringLiteral(", "));
    // There is a first letter to raise because an empty summary has returned above. With one copy
    // to the right, one delete on the left and two rows left alone, the text runs "Copy 1 item
    // (...) to the right, delete 1 item on the left; 2 items left as they are."
    text[0] = text[0].toUpper();
    if (summary.unchanged > 0)
        text += QStringLiteral("; ") + unchanged;
    return text + QLatin1Char('.');
}

} // namespace SyncPlan
