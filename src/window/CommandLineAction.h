#pragma once

#include "base/Location.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What a command typed into the command line under the panels does: a cd of
// its own moves the panel (no shell could move it), anything else runs in a
// terminal window in the panel's folder.
struct CommandLineAction {
    enum class Kind { runInTerminal, moveTo, refuse };
    Kind kind = Kind::runInTerminal;
    Location to;         // moveTo
    QString message;     // refuse: what went wrong, and why below
    QString informative; //

    // For `command` typed while the panel shows `folder`; `previous` is where
    // "cd -" goes. "cd" alone and "cd ~" lead home; a relative path leads
    // below `folder` with ".." taken away textually, as a shell's cd does. A
    // local folder that is not there is refused. A cd joined with more
    // (`cd x && make`) is a command for the shell.
    static CommandLineAction of(const QString& command, const Location& folder,
                                const std::optional<Location>& previous);
};

// The user's shell and how a terminal is told to run a command in it.
namespace CommandLineShell {
// $SHELL when it names an executable by its absolute path, else /bin/sh.
QByteArray program();
// The program and arguments for the terminal's "-e": the shell gets exactly
// "-c" and `command` as two arguments of its own (no other shell reads the
// text), inside a fixed /bin/sh script that then shows the exit status and
// keeps the window until Return, so the output can be read.
QList<QByteArray> terminalCommand(const QByteArray& shell, const QString& command);
// A file Return offers to run: a regular file (after links) that this user
// may execute and that starts as a program does ("#!" or an ELF header).
// The execute bit alone is not enough: on FAT and many network shares
// every file has it.
bool isProgram(const QByteArray& path);
} // namespace CommandLineShell
