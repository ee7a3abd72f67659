#pragma once

#include "files/FileItem.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class CommandContext;
struct CommandRun;
class Location;

// The file commands' branches for server folders (SFTP and FTP sessions):
// copy and move between a server panel and a local one (F5 / F6), a new
// folder (F7), delete (F8 and Shift+F8: a server has no Trash), and opening
// a server file through a private local copy. The transfers and deletes run
// as jobs; the new folder and the rename run under the modal wait.
namespace RemoteFileCommands {
// F5 / F6 with the active or the other panel on a server.
void transfer(const CommandRun& run, bool move);
// F7 in a server folder.
void newFolder(const CommandRun& run);
// F8 and Shift+F8 in a server folder.
void remove(const CommandRun& run);
// The rename of a server item under the modal wait; throws Error (with the
// server's text) or Cancelled.
void rename(const Location& from, const Location& to);

// How many of `names` are the name of an item in `listing`.
int clashes(const QList<QByteArray>& names, const QList<QByteArray>& listing);

// Downloads a server file into a fresh private folder (made 0700) inside the
// instance's own folder, as a job; once it has arrived the copy is made 0600
// and `opened` gets its path. A file of a server without an open session
// does nothing.
void open(const CommandContext& context, const FileItem& item,
          std::function<void(const QByteArray& copy)> opened);
// A new folder of this user only (0700), "wexlo-view/XXXXXXXX" inside the
// instance folder: one per opened file, so two files of the same name never
// meet. Throws Error.
QByteArray freshViewFolder();
} // namespace RemoteFileCommands
