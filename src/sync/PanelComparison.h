#pragma once

#include "files/FileItem.h"

#include <QByteArrayList>
#include <QList>
#include <QSet>

#include <optional>

// Compares the items two panels show, one folder level only: an item is
// marked when the other panel has nothing of that name, when one is a folder
// and the other is not, or when two files differ by size, or by time beyond
// a tolerance (by content instead of time when asked). Folders on both sides
// are not looked into.
namespace PanelComparison {
struct Result {
    QSet<QByteArray> left;
    QSet<QByteArray> right;
};

// `contentDiffers`: the names of equally sized files whose contents differ;
// none to compare by size and time.
Result compare(const QList<FileItem>& left, const QList<FileItem>& right,
               const std::optional<QSet<QByteArray>>& contentDiffers = std::nullopt,
               qint64 toleranceMs = 2000);
// The names whose files a comparison by content must read: files (not
// links) on both sides with equal sizes.
QByteArrayList contentCandidates(const QList<FileItem>& left, const QList<FileItem>& right);
// The notice under one panel: "Differs from the other panel: 3 of 10".
QString notice(int differing, int shown);
// Whether a panel's notice is one of these.
bool isNotice(const QString& text);
} // namespace PanelComparison
