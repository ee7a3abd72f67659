#pragma once

#include "window/EjectableVolume.h"

class TaskContext;

// Lets go of a volume the way the desktop does, asking nothing: a share or a
// network file system is unmounted through gio; a drive's volume through
// udisks, after which a disk image's loop device is deleted and a removable
// drive with nothing else mounted is powered off, ready to be pulled out.
// Throws the tool's Error, its description the tool's reason.
namespace VolumeEject {
void eject(const EjectableVolume& volume, TaskContext& ctx);
} // namespace VolumeEject
