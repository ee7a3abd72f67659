#pragma once

#include "archives/Archiver.h"
#include "base/Location.h"

#include <QByteArray>

class TaskContext;

// The unpacked copy a panel browses instead of an archive. Each copy lives in
// a private folder of its own (8 hexadecimal characters) under the archives'
// folder of this running instance (Archiver::temporaryFolder), inside a
// folder named like the archive, so a temporary path still tells which
// archive it came from:
//   $XDG_RUNTIME_DIR/quorvane/instance-1a2b3c4d/wexlo-archive/1A2B3C4D/photos.zip/...
// Deleting a copy deletes its private folder.
class ArchiveCopy {
public:
    // Where a new copy of `archiveName` goes (nothing is created yet). Throws
    // Error when this user's private folder is refused.
    static QByteArray newRoot(const QByteArray& archiveName);
    // Creates `root` and its private folder. The private folder must be new
    // and the archives' folder above it a real folder of ours.
    static void createRoot(const QByteArray& root);
    // Deletes the private folder that holds `root`; failures are ignored.
    static void removeRoot(const QByteArray& root);

    // Creates `root` and unpacks the whole archive into it, asking for a
    // password as needed. Throws Error (Archiver::PasswordError among them)
    // or Cancelled; the caller removes the copy on failure.
    static void make(const Location& archive, const Location& root, const Archiver::Ask& ask,
                     TaskContext& context);
};
