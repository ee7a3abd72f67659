/*
 * Works out which desktop applications open a file type, and starts one. load() reads the
 * mimeapps.list files into m_lists and the desktop entries into m_entries, and the lookups answer
 * from those two. The order of m_lists is the order of precedence, which forType() follows as it
 * stands. usable() is the filter the lookups share; typeOfFile() supplies a type name to ask for,
 * and start() launches a chosen application.
 */
#include "window/MimeApplications.h"

#include "base/UniqueFd.h"
#include "preview/TextEditorLauncher.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QMimeDatabase& database() {
    static const QMimeDatabase db;
    return db;
}

// The type's canonical name, so that an alias in a file matches.
QString canonical(const QString& type) {
    const QMimeType found = database().mimeTypeForName(type);
    return found.isValid() ? found.name() : type;
}

// The groups of a mimeapps.list that are asked for, as type → desktop ids.
QHash<QString, QHash<QString, QStringList>> readGroups(const QString& path) {
    QHash<QString, QHash<QString, QStringList>> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            group = QString::fromUtf8(line.mid(1, line.size() - 2));
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0 || group.isEmpty())
            continue;
        const QString type = canonical(QString::fromUtf8(line.left(equals).trimmed()));
        // Lines for an alias and for the canonical name land in one list, in file order. The
        // trailing semicolon of a.desktop;b.desktop; adds no empty id.
        QStringList& ids = groups[group][type];
        for (const QString& id :
             QString::fromUtf8(line.mid(equals + 1)).split(u';', Qt::SkipEmptyParts))
            ids << id.trimmed();
    }
    return groups;
}

QStringList desktopNames() {
    QStringList names;
    for (const QString& name :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        names << name.toLower();
    return names;
}
} // namespace

QString MimeApplications::start(const DesktopApplication& application, const QByteArray& file) {
    const QString title =
        application.entry.name.isEmpty() ? application.id : application.entry.name;
    const std::optional<QStringList> command =
        TextEditorLauncher::entryCommand(application.id, file);
    if (!command || command->isEmpty()) {
        // Decoding invalid UTF-8 puts in replacement characters, so the bytes differ after the
        // round trip. The test only picks the message once no command could be had.
        if (QString::fromUtf8(file).toUtf8() != file)
            return QStringLiteral("“%1” takes file names that must be valid UTF-8, and this "
                                  "one is not.")
                .arg(title);
        return QStringLiteral("The desktop entry of “%1” cannot be read.").arg(title);
    }
    // No shell: the program and its arguments as the entry's Exec line says.
    if (!QProcess::startDetached(command->first(), command->mid(1)))
        return QStringLiteral("“%1” could not be started (“%2”).").arg(title, command->first());
    return QString();
}

MimeApplications MimeApplications::load() {
    MimeApplications apps;
    const QStringList dataFolders =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    const QStringList configFolders =
        QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QStringList desktops = desktopNames();

    // Appends in order of precedence: the desktop-specific files as XDG_CURRENT_DESKTOP names
    // them, then the folder's plain mimeapps.list. A file that cannot be opened adds an empty
    // list, which has no effect.
    const auto addLists = [&](const QString& folder, int dataFolder) {
        for (const QString& desktop : desktops) {
            // A desktop-specific file may only name defaults.
            ListFile list;
            list.dataFolder = dataFolder;
            list.defaults = readGroups(folder + u'/' + desktop + QStringLiteral("-mimeapps.list"))
                                .value(QStringLiteral("Default Applications"));
            apps.m_lists << list;
        }
        const auto groups = readGroups(folder + QStringLiteral("/mimeapps.list"));
        ListFile list;
        list.dataFolder = dataFolder;
        list.defaults = groups.value(QStringLiteral("Default Applications"));
        list.added = groups.value(QStringLiteral("Added Associations"));
        list.removed = groups.value(QStringLiteral("Removed Associations"));
        apps.m_lists << list;
    };
    // Config folders have to enter m_lists before the data folders, so that their choices are met
    // first; the -1 lets their removals reach entries of every data folder.
    for (const QString& folder : configFolders)
        addLists(folder, -1);

    QSet<QString> seen;
    for (int index = 0; index < dataFolders.size(); ++index) {
        const QString root = dataFolders[index] + QStringLiteral("/applications");
        addLists(root, index);
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id is the path below "applications" with "/" as "-".
            QString id = QDir(root).relativeFilePath(path);
            // A file at applications/tools/viewer.desktop gets the id tools-viewer.desktop.
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            // The id is noted before the file is opened and parsed, so one that cannot be read
            // still hides the same id in later folders.
            seen.insert(id);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const std::optional<DesktopEntry> entry = DesktopEntry::parse(file.readAll());
            if (entry)
                apps.m_entries.insert(id, Entry{{id, *entry}, index});
        }
    }
    return apps;
}

