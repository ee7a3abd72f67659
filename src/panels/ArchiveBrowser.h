#pragma once

#include "files/FileItem.h"
#include "files/Location.h"

#include <QByteArray>

class PanelViewController;

// Opens an archive in a panel like a folder: the whole archive is unpacked in
// the background into a private folder of its own under the temporary
// folder, and the panel then browses that copy. The panel leaves the copy
// (and deletes it) when it shows a folder outside it.
//
// Unpacking is the panel's one background request: Escape or any other
// navigation cancels it, which stops the tool and deletes the partial copy.
class ArchiveBrowser {
public:
    static void enter(PanelViewController& panel, const FileItem& archive);

    // The folder the unpacked contents of `archiveName` go into: a fresh
    // private folder (8 hexadecimal characters) under the archives'
    // temporary folder, holding a folder named like the archive.
    static QByteArray newRoot(const QByteArray& archiveName);
    // Creates `root` and its private folder. The private folder must be new
    // and the shared folder above it a real folder of ours: the temporary
    // folder is shared with every other user of the machine.
    static void createRoot(const QByteArray& root);
    // Deletes the private folder that holds `root`; failures are ignored.
    static void removeRoot(const QByteArray& root);
};
