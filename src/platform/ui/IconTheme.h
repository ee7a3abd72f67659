#pragma once

#include <QString>

// The icon theme the type icons come from.
namespace IconTheme {
// The theme the package depends on (adwaita-icon-theme), so that type icons
// show on a desktop that names no theme of its own.
inline const QString packagedTheme = QStringLiteral("Adwaita");

// Whether the desktop names a theme of its own: Qt's generic platform theme
// (a bare X session, a window manager without a desktop) answers "hicolor",
// which only holds application icons, or nothing at all.
bool desktopSetsTheme();

// Makes the packaged theme Qt's fallback when the desktop names no theme, so
// QIcon::fromTheme finds "folder", "text-x-generic" and the rest there. A
// desktop's own theme is left alone, fallback included. Call once, after the
// QApplication exists (the platform theme answers only then).
void useFallbackWhenUnset();
} // namespace IconTheme