// The returned pointer lies inside m_entries and holds only while that hash is unchanged. An entry
// without a type counts as an application.
const MimeApplications::Entry* MimeApplications::usable(const QString& id) const {
    const auto found = m_entries.constFind(id);
    if (found == m_entries.cend())
        return nullptr;
    const DesktopEntry& entry = found->application.entry;
    const bool application = entry.type.isEmpty() || entry.type == QLatin1String("Application");
    if (!application || entry.hidden || entry.noDisplay || !entry.takesFiles())
        return nullptr;
    return &*found;
}

QList<DesktopApplication> MimeApplications::forType(const QString& mimeType) const {
    const QMimeType asked = database().mimeTypeForName(mimeType);
    // The type itself stands before its ancestors, so an application for the exact type outranks
    // one known only for a parent type; removeDuplicates() keeps the first of equal names.
    QStringList types{canonical(mimeType)};
    if (asked.isValid()) {
        for (const QString& ancestor : asked.allAncestors()) {
            if (ancestor != QLatin1String("application/octet-stream"))
                types << canonical(ancestor);
        }
    }
    types.removeDuplicates();

    QList<DesktopApplication> out;
    QSet<QString> taken;
    // Removals by id, with the first data folder they reach (-1: all).
    QHash<QString, int> removed;
    // A removal read in data folder 1 hides entries of folders 1, 2 and later but not of folder 0;
    // one from a config folder, stored as -1, hides them all.
    const auto isRemoved = [&](const QString& id, int dataFolder) {
        const auto found = removed.constFind(id);
        return found != removed.cend() && (*found < 0 || dataFolder >= *found);
    };
    const auto take = [&](const QString& id) {
        const Entry* entry = usable(id);
        if (!entry || taken.contains(id) || isRemoved(id, entry->dataFolder))
            return;
        taken.insert(id);
        out << entry->application;
    };
    for (const QString& type : types) {
        // Removals hold for one type at a time, while taken lasts for the whole call, so no
        // application is listed twice.
        removed.clear();
        for (const ListFile& list : m_lists) {
            for (const QString& id : list.defaults.value(type))
                take(id);
            for (const QString& id : list.added.value(type))
                take(id);
            // Read after this file's own defaults and additions, so a removal affects later files
            // and the listing entries below, not what this file has just named. The first file to
            // remove an id sets its reach, and later ones leave that as it is.
            for (const QString& id : list.removed.value(type)) {
                if (!removed.contains(id))
                    removed.insert(id, list.dataFolder);
            }
        }
        // The entries that list the type themselves, by data folder, then name.
        QList<const Entry*> listing;
        for (const Entry& entry : m_entries) {
            for (const QString& listed : entry.application.entry.mimeTypes) {
                if (canonical(listed) == type) {
                    listing << &entry;
                    break;
                }
            }
        }
        // m_entries is a hash without a fixed order, so the sort makes the result repeatable;
        // within one data folder the id decides, not the displayed name.
        std::sort(listing.begin(), listing.end(), [](const Entry* a, const Entry* b) {
            if (a->dataFolder != b->dataFolder)
                return a->dataFolder < b->dataFolder;
            return a->application.id < b->application.id;
        });
        for (const Entry* entry : listing)
            take(entry->application.id);
    }
    return out;
}

QList<DesktopApplication> MimeApplications::all() const {
    QList<DesktopApplication> out;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (usable(it.key()))
            out << it->application;
    }
    // Equal names fall back to the id, since the order of the hash would otherwise decide between
    // them.
    std::sort(out.begin(), out.end(), [](const DesktopApplication& a, const DesktopApplication& b) {
        const int byName = QString::localeAwareCompare(a.entry.name, b.entry.name);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return out;
}

std::optional<DesktopApplication> MimeApplications::find(const QString& id) const {
    const Entry* entry = usable(id);
    if (!entry)
        return std::nullopt;
    return entry->application;
}

QString MimeApplications::typeOfFile(const QByteArray& path) {
    // The first bytes, read by the path's own bytes, for the content rules.
    QByteArray head;
    // O_NONBLOCK keeps the open from waiting on a named pipe without a writer, and O_NOCTTY keeps
    // a terminal device from becoming the controlling terminal. If the open fails, head stays
    // empty and only the name is left to go by.
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    if (fd.valid() && ::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode))
        return QStringLiteral("inode/directory");
    if (fd.valid()) {
        head.resize(4096);
        const ssize_t got = ::read(fd.get(), head.data(), size_t(head.size()));
        // Only bytes really read may count as content: a failed read returns -1 and empties head.
        head.truncate(got > 0 ? got : 0);
    }
    // Without a slash lastIndexOf() gives -1, so the name starts at 0 and is the whole path.
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = QString::fromUtf8(path.mid(slash + 1));
    return database().mimeTypeForFileNameAndData(name, head).name();
}
