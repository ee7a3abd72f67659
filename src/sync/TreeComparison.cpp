/*
 * Turns two path-ordered trees into the rows a synchronization works from. Both trees are walked
 * in step, and a path found on both sides is judged by kind first, then by link target, content,
 * or time and size. A judgement without a value means equal and yields no row. Contents are not
 * read here: the caller takes the candidate paths, checks them and hands back the set that
 * differs.
 */
#include "sync/TreeComparison.h"

namespace {

using Difference = SyncRow::Difference;
using Kind = SyncEntry::Kind;

// Which side is newer beyond the tolerance; none when neither is (or a
// time is missing).
std::optional<Difference> newer(const SyncEntry& left, const SyncEntry& right, qint64 tolerance) {
    if (!left.modified || !right.modified)
        return std::nullopt;
    const qint64 delta = *left.modified - *right.modified;
    // A gap of exactly the tolerance still counts as equal: with 2000, a delta of 2000 names no
    // side and 2001 gives leftNewer.
    if (delta > tolerance)
        return Difference::leftNewer;
    if (-delta > tolerance)
        return Difference::rightNewer;
    return std::nullopt;
}

std::optional<Difference> differenceOf(const QByteArray& path, const SyncEntry& left,
                                       const SyncEntry& right,
                                       const TreeComparison::Options& options) {
    if (left.kind != right.kind)
        return Difference::kindDiffers;
    if (left.kind == Kind::folder)
        return std::nullopt;
    const std::optional<Difference> byTime = newer(left, right, options.toleranceMs);
    if (left.kind == Kind::link) {
        // A server listing shows no link targets: there, a link is compared
        // by its time alone.
        if (left.linkTarget == right.linkTarget)
            return std::nullopt;
        return byTime.value_or(Difference::differs);
    }
    if (options.contentDiffers && left.size == right.size) {
        // A path missing from the set is equal whatever its times; for one in the set, the time
        // merely picks the direction.
        if (!options.contentDiffers->contains(path))
            return std::nullopt;
        return byTime.value_or(Difference::differs);
    }
    if (byTime)
        return byTime;
    if (left.size != right.size)
        return Difference::differs;
    return std::nullopt;
}

} // namespace

bool SyncRow::allows(SyncAction wanted) const {
    switch (wanted) {
    case SyncAction::none:
        return true;
    case SyncAction::copyRight:
    case SyncAction::deleteLeft:
        return left.has_value() && (!right || right->kind == left->kind);
    case SyncAction::copyLeft:
    case SyncAction::deleteRight:
        return right.has_value() && (!left || left->kind == right->kind);
    }
    return false;
}

namespace TreeComparison {

SyncRows compare(const SyncTree& left, const SyncTree& right, const Options& options) {
    SyncRows rows;
    auto l = left.begin();
    auto r = right.begin();
    while (l != left.end() || r != right.end()) {
        SyncRow row;
        // The end checks come before the key comparison so that no end iterator is read. With a, c
        // on the left and b, c on the right, this gives a as leftOnly, b as rightOnly, then
        // compares c.
        if (r == right.end() || (l != left.end() && l->first < r->first)) {
            row.path = l->first;
            row.left = l->second;
            row.difference = Difference::leftOnly;
            ++l;
        } else if (l == left.end() || r->first < l->first) {
            row.path = r->first;
            row.right = r->second;
            row.difference = Difference::rightOnly;
            ++r;
        } else {
            const std::optional<Difference> difference =
                differenceOf(l->first, l->second, r->second, options);
            row.path = l->first;
            row.left = l->second;
            row.right = r->second;
            // Both sides advance before the continue, or an equal pair would be met again forever.
            ++l;
            ++r;
            if (!difference)
                continue;
            row.difference = *difference;
        }
        rows << row;
    }
    return rows;
}

// differenceOf takes an equally sized pair missing from the checked set as equal, so a file pair
// dropped here would never be reported.
QByteArrayList contentCandidates(const SyncTree& left, const SyncTree& right) {
    QByteArrayList paths;
    for (const auto& [path, entry] : left) {
        if (entry.kind != Kind::file)
            continue;
        const auto other = right.find(path);
        if (other != right.end() && other->second.kind == Kind::file &&
            other->second.size == entry.size)
            paths << path;
    }
    return paths;
}

} // namespace TreeComparison
