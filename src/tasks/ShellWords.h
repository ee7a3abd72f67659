#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reads a simple shell command line back into its words, as bytes: the
// quoting ShellQuote writes ('...', "...", $'...', backslashes and the
// printf form), "~" and "~name" at the start of a word, and $NAME or
// ${NAME} from this process's environment. What only a running shell can
// do (lists, pipes, redirections, command substitution, wildcards) is
// reported instead of guessed at.
namespace ShellWords {
struct Reading {
    enum class Outcome {
        words,
        // Lists, pipes, redirections or subshells: a command for a shell.
        needsShell,
        // Something a shell would expand that is not read here.
        unreadable,
    };
    Outcome outcome = Outcome::words;
    QList<QByteArray> words;
    QString why; // for `unreadable`
};

Reading split(const QString& text);
} // namespace ShellWords
