#pragma once

#include "archives/Archiver.h"
#include "base/Location.h"
#include "files/FileItem.h"

#include <QString>

#include <functional>

class PanelLoader;

// Opens an archive for a panel like a folder: the whole archive is unpacked
// in the background into a private folder of its own under the temporary
// folder, and the panel then browses that copy. The panel leaves the copy
// (and deletes it) when it shows a folder outside it.
//
// Unpacking is the panel's one background request (PanelLoader): cancelling
// it or any other navigation stops the tool and deletes the partial copy.
namespace ArchiveBrowser {
// The copy is complete; from here on it is the caller's to keep or delete.
using Unpacked = std::function<void(const Location& source, const Location& root)>;
// Why the archive cannot be opened. Never heard for a cancel, a superseded
// request or a password prompt the user dismissed.
using Failed = std::function<void(const QString& message, const QString& informative)>;

// `ask` answers password questions (on the main thread). `unpacked` and
// `failed` run on the main thread, only while `loader` still exists.
void enter(PanelLoader& loader, const FileItem& archive, Archiver::Ask ask, Unpacked unpacked,
           Failed failed);
} // namespace ArchiveBrowser
