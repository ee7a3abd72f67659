#pragma once

#include <QByteArray>
#include <QString>

// Words for a shell command line that the shell reads back as exactly the
// bytes they stand for. The text of a command line is Unicode, so a byte
// that is not part of valid UTF-8 cannot stand in it as itself: it is
// written as an escape the shell decodes.
namespace ShellQuote {
enum class Dialect {
    // bash, zsh and the Korn shells: $'...' with \xHH escapes.
    ansiC,
    // Any POSIX shell (dash is /bin/sh on Debian and has no $'...'): quotes,
    // with each byte that is not UTF-8 made by printf from its octal code.
    posix,
};

// The dialect the shell at `shellPath` reads, by its program name.
Dialect dialectOf(const QByteArray& shellPath);

// One shell word for `bytes`: as it stands when it holds only characters
// no shell treats specially, else quoted in the dialect.
QString word(const QByteArray& bytes, Dialect dialect);

// A word for the item `name` given relative to the command's folder: a name
// that begins with "-" gets "./" before it, so that no program takes the
// file for an option.
QString nameWord(const QByteArray& name, Dialect dialect);
} // namespace ShellQuote
