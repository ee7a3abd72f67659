#pragma once

#include "platform/MountTable.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

// The volume a user can disconnect that holds a local folder: a share the
// desktop mounted through gvfs (one folder below the gvfs mount), a network
// file system, or a file system on a removable drive. Never "/".
struct EjectableVolume {
    QByteArray path;
    // Mounted by the desktop (gvfs) rather than the system.
    bool desktopMount = false;

    // `isRemovable` is asked about the mount's source device.
    static std::optional<EjectableVolume>
    of(const QByteArray& path, const QList<MountTable::Mount>& mounts,
       const std::function<bool(const QByteArray& source)>& isRemovable);
    // The same for the system's mount table and devices now.
    static std::optional<EjectableVolume> of(const QByteArray& path);
    // Whether the kernel reports the block device as removable.
    static bool isRemovableDevice(const QByteArray& source);
};
