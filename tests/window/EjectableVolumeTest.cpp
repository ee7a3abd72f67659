/*
 * Checks which ejectable volume, if any, EjectableVolume::of finds for a folder. The mount list
 * and the test for removable devices are passed in, so the result does not depend on the drives of
 * the machine. A table pairs paths with the expected volume, and a null volume means that no
 * result may come back.
 */
#include "window/EjectableVolume.h"
#include "platform/MountTable.h"

#include <gtest/gtest.h>

namespace {
// Mounts nest here, and the order does not help: "/media" comes after "/media/stick", so the
// deepest mount holding the path must win, not the last one listed.
const QList<MountTable::Mount> mounts = {
    {"/", "ext4", "/dev/sda1"},
    {"/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"},
    {"/mnt/nfs", "nfs4", "server:/export"},
    {"/media/stick", "vfat", "/dev/sdb1"},
    {"/home", "ext4", "/dev/sda2"},
    {"/mnt/nfs/local", "ext4", "/dev/sda3"},
    {"/media/ann/Backup", "ext4", "/dev/loop3"},
    {"/run/media/ann/Disk", "xfs", "/dev/sdc1"},
    {"/mnt/fixed", "ext4", "/dev/sdd1"},
    {"/media", "ext4", "/dev/sde1"},
    {"/media/tmp", "tmpfs", "tmpfs"},
};
} // namespace

TEST(EjectableVolume, WhichVolumeHoldsAFolder) {
    struct Row {
        const char* path;
        const char* volume; // nullptr: none
        bool desktop;
        const char* device = "";
    };
    const Row rows[] = {
        {"/", nullptr, false},
        {"/home/ann", nullptr, false},
        {"/run/user/1000/gvfs", nullptr, false},
        {"/run/user/1000/gvfs/smb-share:server=nas,share=media",
         "/run/user/1000/gvfs/smb-share:server=nas,share=media", true},
        {"/run/user/1000/gvfs/smb-share:server=nas,share=media/films/a",
         "/run/user/1000/gvfs/smb-share:server=nas,share=media", true},
        {"/mnt/nfs/x", "/mnt/nfs", false},
        {"/mnt/nfsother", nullptr, false},
        {"/mnt/nfs/local/y", nullptr, false},
        {"/media/stick/docs", "/media/stick", false, "/dev/sdb1"},
        // Mounted through udisks, where the desktop mounts drives, whether or
        // not the kernel calls the device removable.
        {"/media/ann/Backup/x", "/media/ann/Backup", false, "/dev/loop3"},
        {"/run/media/ann/Disk", "/run/media/ann/Disk", false, "/dev/sdc1"},
        {"/mnt/fixed/x", nullptr, false},
        {"/media/x", nullptr, false},
        {"/media/tmp/x", nullptr, false},
    };
    // Only one device counts as removable, so "/mnt/fixed" yields nothing while
    // "/media/ann/Backup" must be found by its place alone.
    const auto removable = [](const QByteArray& source) { return source == "/dev/sdb1"; };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::optional<EjectableVolume> volume =
            EjectableVolume::of(row.path, mounts, removable);
        if (!row.volume) {
            // The message may read volume->path because gtest evaluates it only on failure, when
            // there is a value.
            EXPECT_FALSE(volume.has_value()) << volume->path.data();
            continue;
        }
        ASSERT_TRUE(volume.has_value());
        EXPECT_EQ(volume->path, QByteArray(row.volume));
        EXPECT_EQ(volume->desktopMount, row.desktop);
        EXPECT_EQ(volume->device, QByteArray(row.device));
    }
}
