#pragma once

#include "base/Location.h"
#include "files/FileItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class MainWindowController;
class PanelViewController;

// The window's commands on local files: copy and move to the other panel,
// rename, new folder, Trash and delete, paste and drops. Each takes the
// active panel's operation items, asks where needed and hands the work to a
// job whose completion reloads both panels. They work on local folders: a
// server panel does not offer them, and copy and move towards a server
// panel, and paste into one, are refused with an alert.
namespace FileCommands {
void install(MainWindowController& w);

// F5 / F6.
void transfer(MainWindowController& w, bool move);
// F7.
void newFolder(MainWindowController& w);
// F8 / Shift+F8.
void remove(MainWindowController& w, bool toTrash);
// Shift+F6: the in-place rename of the active panel's cursor item.
void renameFile(MainWindowController& w);
void paste(MainWindowController& w, PanelViewController* into, bool move);
void panelDrop(MainWindowController& w, const QList<Location>& urls, const Location& into,
               bool move);

// “name” for one item, "N items" for any other count.
QString describe(const QList<QByteArray>& names);
QString describe(const QList<FileItem>& items);
QString describe(const QList<Location>& locations);

// The first free name "base copy.ext", "base copy 2.ext", ... in the folder
// of `location` (folders keep their whole name as the base).
Location duplicateName(const Location& location);

// True when both panels show local folders; otherwise says that `what`
// works on local folders only.
bool requireLocal(MainWindowController& w, const QString& what);
// "Archives are read-only".
void showReadOnlyAlert(MainWindowController& w);
// A job completion that reloads both panels (those not loading), and does
// nothing once the window has gone.
std::function<void()> afterOperation(MainWindowController& w);

// What a typed destination means: a leading "~" is the home folder, an
// absolute path stands as it is, anything else lies inside `base`. When the
// text is exactly `proposed` (what the dialog offered), `proposedLocation`
// is taken instead, so names that are not valid UTF-8 survive the dialog.
Location typedLocation(const QString& text, const Location& base, const QString& proposed = {},
                       const Location& proposedLocation = {});
// A folder path as the dialogs propose it: decoded, ending in "/".
QString folderText(const Location& folder);
} // namespace FileCommands
