#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

// The files a checksum file lists for some items of one folder: a file item
// itself, every file under a folder item (depth first, names in byte order,
// paths relative to the folder). Symbolic links and special files are left
// out (a link named as an item, and a folder on another file system, with a
// line saying so), so that every path names a regular file inside the tree.
struct ChecksumTree {
    struct File {
        QByteArray path;
        qint64 size = 0;
    };

    QList<File> files;
    QStringList errors;

    // `skip`: whether a file found in a walked folder, by its relative path,
    // stays out (the checksum files a previous run left there). Throws
    // Cancelled when `isCancelled` says so (asked once per folder).
    static ChecksumTree collect(int root, const QList<QByteArray>& items,
                                const std::function<bool(const QByteArray&)>& skip,
                                const std::function<bool()>& isCancelled);
};
