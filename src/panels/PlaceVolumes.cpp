/*
 * Builds the list of places from the mount table. Each mount passes filters on its type and mount
 * point, local ones also a folder check, and what remains is appended with a title. The gvfs FUSE
 * mount is left out of that pass; its subfolders are read separately and appended last, as network
 * volumes.
 */
#include "panels/PlaceVolumes.h"

#include "base/Error.h"
#include "base/FileStatus.h"
#include "base/PathNames.h"
#include "files/DirectoryReader.h"
#include "files/NetworkVolumes.h"

#include <QByteArrayList>
#include <QFile>
#include <QStringList>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {
// The exception for /run/media has to be tested first, because /run is in the list below:
// /run/media/me/disk is kept, while /run/user/1000 counts as a system mount.
bool isSystemMount(const QByteArray& path) {
    if (PathNames::isBelowOrAt(path, "/run/media"))
        return false;
    for (const char* folder : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var/snap"}) {
        if (PathNames::isBelowOrAt(path, folder))
            return true;
    }
    return false;
}

// The shares mounted through gvfs each appear as a folder of its FUSE mount.
QList<PlaceVolumes::Volume> gvfsShares() {
    QList<PlaceVolumes::Volume> shares;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return shares;
    const QByteArray folder = runtime + "/gvfs";
    // The folder is opened only when the mount table lists it, so a plain directory of that name
    // yields no shares.
    if (!NetworkVolumes::mountPoints().contains(folder))
        return shares;
    QByteArrayList names;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return shares;
    try {
        // An Error thrown here leaves the names empty, as the assignment never happens; the
        // descriptor is still closed and the result is an empty list.
        names = readDirectoryNames(fd);
    } catch (const Error&) {
    }
    ::close(fd);
    // A directory is read in no particular order; sorting by bytes keeps the entries in the same
    // order from one call to the next.
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names)
        shares.append({folder + '/' + name, QFile::decodeName(name), true});
    return shares;
}
} // namespace

bool PlaceVolumes::isPseudoType(const QByteArray& type) {
    static const QByteArrayList pseudo = {
        "proc",    "sysfs",      "devtmpfs", "devpts",      "tmpfs",       "ramfs",    "cgroup",
        "cgroup2", "securityfs", "pstore",   "debugfs",     "tracefs",     "configfs", "fusectl",
        "mqueue",  "hugetlbfs",  "bpf",      "autofs",      "binfmt_misc", "efivarfs", "rpc_pipefs",
        "nsfs",    "selinuxfs",  "squashfs", "fuse.portal", "fuse.lxcfs",  "nfsd",     "overlay"};
    return pseudo.contains(type);
}

QList<PlaceVolumes::Volume>
PlaceVolumes::fromMounts(const QList<MountTable::Mount>& mounts,
                         const std::function<bool(const QByteArray&)>& isFolder) {
    QList<Volume> volumes;
    for (const MountTable::Mount& mount : mounts) {
        // Its shares are listed one by one instead (current()).
        if (mount.type == "fuse.gvfsd-fuse")
            continue;
        const bool network = NetworkVolumes::isNetworkType(mount.type);
        // A container's root is an overlay; that one is a real place.
        const bool root = mount.mountPoint == "/";
        // Network mounts and the root skip both tests. A tmpfs on /tmp is dropped for its type and
        // an ext4 on /boot/efi for its place, while an overlay on / stays.
        if (!network && !root && (isPseudoType(mount.type) || isSystemMount(mount.mountPoint)))
            continue;
        if (!network && !isFolder(mount.mountPoint))
            continue;
        // The earlier entry is removed rather than overwritten, so the later mount takes its own
        // position: mounts on /a, /b, /a give /b, /a.
        volumes.removeIf([&](const Volume& v) { return v.path == mount.mountPoint; });
        const QString title =
            mount.label.isEmpty() ? QFile::decodeName(mount.mountPoint) : mount.label;
        volumes.append({mount.mountPoint, title, network});
    }
    return volumes;
}

QList<PlaceVolumes::Volume> PlaceVolumes::current() {
    QList<Volume> volumes =
        fromMounts(MountTable::withLabels(MountTable::current()), FileStatus::isFolder);
    volumes.append(gvfsShares());
    return volumes;
}
