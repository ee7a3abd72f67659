#pragma once

#include <QtGlobal>

// What a file or a folder tree holds.
struct FolderSize {
    qint64 logical = 0;   // sum of the counted files' lengths
    qint64 allocated = 0; // space they take on disk
    int files = 0;        // non-folders, symbolic links included
    int folders = 0;      // folders entered, the measured one included
    int unreadable = 0;   // folders that could not be opened or read to the end

    friend bool operator==(const FolderSize&, const FolderSize&) = default;
};
