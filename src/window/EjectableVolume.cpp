#include "window/EjectableVolume.h"

#include "base/PathNames.h"
#include "files/NetworkVolumes.h"

#include <QFile>
#include <QFileInfo>

std::optional<EjectableVolume>
EjectableVolume::of(const QByteArray& path, const QList<MountTable::Mount>& mounts,
                    const std::function<bool(const QByteArray&)>& isRemovable) {
    // The longest mount point holding the path; of equal ones the later,
    // which is on top.
    const MountTable::Mount* best = nullptr;
    for (const MountTable::Mount& mount : mounts) {
        if (PathNames::isBelowOrAt(path, mount.mountPoint) &&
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
    if (NetworkVolumes::isNetworkType(best->type))
        return EjectableVolume{best->mountPoint, false};
    if (best->source.startsWith("/dev/") &&
        (isRemovable(best->source) || isDriveMountPlace(best->mountPoint)))
        return EjectableVolume{best->mountPoint, false, best->source};
    return std::nullopt;
}

bool EjectableVolume::isDriveMountPlace(const QByteArray& mountPoint) {
    // udisks mounts below /media/USER or /run/media/USER, as the
    // distribution chose; a drive mounted by hand in /media is one too.
    for (const char* place : {"/media", "/run/media"})
        if (PathNames::isBelow(mountPoint, place))
            return true;
    return false;
}

std::optional<EjectableVolume> EjectableVolume::of(const QByteArray& path) {
    return of(path, MountTable::current(), isRemovableDevice);
}

QString EjectableVolume::blockFolder(const QByteArray& device) {
    const QString name = QFileInfo(QFile::decodeName(device)).canonicalFilePath().section(u'/', -1);
    if (name.isEmpty())
        return {};
    return QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
}

bool EjectableVolume::isRemovableDevice(const QByteArray& source) {
    if (!source.startsWith("/dev/"))
        return false;
    const QString block = blockFolder(source);
    if (block.isEmpty())
        return false;
    // A partition's flag is its disk's: /sys/class/block/sdb1/../removable.
    for (const QString& flag :
         {block + QStringLiteral("/removable"), block + QStringLiteral("/../removable")}) {
        QFile f(flag);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return false;
}
