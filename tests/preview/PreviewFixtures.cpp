#include "PreviewFixtures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
QImage halves(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
} // namespace

namespace PreviewFixtures {

QByteArray png(QSize size) {
    return encoded(halves(size), "PNG");
}

QByteArray jpegTurnedClockwise(QSize size) {
    QByteArray jpeg = encoded(halves(size), "JPEG");
    // APP1 "Exif": a little-endian TIFF header and one IFD entry,
    // Orientation (0x0112), SHORT, value 6 = turn 90 degrees clockwise.
    const QByteArray tiff("II*\0\x08\0\0\0"
                          "\x01\0"
                          "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
                          "\0\0\0\0",
                          26);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    const int length = int(payload.size()) + 2;
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += payload;
    jpeg.insert(2, segment); // right after the start-of-image marker
    return jpeg;
}

QByteArray animatedGif() {
    QByteArray gif("GIF89a", 6);
    // Logical screen 2 × 2 with a global table of two colours: red, blue.
    gif.append("\x02\x00\x02\x00\x80\x00\x00", 7);
    gif.append("\xFF\x00\x00\x00\x00\xFF", 6);
    // Loop for ever.
    gif.append("\x21\xFF\x0B"
               "NETSCAPE2.0"
               "\x03\x01\x00\x00\x00",
               19);
    // Each frame: 10 hundredths of a second, then the whole screen in one
    // colour. Its LZW data (minimum code size 2, so 3-bit codes) is
    // clear, colour, four times over, then end: resetting the table before
    // every pixel keeps the code size from ever growing.
    const auto frame = [&gif](const char* data) {
        gif.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
        gif.append("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00", 10);
        gif.append("\x02\x04", 2);
        gif.append(data, 4);
        gif.append("\x00", 1);
    };
    frame("\x04\x41\x10\x05");
    frame("\x0C\xC3\x30\x05");
    gif.append("\x3B", 1);
    return gif;
}

QByteArray pdf(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(200, 200, QStringLiteral("Page %1").arg(page + 1));
        }
    }
    return bytes;
}

void write(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
    ::close(fd);
}
} // namespace PreviewFixtures
