/*
 * Turns a typed line into an action by splitting it into words and sorting out the cases in which
 * a panel can follow a cd. Whatever is not a plain cd falls through to the default action, which
 * runs in a terminal. Destinations pass through one check that refuses a local path that is no
 * folder. The shell functions below pick the user's shell, build the terminal's argument list and
 * tell programs from other files by their first bytes.
 */
#include "window/CommandLineAction.h"

#include "base/Error.h"
#include "base/FileStatus.h"
#include "base/HomeFolder.h"
#include "base/UniqueFd.h"
#include "tasks/ShellWords.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
CommandLineAction refusal(const QString& message, const QString& informative = {}) {
    CommandLineAction action;
    action.kind = CommandLineAction::Kind::refuse;
    action.message = message;
    action.informative = informative;
    return action;
}

CommandLineAction moveTo(const Location& to) {
    // Only local destinations are checked here; one elsewhere is accepted as it stands. An
    // existing file gives the ENOTDIR text, a missing path the ENOENT one.
    if (to.isLocal() && !FileStatus::isFolder(to.path()))
        return refusal(QStringLiteral("cd: \u201C") + QFile::decodeName(to.path()) +
                           QStringLiteral("\u201D is no folder"),
                       FileStatus::exists(to.path()) ? Error::posix(ENOTDIR).description()
                                                     : Error::posix(ENOENT).description());
    CommandLineAction action;
    action.kind = CommandLineAction::Kind::moveTo;
    action.to = to;
    return action;
}
} // namespace

CommandLineAction CommandLineAction::of(const QString& command, const Location& folder,
                                        const std::optional<Location>& previous) {
    using Outcome = ShellWords::Reading::Outcome;
    const ShellWords::Reading reading = ShellWords::split(command);
    // Without a successful split there are no words to rely on, so the trimmed text decides. The
    // space in "cd " keeps a command such as "cdrom" from matching.
    const bool startsWithCd = reading.outcome == Outcome::words
                                  ? reading.words.value(0) == "cd"
                                  : command.trimmed() == QLatin1String("cd") ||
                                        command.trimmed().startsWith(QLatin1String("cd "));
    if (!startsWithCd || reading.outcome == Outcome::needsShell)
        return {};
    if (reading.outcome == Outcome::unreadable)
        return refusal(QStringLiteral("cd: the folder cannot be read from the line"), reading.why);
    QList<QByteArray> arguments = reading.words.mid(1);
    // value(0) yields an empty array when there are no arguments, so a bare cd gets past this to
    // the home folder.
    if (arguments.value(0) == "--")
        arguments.removeFirst();
    if (arguments.size() > 1)
        return refusal(QStringLiteral("cd: too many arguments"));
    if (arguments.isEmpty())
        return moveTo(Location::local(HomeFolder::path()));
    const QByteArray& path = arguments.first();
    if (path == "-") {
        if (!previous)
            return refusal(QStringLiteral("cd: there is no previous folder yet"));
        return moveTo(*previous);
    }
    if (path.isEmpty())
        return moveTo(folder);
    return moveTo(path.startsWith('/') ? folder.withPath(path).standardized()
                                       : folder.appending(path).standardized());
}

namespace CommandLineShell {

QByteArray program() {
    const QByteArray shell = qgetenv("SHELL");
    // Execute permission on a folder means it may be searched, so access() alone would accept one.
    if (shell.startsWith('/') && ::access(shell.constData(), X_OK) == 0 &&
        !FileStatus::isFolder(shell))
        return shell;
    return QByteArrayLiteral("/bin/sh");
}

QList<QByteArray> terminalCommand(const QByteArray& shell, const QString& command) {
    // $1 is the shell and $2 the command: both are arguments, never text of
    // this script.
    static const QByteArray hold =
        "\"$1\" -c \"$2\"; status=$?; "
        "printf '\\n[exit status %d. Press Return to close this window.]' \"$status\"; "
        "read -r answer";
    // The word after the script becomes $0, which is why "sh" stands before the two real
    // arguments.
    return {QByteArrayLiteral("/bin/sh"),
            QByteArrayLiteral("-c"),
            hold,
            QByteArrayLiteral("sh"),
            shell,
            command.toUtf8()};
}

bool isProgram(const QByteArray& path) {
    if (::access(path.constData(), X_OK) != 0)
        return false;
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer. The type is then taken
    // from the descriptor, so it describes the same file the bytes are read from.
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    char start[4] = {};
    const ssize_t got = ::read(fd.get(), start, sizeof start);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    return (got >= 2 && start[0] == '#' && start[1] == '!') ||
           (got == 4 && QByteArray(start, 4) == "\x7f"
                                                "ELF");
}

} // namespace CommandLineShell
