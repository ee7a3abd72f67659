#include "panels/PlaceVolumes.h"

#include "base/Error.h"
#include "files/DirectoryReader.h"
#include "files/NetworkVolumes.h"

#include <QByteArrayList>
#include <QFile>
#include <QStorageInfo>
#include <QStringList>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool isBelowOrAt(const QByteArray& path, const QByteArray& folder) {
    return path == folder || path.startsWith(folder + '/');
}

bool isSystemMount(const QByteArray& path) {
    if (isBelowOrAt(path, "/run/media"))
        return false;
    for (const char* folder : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var/snap"}) {
        if (isBelowOrAt(path, folder))
            return true;
    }
    return false;
}

bool isFolderAt(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The shares mounted through gvfs each appear as a folder of its FUSE mount.
QList<PlaceVolumes::Volume> gvfsShares() {
    QList<PlaceVolumes::Volume> shares;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return shares;
    const QByteArray folder = runtime + "/gvfs";
    if (!NetworkVolumes::mountPoints().contains(folder))
        return shares;
    QByteArrayList names;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return shares;
    try {
        names = readDirectoryNames(fd);
    } catch (const Error&) {
    }
    ::close(fd);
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
PlaceVolumes::fromMounts(const QList<Mount>& mounts,
                         const std::function<bool(const QByteArray&)>& isFolder) {
    QList<Volume> volumes;
    for (const Mount& mount : mounts) {
        // Its shares are listed one by one instead (current()).
        if (mount.type == "fuse.gvfsd-fuse")
            continue;
        const bool network = NetworkVolumes::isNetworkType(mount.type);
        // A container's root is an overlay; that one is a real place.
        const bool root = mount.rootPath == "/";
        if (!network && !root && (isPseudoType(mount.type) || isSystemMount(mount.rootPath)))
            continue;
        if (!network && !isFolder(mount.rootPath))
            continue;
        volumes.removeIf([&](const Volume& v) { return v.path == mount.rootPath; });
        const QString title = mount.name.isEmpty() ? QFile::decodeName(mount.rootPath) : mount.name;
        volumes.append({mount.rootPath, title, network});
    }
    return volumes;
}

QList<PlaceVolumes::Volume> PlaceVolumes::current() {
    QList<Mount> mounts;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes())
        mounts.append({QFile::encodeName(info.rootPath()), info.fileSystemType(), info.name()});
    QList<Volume> volumes = fromMounts(mounts, isFolderAt);
    volumes.append(gvfsShares());
    return volumes;
}
