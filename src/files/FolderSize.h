#pragma once

#include <QStringList>
#include <QtGlobal>

// What a file or a folder tree holds.
struct FolderSize {
    qint64 logical = 0;   // sum of the counted files' lengths
    qint64 allocated = 0; // space they take on disk
    int files = 0;        // non-folders, symbolic links included
    int folders = 0;      // folders entered, the measured one included
    int unreadable = 0;   // folders this user may not open or read to the end
    // One line ("path: reason") for every folder or entry that could not be
    // measured for any other reason (an input/output error, no descriptors
    // left, a folder moved away while it was read, a mount leading back to a
    // folder above it): the sums then fall short by what lies behind it.
    QStringList errors;

    friend bool operator==(const FolderSize&, const FolderSize&) = default;
};
