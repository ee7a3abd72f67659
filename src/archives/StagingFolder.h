#pragma once

#include <QByteArray>

// A private folder inside an unpack destination that a tool extracts into.
// Only our own code moves its contents into the destination, never
// following a symbolic link, so links the archive brought (or links that were
// already in the destination) cannot lead a write outside it. Whatever is
// left is removed with the object, links as links.
class StagingFolder {
public:
    // Creates DESTINATION/.unpack-XXXXXXXX (8 random hexadecimal characters), mode 0700.
    explicit StagingFolder(const QByteArray& destination);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const QByteArray& path() const { return m_path; }

    // Moves everything into the destination: new names by rename, folders
    // that exist on both sides merged, a file or link replacing a file or
    // link of the same name. An entry that would replace a folder with a
    // non-folder stays behind; the first such failure is thrown once all
    // other entries have been moved.
    void moveContentsIntoDestination();

private:
    QByteArray m_destination;
    QByteArray m_path;
};

// Removes a tree without following links; errors are ignored.
void removeTreeQuietly(const QByteArray& path);
