/*
 * Builds an editor command line for one file and starts it as a separate process. open() runs
 * xdg-mime and treats its output as a desktop entry id for entryCommand(); when that gives no
 * command, fallbackCommand() builds one from the environment. Both return the program and its
 * arguments as a list, so spaces or quotes in a file name need no escaping. start() launches that
 * list, and its message, or an earlier one from open(), goes to the caller's callback.
 */
#include "preview/TextEditorLauncher.h"

#include "preview/DesktopEntry.h"

#include <QProcess>
#include <QStandardPaths>

namespace {
// TERMINAL is looked up as one program name, so a value with arguments, such as "xterm -bw 2", is
// not found and gives way to x-terminal-emulator. That name is not looked up here; start() does
// it.
QStringList terminalPrefix() {
    QString terminal = qEnvironmentVariable("TERMINAL");
    if (terminal.isEmpty() || QStandardPaths::findExecutable(terminal).isEmpty())
        terminal = QStringLiteral("x-terminal-emulator");
    return {terminal, QStringLiteral("-e")};
}

QString start(const QStringList& command) {
    if (command.isEmpty())
        return QStringLiteral("No text editor is set up.");
    // An absolute path goes straight to startDetached(), which reports its own failure below. For
    // {"x-terminal-emulator", "-e", "vim", "/a.txt"} the missing program is item 0 and the editor
    // to name is item 2.
    if (QStandardPaths::findExecutable(command.first()).isEmpty() &&
        !command.first().startsWith(u'/')) {
        // The editor runs inside a terminal, and it is the terminal that is missing.
        if (command.size() > 2 && command[1] == QLatin1String("-e"))
            return QStringLiteral("No terminal was found to run the editor “%1” in (“%2”).")
                .arg(command[2], command.first());
        return QStringLiteral("The text editor “%1” was not found.").arg(command.first());
    }
    if (!QProcess::startDetached(command.first(), command.mid(1)))
        return QStringLiteral("The text editor “%1” could not be started.").arg(command.first());
    return QString();
}
} // namespace

TextEditorLauncher::TextEditorLauncher(QObject* parent)
    : QObject(parent) {}

std::optional<QStringList> TextEditorLauncher::fallbackCommand(const QByteArray& file) {
    QString editor = qEnvironmentVariable("VISUAL");
    if (editor.trimmed().isEmpty())
        editor = qEnvironmentVariable("EDITOR");
    const QStringList words = QProcess::splitCommand(editor);
    const QString path = QString::fromUtf8(file);
    // Bytes that are not UTF-8 turn into replacement characters, so converting back gives
    // different bytes and no command is made.
    if (words.isEmpty() || path.toUtf8() != file)
        return std::nullopt;
    return terminalPrefix() + words + QStringList{path};
}

std::optional<QStringList> TextEditorLauncher::entryCommand(const QString& id,
                                                            const QByteArray& file) {
    const std::optional<DesktopEntry> entry = DesktopEntry::find(id);
    if (!entry)
        return std::nullopt;
    std::optional<QStringList> command = entry->command(file);
    if (command && entry->terminal)
        command = terminalPrefix() + *command;
    return command;
}

void TextEditorLauncher::open(const QByteArray& file, Done done) {
    auto* query = new QProcess(this);
    query->setProcessChannelMode(QProcess::SeparateChannels);
    // Reached once per query, from either signal below. The query is freed with deleteLater()
    // because this runs inside its own signal.
    const auto finish = [query, file, done = std::move(done)] {
        const QString id = QString::fromUtf8(query->readAllStandardOutput()).trimmed();
        query->deleteLater();
        std::optional<QStringList> command;
        if (!id.isEmpty())
            command = entryCommand(id, file);
        if (!command)
            command = fallbackCommand(file);
        // fallbackCommand() also returns nothing for a bad name, so this cause must be ruled out
        // before blaming a missing editor.
        if (!command && QString::fromUtf8(file).toUtf8() != file) {
            // Handing over a mangled name could open, or create, another file.
            done(QStringLiteral("The file's name is not valid UTF-8, and the editor "
                                "takes file names that must be."));
            return;
        }
        if (!command) {
            done(QStringLiteral("No text editor is set up: the desktop names none for "
                                "plain text, and neither VISUAL nor EDITOR is set."));
            return;
        }
        done(start(*command));
    };
    connect(query, &QProcess::finished, this, finish);
    connect(query, &QProcess::errorOccurred, this, [query, finish](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished(); handling them here too would
        // call `done` twice.
        if (error == QProcess::FailedToStart)
            finish(); // no xdg-utils: the environment's editor still works
    });
    query->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                              QStringLiteral("text/plain")});
}
