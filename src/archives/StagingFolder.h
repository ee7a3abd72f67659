#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>

// A private folder inside an unpack destination that a tool extracts into.
// Only our own code moves its contents into the destination, never
// following a symbolic link, so links the archive brought (or links that were
// already in the destination) cannot lead a write outside it. Whatever is
// left is removed with the object, links as links.
//
// The folder is held open and locked (flock LOCK_EX) for the object's life:
// that is how the stale-temporary cleaning of any instance tells it from
// the leftover of a run that was killed.
class StagingFolder {
public:
    // Creates DESTINATION/.unpack-XXXXXXXX (8 random hexadecimal characters), mode 0700.
    explicit StagingFolder(const QByteArray& destination);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // For the tool; our own code reaches the folder through its descriptor.
    const QByteArray& path() const { return m_path; }

    // 7zz turns an absolute link target T into this folder's path followed
    // by T, which would leave the link pointing into a folder that is about
    // to go. Gives every such link back the target the archive holds (as
    // 7zz normalised it: repeated slashes and "." components folded); the
    // links are rewritten, never followed.
    void restoreAbsoluteLinks();

    // Moves everything into the destination: new names by rename, folders
    // that exist on both sides merged, a file or link replacing a file or
    // link of the same name. An entry that would replace a folder with a
    // non-folder stays behind; the first such failure is thrown once all
    // other entries have been moved.
    void moveContentsIntoDestination();

private:
    QByteArray m_destination;
    QByteArray m_name;
    QByteArray m_path;
    UniqueFd m_destinationFd;
    UniqueFd m_folderFd;
};

// Removes a tree without following links; errors are ignored.
void removeTreeQuietly(const QByteArray& path);
