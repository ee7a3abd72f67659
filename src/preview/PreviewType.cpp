/*
 * Decides how an item is previewed from its file status and its first bytes. of() settles folders,
 * special files and files it cannot open by itself, and passes the first 16 KiB of a regular file
 * to ofContent(), which maps the detected MIME type to a kind.
 */
#include "preview/PreviewType.h"

#include <QMimeDatabase>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/UniqueFd.h"

namespace {
PreviewType typed(PreviewKind kind, const QMimeType& mime) {
    return {kind, mime.name(), mime.comment()};
}
} // namespace

namespace PreviewTypes {

PreviewType ofContent(const QByteArray& head) {
    const QMimeDatabase database;
    const QMimeType mime = database.mimeTypeForData(head);
    // Must come before the text test: SVG is an image type that also inherits from plain text
    // through XML.
    if (mime.name().startsWith(QLatin1String("image/")))
        return typed(PreviewKind::image, mime);
    if (mime.inherits(QStringLiteral("application/pdf")) ||
        mime.name() == QLatin1String("application/pdf"))
        return typed(PreviewKind::pdf, mime);
    // Inheritance brings in source code, scripts and other formats built on plain text.
    if (mime.inherits(QStringLiteral("text/plain")) || mime.name() == QLatin1String("text/plain"))
        return typed(PreviewKind::text, mime);
    // Empty data has a MIME type of its own that is not text, yet an empty file is shown as empty
    // text.
    if (head.isEmpty())
        return typed(PreviewKind::text, mime);
    return typed(PreviewKind::other, mime);
}

PreviewType of(const QByteArray& path) {
    const QMimeDatabase database;
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return typed(PreviewKind::other,
                     database.mimeTypeForName(QStringLiteral("application/octet-stream")));
    if (S_ISDIR(status.st_mode))
        return typed(PreviewKind::folder,
                     database.mimeTypeForName(QStringLiteral("inode/directory")));
    // Checked before opening, since merely opening a device or pipe can have effects.
    if (!S_ISREG(status.st_mode))
        return {PreviewKind::other, QString(), QStringLiteral("Special file")};
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return typed(PreviewKind::other,
                     database.mimeTypeForName(QStringLiteral("application/octet-stream")));
    QByteArray head(16 * 1024, Qt::Uninitialized);
    const ssize_t got = ::pread(fd.get(), head.data(), head.size(), 0);
    head.truncate(got > 0 ? got : 0);
    return ofContent(head);
}
} // namespace PreviewTypes
