#pragma once

#include "base/Location.h"
#include "files/FileItem.h"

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
};
