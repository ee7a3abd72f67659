#include "window/VolumeEject.h"

#include "base/Error.h"
#include "platform/MountTable.h"
#include "servers/RemoteTool.h"
#include "tasks/TaskContext.h"

#include <QFile>
#include <QFileInfo>

namespace VolumeEject {
namespace {

const QByteArray udisksctl = "/usr/bin/udisksctl";

// The whole disk a partition lies on: its parent folder in sysfs.
QString diskFolder(const QString& block) {
    return QFile::exists(block + QStringLiteral("/partition")) ? QFileInfo(block).absolutePath()
                                                               : block;
}

bool anyVolumeMountedOn(const QString& disk) {
    for (const MountTable::Mount& mount : MountTable::current()) {
        if (!mount.source.startsWith("/dev/"))
            continue;
        const QString block = EjectableVolume::blockFolder(mount.source);
        if (!block.isEmpty() && diskFolder(block) == disk)
            return true;
    }
    return false;
}

// udisks reports "Error unmounting /dev/sdb1: GDBus.Error:NAME: Error
// unmounting /dev/sdb1: target is busy"; the last part is the reason.
void udisks(TaskContext& ctx, const QByteArray& verb, const QByteArray& device) {
    try {
        RemoteTool::run(ctx, udisksctl, "udisks2",
                        {verb, "--block-device=" + device, "--no-user-interaction"}, {}, {});
    } catch (const Error& e) {
        QString reason = e.description();
        const qsizetype bus = reason.lastIndexOf(QLatin1String("GDBus.Error:"));
        const qsizetype colon = bus < 0 ? -1 : reason.indexOf(QLatin1String(": "), bus);
        if (colon >= 0)
            reason = reason.mid(colon + 2);
        throw Error(e.domain(), e.code(), reason);
    }
}

} // namespace

void eject(const EjectableVolume& volume, TaskContext& ctx) {
    if (volume.device.isEmpty()) {
        RemoteTool::run(ctx, "/usr/bin/gio", "libglib2.0-bin", {"mount", "-u", "--", volume.path},
                        {}, {});
        return;
    }
    // Looked up first: an image that clears itself loses its loop entry with
    // the unmount.
    const QString block = EjectableVolume::blockFolder(volume.device);
    const bool image = !block.isEmpty() && QFile::exists(block + QStringLiteral("/loop"));
    udisks(ctx, "unmount", volume.device);
    if (block.isEmpty())
        return;
    if (image) {
        // Gone from the list of drives once unmounted, as the desktop's eject
        // does, unless it cleared itself already.
        if (QFile::exists(block + QStringLiteral("/loop/backing_file")))
            udisks(ctx, "loop-delete", volume.device);
        return;
    }
    const QString disk = diskFolder(block);
    if (EjectableVolume::isRemovableDevice(volume.device) && !anyVolumeMountedOn(disk))
        udisks(ctx, "power-off", volume.device);
}

} // namespace VolumeEject
