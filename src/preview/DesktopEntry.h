#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The parts of a freedesktop desktop entry
// that starting it on one file needs.
struct DesktopEntry {
    QString exec;
    bool terminal = false;
    // What a chooser of applications shows and filters on (the untranslated
    // Name and Icon; MimeType's list; Type, NoDisplay and Hidden).
    QString name;
    QString icon;
    QStringList mimeTypes;
    QString type;
    bool noDisplay = false;
    bool hidden = false;

    // Whether the Exec line takes files or URLs (%f, %F, %u or %U): an entry
    // without one is a program that opens no documents.
    bool takesFiles() const;

    // Parses the [Desktop Entry] group of a .desktop file's text.
    static std::optional<DesktopEntry> parse(const QByteArray& text);
    // Finds `id` ("org.example.Editor.desktop") under the applications
    // folders of XDG_DATA_HOME and XDG_DATA_DIRS, a "-" in the id standing
    // for a subfolder as the freedesktop menu rules allow.
    static std::optional<DesktopEntry> find(const QString& id);

    // The program and its arguments for opening `file`, the Exec line's
    // quoting undone and its field codes filled in: %f/%F the path, %u/%U
    // its file URL, the other codes dropped. Never goes through a shell, so
    // nothing in a file name runs. None when the line is malformed or when
    // the path cannot be handed over unchanged (a name that is not valid
    // UTF-8, given to an entry that takes paths rather than URLs).
    std::optional<QStringList> command(const QByteArray& file) const;
};
