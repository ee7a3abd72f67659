#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Opens a local file in the desktop's default plain-text editor: the
// application `xdg-mime query default text/plain` names, started as its
// desktop entry says; without one, $VISUAL or $EDITOR in a terminal
// ($TERMINAL, else x-terminal-emulator). Never waits for the editor and
// never goes through a shell.
class TextEditorLauncher : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QString& error)>;

    explicit TextEditorLauncher(QObject* parent = nullptr);

    // Asks xdg-mime in the background, then starts the editor. `done` hears
    // an empty text once the editor has started, else why it did not.
    void open(const QByteArray& file, Done done);

    // The command for `file` when the desktop names no editor: $VISUAL, else
    // $EDITOR (split into words like a command line), inside the terminal.
    static std::optional<QStringList> fallbackCommand(const QByteArray& file);
    // The command for `file` from the desktop entry `id`.
    static std::optional<QStringList> entryCommand(const QString& id, const QByteArray& file);
};
