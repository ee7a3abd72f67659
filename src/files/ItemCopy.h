#pragma once

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/FileDataCopy.h"

#include <QByteArray>

#include <sys/stat.h>

// Copies one non-folder item (a file, a link, a FIFO or a device node) to a
// name that must not exist yet in an open folder, with its metadata: owner
// where permitted, mode, extended attributes (access control lists included)
// and times to the nanosecond. Links are copied as links. Both sides are
// named relative to folder descriptors and no link is followed on either. A
// failed or stopped copy removes what it created and throws (Error, or
// Cancelled when `progress` says stop), except a verified copy that differs.
class ItemCopy {
public:
    // See FileDataCopy: how far into the current file the copy has got.
    using Progress = FileDataCopy::Progress;

    bool useCloning = true;
    double chunkSeconds = 0.05;
    // A regular file is read back from the disk and compared with what was
    // read from its source (see CopyVerification) before its metadata is set;
    // one that differs throws CopyVerification::Differs and stays where it
    // was written, so that it never takes the final name.
    bool verify = false;

    // The destination folder would not take the new entry (no permission, a
    // read-only or full file system): the system's error, for a caller that
    // can name the folder that refused.
    class Refused : public Error {
    public:
        explicit Refused(int err)
            : Error(Error::posix(err)) {}
    };

    struct Made {
        // False when the destination could not hold some of the metadata
        // (see MetadataCopy).
        bool allKept = true;
        // For a regular file, a descriptor holding an exclusive flock on the
        // new file, so that a cleaner of leftovers from crashed runs can tell
        // it from a file nobody works on: the caller keeps it until the file
        // is renamed into place or removed. On a local file system it is the
        // descriptor the file was written through. Empty for other items.
        UniqueFd lock;
    };

    // `name` in `sourceFolder` was examined as `st` (not following links);
    // the copy is made as `destinationName` in `destinationFolder`.
    [[nodiscard]] Made copy(int sourceFolder, const QByteArray& name, const struct stat& st,
                            int destinationFolder, const QByteArray& destinationName,
                            const Progress& progress);

private:
    Made copyRegular(int sourceFolder, const QByteArray& name, int destinationFolder,
                     const QByteArray& destinationName, const Progress& progress);

    // Whether closing a file on `device` (the file system of `fd`) may
    // report an error; asked once for each device in turn.
    bool closeMayFailOn(int fd, dev_t device);

    FileDataCopy m_data;
    bool m_closeKnown = false;
    dev_t m_closeDevice = 0;
    bool m_closeMayFail = true;
    // The pair of devices (source, destination) on which cloning was last
    // found unsupported: a walk stays on one pair for long, and the failed
    // clone costs a call per file there. The kernel's copy clones on its own
    // where it can, so a wrong guess costs nothing but that.
    dev_t m_unclonedFrom = 0;
    dev_t m_unclonedTo = 0;
    bool m_cloningUnsupported = false;
};
