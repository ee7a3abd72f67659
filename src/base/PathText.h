#pragma once

#include <QByteArray>
#include <QString>

// A byte path as text a person can read and edit in a settings file, and
// back. Valid UTF-8 stays as it is; "%", control characters and every byte
// that is not part of valid UTF-8 become "%" and two upper-case hexadecimal
// digits, so any byte string comes back unchanged.
namespace PathText {
QString encoded(const QByteArray& path);
// A "%" not followed by two hexadecimal digits is kept as it is, so a text
// typed by hand with a bare "%" still means what it shows.
QByteArray decoded(const QString& text);
} // namespace PathText
