#include "window/EjectableVolume.h"

#include <QFile>
#include <QFileInfo>

namespace {
bool holds(const QByteArray& mountPoint, const QByteArray& path) {
    if (mountPoint == "/")
        return true;
    return path == mountPoint || path.startsWith(mountPoint + '/');
}
} // namespace

std::optional<EjectableVolume>
EjectableVolume::of(const QByteArray& path, const QList<NetworkVolumes::Mount>& mounts,
                    const std::function<bool(const QByteArray&)>& isRemovable) {
    // The longest mount point holding the path; of equal ones the later,
    // which is on top.
    const NetworkVolumes::Mount* best = nullptr;
    for (const NetworkVolumes::Mount& mount : mounts) {
        if (holds(mount.mountPoint, path) &&
            (!best || mount.mountPoint.size() >= best->mountPoint.size()))
            best = &mount;
    }
    if (!best || best->mountPoint == "/")
        return std::nullopt;
    if (best->type == "fuse.gvfsd-fuse") {
        // Every share the desktop mounted is one folder of the gvfs mount.
        const QByteArray rest = path.mid(best->mountPoint.size() + 1);
        if (path.size() <= best->mountPoint.size() + 1 || rest.isEmpty())
            return std::nullopt;
        const qsizetype slash = rest.indexOf('/');
        return EjectableVolume{best->mountPoint + '/' + (slash < 0 ? rest : rest.left(slash)),
                               true};
    }
    if (NetworkVolumes::isNetworkType(best->type) || isRemovable(best->source))
        return EjectableVolume{best->mountPoint, false};
    return std::nullopt;
}

std::optional<EjectableVolume> EjectableVolume::of(const QByteArray& path) {
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return of(path, NetworkVolumes::parseMountInfo(file.readAll()), isRemovableDevice);
}

bool EjectableVolume::isRemovableDevice(const QByteArray& source) {
    if (!source.startsWith("/dev/"))
        return false;
    const QString name = QFileInfo(QFile::decodeName(source)).canonicalFilePath().section(u'/', -1);
    if (name.isEmpty())
        return false;
    // A partition's flag is its disk's: /sys/class/block/sdb1/../removable.
    const QString block = QStringLiteral("/sys/class/block/") + name;
    for (const QString& flag :
         {block + QStringLiteral("/removable"),
          QFileInfo(block).canonicalFilePath() + QStringLiteral("/../removable")}) {
        QFile f(flag);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return false;
}
