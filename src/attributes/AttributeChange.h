#pragma once

#include "attributes/ModeChange.h"

#include <optional>

#include <sys/types.h>

// What one run of the properties window changes: permission bits, owner and
// group, on the chosen items and, for folders among them, on what lies inside.
struct AttributeChange {
    // For the items themselves: only the bits the user changed.
    ModeChange mode;
    std::optional<uid_t> owner;
    std::optional<gid_t> group;
    // Into folders: the folders inside them, and the other items inside them
    // (files, with the execute bits only where a file has one already).
    bool folders = false;
    bool files = false;
    // What the folders and the files inside are given: every bit the user
    // sees set or clear, so that the tree takes the permissions shown.
    ModeChange foldersMode;
    ModeChange filesMode;

    bool entersFolders() const { return folders || files; }
    bool isEmpty() const {
        return mode.isEmpty() && !owner && !group && !(folders && !foldersMode.isEmpty()) &&
               !(files && !filesMode.isEmpty());
    }
};
