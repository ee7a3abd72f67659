#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

// Small files of every kind the viewer shows, made by the test itself.
namespace PreviewFixtures {
// A PNG of `size`, its left half red and right half blue.
QByteArray png(QSize size);
// A JPEG of `size` whose EXIF orientation says to turn it a quarter clockwise.
QByteArray jpegTurnedClockwise(QSize size);
// A PDF of `pages` pages.
QByteArray pdf(int pages);
void write(const QByteArray& path, const QByteArray& bytes);
} // namespace PreviewFixtures
