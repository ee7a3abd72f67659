/*
 * Checks how mounts get the labels of their devices and that the live mount table can be read. The
 * first test builds a small device folder with label links in a temporary tree, so it needs no
 * real disks, and passes both the mounts and the link folder in.
 */
#include "platform/MountTable.h"

#include "kit/TempTree.h"

#include <gtest/gtest.h>

TEST(MountTable, LabelsComeFromTheLabelLinksOfTheMountedDevice) {
    // udev's layout: by-label/NAME -> ../../DEVICE, unsafe bytes as \xNN.
    TempTree tree({"dev/sda1", "dev/sdb1", "dev/sdc1", "dev/disk/by-label/Backup->../../sda1",
                   "dev/disk/by-label/My\\x20Disk\\x2fTwo->../../sdb1",
                   "dev/disk/by-label/Gone->../../sdz9", "dev/mapper/home->../sdc1"});
    // The source of /home is itself a link that leads to sdc1, a device no label link points to.
    // The last two sources are not device paths at all.
    const QList<MountTable::Mount> mounts = {
        {"/media/backup", "ext4", tree.path("dev/sda1")},
        {"/media/two", "vfat", tree.path("dev/sdb1")},
        {"/home", "ext4", tree.path("dev/mapper/home")},
        {"/mnt/nfs", "nfs4", "server:/export"},
        {"/proc", "proc", "proc"},
    };
    // The link named Gone leads to a device that does not exist, and must not disturb the other
    // labels.
    const QList<MountTable::Mount> labelled =
        MountTable::withLabels(mounts, tree.path("dev/disk/by-label"));
    ASSERT_EQ(labelled.size(), mounts.size());
    EXPECT_EQ(labelled[0].label, QStringLiteral("Backup"));
    // \x20 stands for a space and \x2f for a slash. A file name cannot contain a slash, so the
    // label has to be decoded from the link's name.
    EXPECT_EQ(labelled[1].label, QStringLiteral("My Disk/Two"));
    EXPECT_EQ(labelled[2].label, QString()) << "a device without a label link";
    EXPECT_EQ(labelled[3].label, QString());
    EXPECT_EQ(labelled[4].label, QString());
    // Labels are only added: the order, mount points and sources stay the same.
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        EXPECT_EQ(labelled[i].mountPoint, mounts[i].mountPoint);
        EXPECT_EQ(labelled[i].source, mounts[i].source);
    }
    // No label folder at all (a container): the mounts stay as they were.
    EXPECT_EQ(MountTable::withLabels(mounts, tree.path("none")).size(), mounts.size());
}

TEST(MountTable, TheCurrentTableHoldsTheRoot) {
    const QList<MountTable::Mount> mounts = MountTable::current();
    EXPECT_TRUE(std::any_of(mounts.begin(), mounts.end(),
                            [](const MountTable::Mount& m) { return m.mountPoint == "/"; }));
}
