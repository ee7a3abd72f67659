#pragma once

#include "base/Location.h"
#include "files/FileItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class CommandContext;
class CommandRouter;
class PanelController;

// The window's commands on local files: copy and move to the other panel
// (F5 / F6), rename in place (Shift+F6), new folder (F7), Trash and delete
// (F8 / Shift+F8), paste and drops. Each takes its panel's operation items,
// asks where needed and hands the work to a job whose completion reloads
// both panels. Where their folders may be is their routes' business
// (CommandRoutes): nothing is written into an archive, and the branches for
// server folders are RemoteFileCommands.
namespace FileCommands {
void install(CommandRouter& router);

// The panel's request to paste the clipboard's files into `into` (Ctrl+V),
// routed as Paste and Move is.
void paste(const CommandRouter& router, PanelController* into, bool move);
// An accepted drop. The panel takes drops only into local folders outside
// archives, so no route is asked.
void panelDrop(const CommandContext& context, const QList<Location>& urls, const Location& into,
               bool move);

// A drop answered with "Link Here": symbolic links to `urls` in `into`,
// made at once; both panels reload and failures are shown in one alert.
void panelLink(const CommandContext& context, const QList<Location>& urls, const Location& into);

// “name” for one item, "N items" for any other count.
QString describe(const QList<QByteArray>& names);
QString describe(const QList<FileItem>& items);
QString describe(const QList<Location>& locations);

// The first free name "base copy.ext", "base copy 2.ext", ... in the folder
// of `location` (folders keep their whole name as the base).
Location duplicateName(const Location& location);

// A job completion that reloads both panels (those not loading), and does
// nothing for a panel that has gone.
std::function<void()> afterOperation(const CommandContext& context);

// What a typed destination means: a leading "~" is the home folder, an
// absolute path stands as it is, anything else lies inside `base`. When the
// text is exactly `proposed` (what the dialog offered), `proposedLocation`
// is taken instead, so names that are not valid UTF-8 survive the dialog.
Location typedLocation(const QString& text, const Location& base, const QString& proposed = {},
                       const Location& proposedLocation = {});
// A folder path as the dialogs propose it: decoded, ending in "/".
QString folderText(const Location& folder);
} // namespace FileCommands
