#pragma once

#include "base/UniqueFd.h"
#include "files/FolderChain.h"

#include <QByteArray>

// A subfolder one thread of a walk opened for another to walk: open already
// (as the chain opens folders, never through a link), so the thread taking
// it resolves no path, with the folders above it that the walk was inside.
struct HandedFolder {
    UniqueFd fd;
    QByteArray path; // for the lines of what fails below it
    FolderChain::Identities inside;

    // Opens the entry `name` of the chain's deepest folder, whose path is
    // `folderPath`. Returns 0, the errno of the failure or
    // FolderChain::cycle, as FolderChain::push does; throws as it does.
    static int open(FolderChain& chain, const char* name, const QByteArray& folderPath,
                    HandedFolder& handed);
};
