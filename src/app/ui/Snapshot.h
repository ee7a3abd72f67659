#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <optional>

class QWidget;

// The screenshot mode: a picture of the main window written as PNG.
namespace Snapshot {
// The path after the first "--snapshot" that has an argument after it;
// element 0 (the executable) is skipped. A trailing "--snapshot" is ignored.
std::optional<QByteArray> path(const QByteArrayList& arguments);

// Writes the window as PNG to `path`. Where the desktop draws a frame with a
// title bar around the window, the picture is taken from the screen and
// includes it; where nothing draws one (no window manager, as under a bare X
// server) the window itself is rendered. False when there is no picture or it
// cannot be written.
bool write(QWidget* window, const QByteArray& path);
} // namespace Snapshot
