/*
 * Fills the places button's menu and carries out what is chosen in it. entries() works out the
 * list as plain data, and rebuild() turns that list into menu actions each time the menu is about
 * to open. Place actions carry their Location as data, which placeChosen() reads to navigate,
 * while the two command entries have handlers of their own. Nothing is cached between openings, so
 * a changed hotlist or volume list shows up the next time the menu opens.
 */
#include "panels/ui/PlacesMenu.h"

#include "base/FileStatus.h"
#include "panels/Hotlist.h"
#include "panels/PanelController.h"
#include "panels/PanelDelegate.h"
#include "settings/Preferences.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QStandardPaths>
#include <QToolButton>

namespace {
// Location takes a path as bytes, so Qt's string is converted to the file system's encoding first.
Location localFolder(const QString& path) {
    return Location::local(QFile::encodeName(path));
}

// Folders without a place of their own are reported as the home folder by
// the desktop's user-dirs settings; those are left out like unknown ones. The
// path Qt names is where such a folder would be, made or not: only one that
// is there is offered, as choosing it would otherwise fail.
void addStandardFolder(QList<PlacesMenu::Entry>& entries, QStandardPaths::StandardLocation which,
                       const char* icon) {
    // Both sides of the comparison are cleaned, so a trailing slash or doubled separator cannot
    // make the home folder look like a different one.
    const QString path = QDir::cleanPath(QStandardPaths::writableLocation(which));
    if (path.isEmpty() || path == QDir::cleanPath(QDir::homePath()))
        return;
    const Location folder = localFolder(path);
    if (!FileStatus::isFolder(folder.path()))
        return;
    // The title is the folder's name on disk, so /home/me/Desktop is listed as "Desktop".
    entries.append({PlacesMenu::Entry::place, QFile::decodeName(folder.lastComponent()), folder,
                    QString::fromLatin1(icon)});
}

PlacesMenu::Entry separator() {
    return {PlacesMenu::Entry::separator, {}, {}, {}};
}
} // namespace

PlacesMenu::PlacesMenu(PanelController& panel, QToolButton* button, QObject* parent)
    : QObject(parent)
    , m_panel(panel)
    , m_menu(new QMenu(button)) {
    button->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &PlacesMenu::rebuild);
    connect(m_menu, &QMenu::triggered, this, &PlacesMenu::placeChosen);
    // Filled once now, so that the menu has entries even before it is first opened.
    rebuild();
}

// The panel's folder, hotlist and volumes come in as arguments, but the standard folders are
// looked up on disk at each call.
QList<PlacesMenu::Entry> PlacesMenu::entries(const Location& current, const QByteArrayList& hotlist,
                                             const QList<PlaceVolumes::Volume>& volumes) {
    QList<Entry> list;
    list.append({Entry::place, QStringLiteral("Home"), localFolder(QDir::homePath()),
                 QStringLiteral("user-home")});
    addStandardFolder(list, QStandardPaths::DesktopLocation, "user-desktop");
    addStandardFolder(list, QStandardPaths::DocumentsLocation, "folder-documents");
    addStandardFolder(list, QStandardPaths::DownloadLocation, "folder-download");
    // Only where such a folder exists; Linux desktops keep programs elsewhere.
    if (FileStatus::isFolder("/Applications"))
        list.append({Entry::place, QStringLiteral("Applications"), Location::local("/Applications"),
                     QStringLiteral("folder")});
    // Separators are added even when the group after them is empty. QMenu by default collapses
    // neighbouring separators and hides one at the end, so no stray lines appear.
    list.append(separator());
    for (const QByteArray& path : hotlist)
        list.append({Entry::place, QFile::decodeName(path), Location::local(path),
                     QStringLiteral("folder")});
    // The hotlist holds bare paths that are read back as local folders, so a remote folder gets no
    // command to add it.
    if (current.isLocal()) {
        // Paths are compared byte for byte, so only the same spelling counts as listed.
        const bool listed = hotlist.contains(current.path());
        list.append({Entry::toggleHotlist,
                     listed ? QStringLiteral("Remove Current Folder from Hotlist")
                            : QStringLiteral("Add Current Folder to Hotlist"),
                     current,
                     {}});
    }
    list.append(separator());
    list.append({Entry::connectToServer,
                 QStringLiteral("Connect to Server\u2026"),
                 {},
                 QStringLiteral("network-server")});
    list.append(separator());
    for (const PlaceVolumes::Volume& volume : volumes)
        list.append(
            {Entry::place, volume.title, Location::local(volume.path),
             volume.network ? QStringLiteral("folder-remote") : QStringLiteral("drive-harddisk")});
    return list;
}

void PlacesMenu::rebuild() {
    // Clearing deletes the actions the menu owns, and their connections go with them, so handlers
    // do not pile up over repeated openings.
    m_menu->clear();
    const QList<Entry> list =
        entries(m_panel.currentURL(), Hotlist::paths(*m_panel.defaults()), PlaceVolumes::current());
    for (const Entry& entry : list) {
        if (entry.kind == Entry::separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(entry.title);
        if (!entry.icon.isEmpty())
            action->setIcon(QIcon::fromTheme(entry.icon));
        if (entry.kind == Entry::place)
            action->setData(QVariant::fromValue(entry.location));
        else if (entry.kind == Entry::connectToServer)
            connect(action, &QAction::triggered, this, [this] {
                if (PanelDelegate* delegate = m_panel.delegate())
                    delegate->showConnections(&m_panel);
            });
        else
            connect(action, &QAction::triggered, this, &PlacesMenu::toggleHotlist);
    }
}

// The menu's triggered() signal reports the command entries too. Those carry no data, so for them
// this only returns the focus to the table.
void PlacesMenu::placeChosen(QAction* action) {
    const QVariant data = action->data();
    if (data.canConvert<Location>())
        m_panel.navigate(data.value<Location>(), std::nullopt, false, true);
    m_panel.focusTable();
}

void PlacesMenu::toggleHotlist() {
    // Uses the panel's folder at the moment of choosing, not the location stored in the entry. The
    // command's wording catches up at the next rebuild.
    Hotlist::toggle(*m_panel.defaults(), m_panel.currentURL());
    m_panel.focusTable();
}
