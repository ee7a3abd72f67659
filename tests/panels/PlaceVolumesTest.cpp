/*
 * Checks which mounts are offered as places and how the stored list of favourite folders changes.
 * The first volume test feeds a hand-made mount table and a folder predicate to the filter, so its
 * result does not depend on the machine; the second runs against the real table. The hotlist test
 * drives one settings file through a chain of toggles, where each expectation builds on the state
 * left by the steps before it, and then reads the file back through a second store.
 */
#include "panels/PlaceVolumes.h"
#include "panels/Hotlist.h"
#include "settings/Preferences.h"

#include "kit/TempTree.h"

#include <QStringList>

#include <gtest/gtest.h>

using Volume = PlaceVolumes::Volume;

// Found by argument lookup, so it lives beside the type's namespace.
void PrintTo(const Volume& v, std::ostream* out);
void PrintTo(const Volume& v, std::ostream* out) {
    *out << v.path.toStdString() << " \"" << v.title.toStdString() << '"'
         << (v.network ? " network" : "");
}

TEST(PlaceVolumesTest, ShowsDisksAndSharesButNotTheSystemsOwnMounts) {
    // A single file can be a mount point too. Its type is ext4, like that of /home, which is kept,
    // so only this predicate can rule it out.
    const QByteArrayList notFolders = {"/etc/hosts"};
    const auto isFolder = [&](const QByteArray& path) { return !notFolders.contains(path); };
    const QList<MountTable::Mount> mounts = {
        {"/", "overlay", {}},
        {"/proc", "proc", {}},
        {"/sys/fs/cgroup", "cgroup2", {}},
        {"/dev/shm", "tmpfs", {}},
        {"/run/user/1000", "tmpfs", {}},
        {"/run/media/ann/USB", "vfat", {}, QStringLiteral("USB STICK")},
        {"/boot/efi", "vfat", {}, QStringLiteral("EFI")},
        {"/snap/core/1", "squashfs", {}},
        {"/home", "ext4", {}},
        {"/etc/hosts", "ext4", {}},
        {"/mnt/share", "nfs4", {}},
        {"/media/disk", "ext4", {}, QStringLiteral("Backup")},
        {"/media/disk", "btrfs", {}, QStringLiteral("On top")},
        {"/run/user/1000/gvfs", "fuse.gvfsd-fuse", {}},
    };
    // The order of the mount table is kept. A mount without a label is titled by its path, and of
    // the two mounts on /media/disk only the later one counts, since it covers the earlier.
    const QList<Volume> expected = {
        {"/", QStringLiteral("/"), false},
        {"/run/media/ann/USB", QStringLiteral("USB STICK"), false},
        {"/home", QStringLiteral("/home"), false},
        {"/mnt/share", QStringLiteral("/mnt/share"), true},
        {"/media/disk", QStringLiteral("On top"), false},
    };
    EXPECT_EQ(PlaceVolumes::fromMounts(mounts, isFolder), expected);
}

TEST(PlaceVolumesTest, TheSystemsVolumesIncludeTheRoot) {
    const QList<Volume> volumes = PlaceVolumes::current();
    EXPECT_TRUE(
        std::any_of(volumes.begin(), volumes.end(), [](const Volume& v) { return v.path == "/"; }));
    for (const Volume& v : volumes)
        EXPECT_FALSE(v.path.startsWith("/proc")) << v.path.data();
}

TEST(HotlistTest, TogglingAddsAtTheEndAndRemovesOnlyThatFolder) {
    TempTree tree;
    Preferences store(QString::fromUtf8(tree.path("test.conf")));
    const auto local = [](const char* path) { return Location::local(path); };
    EXPECT_TRUE(Hotlist::paths(store).isEmpty());
    for (const char* path : {"/a", "/b b", "/c"})
        Hotlist::toggle(store, local(path));
    EXPECT_EQ(Hotlist::paths(store), (QByteArrayList{"/a", "/b b", "/c"}));
    EXPECT_TRUE(Hotlist::contains(store, local("/b b")));

    // The middle entry goes, so a wrong order of the remaining two would show.
    Hotlist::toggle(store, local("/b b"));
    EXPECT_EQ(Hotlist::paths(store), (QByteArrayList{"/a", "/c"}));
    // Exact paths only: a prefix or a server folder with the same path is not it.
    EXPECT_FALSE(Hotlist::contains(store, local("/c/")));
    // "/a" is in the list as a local folder: matching by path alone would remove it here.
    Hotlist::toggle(store,
                    Location::server(QStringLiteral("sftp"), {}, QStringLiteral("h"), 0, "/a"));
    EXPECT_EQ(Hotlist::paths(store), (QByteArrayList{"/a", "/c"}));
    // A path the text store cannot hold exactly is not stored garbled.
    Hotlist::toggle(store, local("/bad\xff"));
    // The byte 0xff never occurs in UTF-8, so decoding it to text and back would name a different
    // folder.
    EXPECT_EQ(Hotlist::paths(store), (QByteArrayList{"/a", "/c"}));

    store.sync();
    Preferences reopened(QString::fromUtf8(tree.path("test.conf")));
    EXPECT_EQ(Hotlist::paths(reopened), (QByteArrayList{"/a", "/c"}));
    // Pins the stored form as well: a plain list of path strings under the key.
    EXPECT_EQ(reopened.value(Hotlist::key).toStringList(),
              (QStringList{QStringLiteral("/a"), QStringLiteral("/c")}));
}
