#pragma once

#include "files/FolderChain.h"
#include "tasks/HandedFd.h"

#include <QByteArray>

#include <cstddef>

// A subfolder one thread of a walk opened for another to walk: open already
// (as the chain opens folders, never through a link), so the thread taking
// it resolves no path, with the folders above it that the walk was inside.
// The taker gets it through fd.take(), in its own descriptor table.
struct HandedFolder {
    HandedFd fd;
    QByteArray path; // for the lines of what fails below it
    FolderChain::Identities inside;

    // Below this many folders from its start a walk hands nothing over: the
    // folders it is inside travel with each one handed, and a walk that deep
    // is a chain with little beside it to share.
    static constexpr std::size_t deepest = 256;

    // Opens the entry `name` of the chain's folder at `index` (0 is the
    // start), whose path is `folderPath`. Returns 0, the errno of the
    // failure or FolderChain::cycle, as FolderChain::push does; throws as
    // it does.
    static int open(FolderChain& chain, std::size_t index, const char* name,
                    const QByteArray& folderPath, HandedFolder& handed);
};
