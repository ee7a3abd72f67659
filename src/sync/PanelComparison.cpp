/*
 * Compares two item lists by name and collects the names to mark on each side. compare indexes
 * both lists, walks the left index for items that differ or stand alone, then the right one for
 * items the left lacks. contentCandidates picks the names worth reading beforehand, and the set of
 * differing names found by that reading can be passed back into compare. The notice texts come
 * from two helpers used both to build and to recognize them.
 */
#include "sync/PanelComparison.h"

#include <QHash>
#include <QString>

#include <cstdlib>

namespace {

// The map points into `items`, so the list must stay alive and unmodified while the map is used.
// If a name occurs twice, the later item wins.
QHash<QByteArray, const FileItem*> byName(const QList<FileItem>& items) {
    QHash<QByteArray, const FileItem*> names;
    for (const FileItem& item : items) {
        if (!item.isParent)
            names.insert(item.name, &item);
    }
    return names;
}

// The order of the tests matters: kind first, then size, then content or time. The content set
// speaks only of equally sized files, so a size difference has to be settled before it is asked.
bool differ(const FileItem& a, const FileItem& b,
            const std::optional<QSet<QByteArray>>& contentDiffers, qint64 tolerance) {
    if (a.isDirectory != b.isDirectory || a.isSymlink != b.isSymlink)
        return true;
    if (a.isDirectory)
        return false;
    if (a.size != b.size)
        return true;
    if (contentDiffers && !a.isSymlink)
        return contentDiffers->contains(a.name);
    // With one time missing the items differ; with both missing they count as equal.
    if (!a.modified || !b.modified)
        return a.modified.has_value() != b.modified.has_value();
    // msecsTo is negative when b is the earlier one, hence the absolute value. With a tolerance of
    // 2000, times 2000 ms apart are equal and 2001 ms apart differ.
    return std::llabs(a.modified->msecsTo(*b.modified)) > tolerance;
}

QString noneDiffers() {
    return QStringLiteral("Nothing differs from the other panel");
}

QString differsPrefix() {
    return QStringLiteral("Differs from the other panel: ");
}

} // namespace

namespace PanelComparison {

Result compare(const QList<FileItem>& left, const QList<FileItem>& right,
               const std::optional<QSet<QByteArray>>& contentDiffers, qint64 toleranceMs) {
    const QHash<QByteArray, const FileItem*> rightNames = byName(right);
    const QHash<QByteArray, const FileItem*> leftNames = byName(left);
    Result result;
    for (const auto* item : leftNames) {
        const FileItem* other = rightNames.value(item->name);
        if (!other || differ(*item, *other, contentDiffers, toleranceMs)) {
            result.left.insert(item->name);
            if (other)
                result.right.insert(item->name);
        }
    }
    // Names on both sides were settled by the first loop, so only those the left lacks are added
    // here.
    for (const auto* item : rightNames) {
        if (!leftNames.contains(item->name))
            result.right.insert(item->name);
    }
    return result;
}

QByteArrayList contentCandidates(const QList<FileItem>& left, const QList<FileItem>& right) {
    const QHash<QByteArray, const FileItem*> rightNames = byName(right);
    QByteArrayList names;
    for (const FileItem& item : left) {
        if (item.isParent || item.isDirectory || item.isSymlink)
            continue;
        const FileItem* other = rightNames.value(item.name);
        // Files of unequal size are left out because differ marks them by size without needing
        // their contents.
        if (other && !other->isDirectory && !other->isSymlink && other->size == item.size)
            names << item.name;
    }
    return names;
}

QString notice(int differing, int shown) {
    if (differing == 0)
        return noneDiffers();
    return differsPrefix() + QStringLiteral("%1 of %2").arg(differing).arg(shown);
}

bool isNotice(const QString& text) {
    // The prefix alone is tested, because the counts after it vary.
    return text == noneDiffers() || text.startsWith(differsPrefix());
}

} // namespace PanelComparison
