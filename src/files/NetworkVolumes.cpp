/*
 * Tells network volumes from local ones by the mount table and its file system type names.
 * mountPoints() and contains() hand the current table to networkMountPoints() and
 * holdsNetworkPath(), which work on whatever list they are given.
 */
#include "files/NetworkVolumes.h"

#include "base/PathNames.h"

#include <array>

namespace {
QByteArray withoutTrailingSlashes(QByteArray path) {
    // The size check keeps "/" from becoming an empty path.
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}
} // namespace

bool NetworkVolumes::isNetworkType(const QByteArray& type) {
    static const std::array<const char*, 16> types{
        "nfs",           "nfs4",        "cifs",       "smb3",
        "smbfs",         "9p",          "afs",        "ceph",
        "glusterfs",     "davfs",       "fuse.sshfs", "fuse.gvfsd-fuse",
        "fuse.smbnetfs", "fuse.rclone", "fuse.s3fs",  "fuse.curlftpfs",
    };
    // The whole type must match, so a type missing from the list counts as local.
    for (const char* t : types)
        if (type == t)
            return true;
    return false;
}

QByteArrayList NetworkVolumes::networkMountPoints(const QList<MountTable::Mount>& mounts) {
    QByteArrayList points;
    for (const MountTable::Mount& mount : mounts)
        if (isNetworkType(mount.type) && mount.mountPoint != "/")
            points.append(mount.mountPoint);
    return points;
}

bool NetworkVolumes::holdsNetworkPath(const QList<MountTable::Mount>& mounts,
                                      const QByteArray& rawPath) {
    const QByteArray path = withoutTrailingSlashes(rawPath);
    const MountTable::Mount* best = nullptr;
    for (const MountTable::Mount& mount : mounts) {
        const QByteArray point = withoutTrailingSlashes(mount.mountPoint);
        if (!PathNames::isBelowOrAt(path, point))
            continue;
        // With nfs on "/mnt/s" and ext4 on "/mnt/s/d", the path "/mnt/s/d/f" matches both; the
        // longer point wins and the answer is false.
        if (!best || point.size() >= withoutTrailingSlashes(best->mountPoint).size())
            best = &mount;
    }
    // No matching mount means false, and so does a network root, which networkMountPoints() leaves
    // out as well.
    return best && best->mountPoint != "/" && isNetworkType(best->type);
}

QByteArrayList NetworkVolumes::mountPoints() {
    return networkMountPoints(MountTable::current());
}

bool NetworkVolumes::contains(const Location& location) {
    if (!location.isLocal() || location.path().isEmpty())
        return false;
    return holdsNetworkPath(MountTable::current(), location.path());
}
