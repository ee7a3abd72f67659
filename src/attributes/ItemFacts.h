#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

#include <sys/types.h>

// What the properties window shows of one local item, read without following
// it when it is a symbolic link.
struct ItemFacts {
    QByteArray path;
    mode_t mode = 0; // type and permission bits
    uid_t owner = 0;
    gid_t group = 0;
    qint64 size = 0;
    QDateTime modified;
    QDateTime accessed;
    QDateTime statusChanged;
    std::optional<QDateTime> created; // where the file system keeps it
    QByteArray linkTarget;            // links only

    bool isFolder() const;
    bool isLink() const;
    // "Folder", "File", "Symbolic link", ...
    QString typeText() const;

    // Throws Error when the item cannot be examined.
    static ItemFacts read(const QByteArray& path);
};
