#pragma once

#include <QByteArray>

// One line of a checksum file as the GNU tools write it in text mode:
// "HASH  NAME" and a line feed. A name holding a backslash, a line feed or a
// carriage return is written escaped ("\\", "\n", "\r") on a line that starts
// with a backslash, so that every name, whatever its bytes, is one line.
namespace ChecksumLine {
QByteArray format(const QByteArray& hexHash, const QByteArray& name);
// The name as sha256sum -c shows it in its report: escaped the same way,
// without the leading backslash.
QByteArray escapedName(const QByteArray& name);
bool needsEscape(const QByteArray& name);
} // namespace ChecksumLine
