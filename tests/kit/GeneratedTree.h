#pragma once

#include <QByteArray>

// A tree of many folders made from a seed, the same for the same seed, to
// compare a walk on several threads with one on a single thread: folders at
// uneven depths, files of many sizes of which some hold "needle" in one case
// or another, hard links between folders, links to folders (never to be
// followed) and names that are not UTF-8, hold a newline or begin with "-".
struct GeneratedTree {
    int folders = 0;
    int files = 0;
    int hardLinks = 0;

    // Makes `folderCount` folders below the existing folder `root`.
    static GeneratedTree make(const QByteArray& root, int folderCount, unsigned seed);
};
