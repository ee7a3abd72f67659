#pragma once

#include <QByteArray>

// The download mark: where a file came from, so that the desktop treats it
// with the care due to downloads. On Linux this is the freedesktop origin
// attribute user.xdg.origin.url (a location, never a password).
namespace Quarantine {
extern const char* const attributeName;

// The mark of `path` (following links); empty when it has none or it
// changed while being read.
QByteArray read(const QByteArray& path);
// Sets the mark on `path` itself, not on what a link points to. Returns
// false when the file system refuses (links cannot carry user attributes).
bool write(const QByteArray& path, const QByteArray& value);
} // namespace Quarantine
