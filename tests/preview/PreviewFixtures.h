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
// A looping 2 × 2 GIF of two frames, 100 ms each: all red, then all blue.
// Qt writes no GIFs, so the bytes are laid down by hand.
QByteArray animatedGif();
// A PDF of `pages` pages.
QByteArray pdf(int pages);
void write(const QByteArray& path, const QByteArray& bytes);
} // namespace PreviewFixtures
