/*
 * Finds the snapshot path on the command line and saves a picture of a window there. write takes
 * the picture, encodes it as PNG in memory and only then opens the file, so a failed grab or
 * encoding leaves an existing file untouched.
 */
#include "app/ui/Snapshot.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
QImage picture(QWidget* window) {
    const QRect frame = window->frameGeometry();
    // A frame larger than the window means a window manager draws a title bar
    // around it; only the screen has those pixels.
    if (frame != window->geometry()) {
        if (QScreen* screen = window->screen()) {
            const QPixmap grabbed =
                screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
            // A null grab falls through to rendering the widget itself, without the title bar.
            if (!grabbed.isNull())
                return grabbed.toImage();
        }
    }
    return window->grab().toImage();
}

bool writeAll(const QByteArray& path, const QByteArray& data) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    // One write may take only part: if 4096 of 10000 bytes go out, the next call offers the
    // remaining 5904 from offset 4096. An interrupted call is repeated; a result of zero counts as
    // failure, since repeating it might never make progress.
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        written += n;
    }
    return ::close(fd) == 0;
}
} // namespace

namespace Snapshot {

std::optional<QByteArray> path(const QByteArrayList& arguments) {
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--snapshot")
            return arguments[i + 1];
    }
    return std::nullopt;
}

bool write(QWidget* window, const QByteArray& path) {
    if (!window || path.isEmpty())
        return false;
    const QImage image = picture(window);
    if (image.isNull())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    return writeAll(path, png);
}
} // namespace Snapshot
