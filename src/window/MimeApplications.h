#pragma once

#include "preview/DesktopEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One application of the desktop: its desktop file id
// ("org.example.Viewer.desktop") and its entry.
struct DesktopApplication {
    QString id;
    DesktopEntry entry;
};

// The desktop's applications and which of them open which types, by the
// freedesktop rules: the desktop entries under "applications" in
// XDG_DATA_HOME and XDG_DATA_DIRS (the first folder holding an id wins;
// Hidden entries hide that id everywhere below), and the mimeapps.list files
// of XDG_CONFIG_HOME, XDG_CONFIG_DIRS, then those data folders, each
// preceded by its desktop-specific form for every name in
// XDG_CURRENT_DESKTOP. A snapshot: read once by load().
class MimeApplications {
public:
    static MimeApplications load();

    // The applications for `mimeType`, best first: the Default Applications
    // and Added Associations of each mimeapps.list in turn, except those an
    // earlier file's Removed Associations took away, then the entries whose
    // MimeType lists the type, an alias of it or a type it is a subclass of
    // (the type's own first), except the removed ones. Only entries that
    // can be shown and take files. "application/octet-stream", which every
    // file is a subclass of, counts only when it is the type itself.
    QList<DesktopApplication> forType(const QString& mimeType) const;
    // Every application that can be shown and takes files, by name.
    QList<DesktopApplication> all() const;
    // The application with this id, if it is there and can be shown.
    std::optional<DesktopApplication> find(const QString& id) const;

    // Starts `application` on the local file `file` without waiting for it,
    // as its desktop entry says (in a terminal when it asks for one, never
    // through a shell). An empty text once it has started, else why not.
    static QString start(const DesktopApplication& application, const QByteArray& file);

    // The type of the local file `path`, from its name and first bytes
    // (the name as bytes: it need not be UTF-8).
    static QString typeOfFile(const QByteArray& path);

private:
    struct ListFile {
        QHash<QString, QStringList> defaults;
        QHash<QString, QStringList> added;
        QHash<QString, QStringList> removed;
        // The index of the data folder it lies in; -1 in a config folder.
        // Its associations reach only entries of that folder or a later one.
        int dataFolder = -1;
    };
    struct Entry {
        DesktopApplication application;
        int dataFolder = 0;
    };

    const Entry* usable(const QString& id) const;

    QHash<QString, Entry> m_entries;
    QList<ListFile> m_lists;
};
