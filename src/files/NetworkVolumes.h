#pragma once

#include "base/Location.h"
#include "platform/MountTable.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

// Answers whether a location lies on a network file system. Mounted shares
// look like local folders, but a panel must not block on them or watch them.
// The mount table is read afresh on every call.
class NetworkVolumes {
public:
    // The mount points of every network file system except "/", in the
    // system's order.
    static QByteArrayList mountPoints();
    static bool contains(const Location& location);

    static bool isNetworkType(const QByteArray& type);
    static QByteArrayList networkMountPoints(const QList<MountTable::Mount>& mounts);
    // Whether the mount that holds `path` is a network one. The mount point
    // with the longest matching prefix holds it (a local file system mounted
    // inside a share is local), and of equal ones the later, which is on top.
    static bool holdsNetworkPath(const QList<MountTable::Mount>& mounts, const QByteArray& path);
};
