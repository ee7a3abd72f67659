#pragma once

#include <QByteArray>
#include <QString>

// Which view shows an item. Chosen from what the file holds (shared-mime-
// info's magic through QMimeDatabase), never from its name alone: a PNG
// named notes.txt shows as an image.
enum class PreviewKind { folder, image, text, pdf, other };

struct PreviewType {
    PreviewKind kind = PreviewKind::other;
    QString mimeName;    // "image/png"; "inode/directory" for folders
    QString description; // the type as people read it ("PNG image")
};

namespace PreviewTypes {
// Examines `path` (a link is followed): a folder, or the first bytes of a
// regular file. Devices, pipes and sockets are never read and show as other.
PreviewType of(const QByteArray& path);
// The choice for a regular file whose first bytes are `head`.
PreviewType ofContent(const QByteArray& head);
} // namespace PreviewTypes
