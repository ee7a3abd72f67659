#pragma once

#include "platform/MountTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The mounted volumes a user would want in the places menu: real disks and
// network shares, not the kernel's pseudo file systems, system mounts under
// /proc, /sys, /dev or /run, boot partitions, snap images or files bound
// into a container.
class PlaceVolumes {
public:
    struct Volume {
        QByteArray path;
        QString title; // the label, else the path
        bool network = false;

        friend bool operator==(const Volume&, const Volume&) = default;
    };

    // The volumes of the system now, in the mount table's order, followed by
    // the shares the desktop has mounted through gvfs.
    static QList<Volume> current();

    // The pure part of current(): which mounts are shown and how they are
    // titled. `isFolder` is asked only about local mounts (never about a
    // network one, which may hang); a later mount on the same point wins.
    static QList<Volume> fromMounts(const QList<MountTable::Mount>& mounts,
                                    const std::function<bool(const QByteArray&)>& isFolder);
    static bool isPseudoType(const QByteArray& type);
};
