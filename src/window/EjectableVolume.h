#pragma once

#include "platform/MountTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The volume a user can disconnect that holds a local folder: a share the
// desktop mounted through gvfs (one folder below the gvfs mount), a network
// file system, or a file system on a block device that is removable or that
// the desktop mounted in its places for drives (/media, /run/media: images
// and disks mounted through udisks). Never "/".
struct EjectableVolume {
    QByteArray path;
    // Mounted by the desktop (gvfs) rather than the system.
    bool desktopMount = false;
    // The block device ("/dev/sdb1", "/dev/loop0") of a drive's volume;
    // empty for shares and network file systems.
    QByteArray device = {};

    // `isRemovable` is asked about the mount's source device.
    static std::optional<EjectableVolume>
    of(const QByteArray& path, const QList<MountTable::Mount>& mounts,
       const std::function<bool(const QByteArray& source)>& isRemovable);
    // The same for the system's mount table and devices now.
    static std::optional<EjectableVolume> of(const QByteArray& path);
    // Whether the kernel reports the block device as removable.
    static bool isRemovableDevice(const QByteArray& source);
    // The device's folder in /sys/class/block, found through its links
    // ("/dev/sdb1" and "/dev/disk/by-label/STICK" give the same one); empty
    // when it has none.
    static QString blockFolder(const QByteArray& device);
    // Whether the folder is one where the desktop mounts drives.
    static bool isDriveMountPlace(const QByteArray& mountPoint);
};
