#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <cstddef>
#include <functional>

// Visits items of a folder and everything below those that are folders,
// depth first, a folder before its contents. Links are visited, never
// followed. Every step is relative to a folder descriptor opened with
// O_NOFOLLOW; no path is resolved again. The walk holds at most `openLimit`
// descriptors however deep the tree: a folder whose descriptor was given up
// is reopened through ".." from its child and checked to be the same folder
// (st_dev, st_ino), so trees deeper than any path limit are walked in full
// without recursion. A folder that cannot be opened is visited but not
// entered; a folder that changed place during the walk throws Error.
class FolderWalk {
public:
    struct Entry {
        int folderFd; // the folder holding the entry, valid during the visit
        const QByteArray& name;
        const QByteArray& path; // relative to the top folder: "a/b/name"
        unsigned char type;     // DT_*; DT_UNKNOWN only for an entry that vanished
    };
    using Visit = std::function<void(const Entry&)>;

    static constexpr std::size_t defaultOpenLimit = 32;

    // `topFd` is borrowed; `names` are items in it.
    static void walk(int topFd, const QByteArrayList& names, const Visit& visit,
                     std::size_t openLimit = defaultOpenLimit);
};
