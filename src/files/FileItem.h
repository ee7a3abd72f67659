#pragma once

#include "base/Location.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>

// One row of a panel: an entry of a local folder, of an unpacked archive or of
// a server folder. A plain value. `name` is the entry's bytes; in a panel's
// flat view it is the entry's path below the panel's folder ("a/b/x.txt"),
// and `url` is always where the entry really is.
struct FileItem {
    Location url;
    QByteArray name;
    bool isDirectory = false;
    bool isPackage = false; // always false on Linux
    bool isSymlink = false;
    bool isHidden = false;
    qint64 size = 0;
    std::optional<QDateTime> modified;
    bool isParent = false;

    // Folders and the parent row keep their whole name; otherwise the name
    // without its last ".ext", where a leading dot does not count.
    QByteArray baseName() const;
    // The characters after the last dot, case kept; empty for folders, the
    // parent row, dot-files and names ending in a dot.
    QByteArray ext() const;

    // The entries of one local folder in the order the file system gives them,
    // hidden ones included, no parent row. Throws Error when the folder cannot
    // be read; an entry whose attributes cannot be read is listed bare.
    static QList<FileItem> load(const QByteArray& directory);
};

// Lists of thousands of items grow and sort by moving bytes, not by copying.
Q_DECLARE_TYPEINFO(FileItem, Q_RELOCATABLE_TYPE);
