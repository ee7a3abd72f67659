#include "files/NetworkVolumes.h"
#include "platform/MountTable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Rows as the kernel writes them, captured from real machines.
const QByteArray captured =
    // "root"
    "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
    // "nfs-share"
    "40 28 0:45 / /mnt/nfs rw,relatime shared:30 - nfs4 server:/export rw,vers=4.2\n"
    // "mountdir-with-space": the kernel writes spaces as \040
    "41 28 0:46 / /media/My\\040Share rw,nosuid - cifs //nas/share rw,vers=3.0\n"
    // "sshfs-fuse"
    "42 28 0:47 / /home/ann/remote rw,nosuid,nodev - fuse.sshfs ann@host:/ rw,user_id=1000\n"
    // "local-fuse": a fuse type that is not a network one
    "43 28 0:48 / /home/ann/cloudless rw - fuse.encfs encfs rw\n"
    // "tmpfs-inside-share": a local file system mounted inside a share
    "44 40 0:49 / /mnt/nfs/scratch rw - tmpfs tmpfs rw,size=1024k\n"
    // "bind-of-share": a bind mount of a folder of the share
    "45 28 0:45 /export/sub /srv/bound rw,relatime - nfs4 server:/export rw\n"
    // "gvfs"
    "46 30 0:50 / /run/user/1000/gvfs rw,nosuid,nodev - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    // "truncated-line": ignored
    "47 28 0:51 / /broken rw\n"
    // "optional-fields": several tags before the separator
    "48 28 0:52 / /net/ceph rw shared:1 master:2 propagate_from:3 - ceph 10.0.0.1:/ rw\n";
} // namespace

TEST(NetworkVolumes, ParsesCapturedRows) {
    const auto mounts = MountTable::parseMountInfo(captured);
    ASSERT_EQ(mounts.size(), 9);
    EXPECT_EQ(mounts[2].mountPoint, QByteArray("/media/My Share"));
    EXPECT_EQ(mounts[2].type, QByteArray("cifs"));
    EXPECT_EQ(mounts[3].type, QByteArray("fuse.sshfs"));
    EXPECT_EQ(mounts[8].mountPoint, QByteArray("/net/ceph"));
    EXPECT_EQ(mounts[8].type, QByteArray("ceph"));
    EXPECT_EQ(NetworkVolumes::networkMountPoints(mounts),
              QByteArrayList({"/mnt/nfs", "/media/My Share", "/home/ann/remote", "/srv/bound",
                              "/run/user/1000/gvfs", "/net/ceph"}));
}

TEST(NetworkVolumes, EscapedCharactersAreUndoneInEveryField) {
    // The kernel writes space, tab, line feed and backslash in the mount
    // point, the type and the source as \040, \011, \012 and \134.
    struct Row {
        const char* name;
        QByteArray line;
        QByteArray mountPoint;
        QByteArray type;
        QByteArray source;
    };
    const Row rows[] = {
        {"space", "50 28 0:60 / /mnt/a\\040b rw - cifs //nas/my\\040share rw", "/mnt/a b", "cifs",
         "//nas/my share"},
        {"tab", "51 28 0:61 / /mnt/a\\011b rw - nfs host:/x\\011y rw", "/mnt/a\tb", "nfs",
         "host:/x\ty"},
        {"line-feed", "52 28 0:62 / /mnt/a\\012b rw - nfs4 host:/x\\012y rw", "/mnt/a\nb", "nfs4",
         "host:/x\ny"},
        {"backslash", "53 28 0:63 / /mnt/a\\134b rw - cifs \\134\\134nas\\134share rw", "/mnt/a\\b",
         "cifs", "\\\\nas\\share"},
        {"backslash-before-digits-stays-one", "54 28 0:64 / /mnt/a\\134040 rw - nfs h:/ rw",
         "/mnt/a\\040", "nfs", "h:/"},
        {"escape-at-the-end", "55 28 0:65 / /mnt/end\\040 rw - fuse.sshfs u@h:/\\134 rw",
         "/mnt/end ", "fuse.sshfs", "u@h:/\\"},
        {"escape-in-the-type", "56 28 0:66 / /mnt/t rw - fuse.my\\040fs src rw", "/mnt/t",
         "fuse.my fs", "src"},
        {"every-escape-in-one-field", "57 28 0:67 / /m\\040\\011\\012\\134 rw - nfs h:/ rw",
         "/m \t\n\\", "nfs", "h:/"},
        {"a-backslash-without-three-octal-digits-is-kept",
         "58 28 0:68 / /mnt/a\\b\\09 rw - nfs h:/ rw", "/mnt/a\\b\\09", "nfs", "h:/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto mounts = MountTable::parseMountInfo(row.line);
        ASSERT_EQ(mounts.size(), 1);
        EXPECT_EQ(mounts[0].mountPoint, row.mountPoint);
        EXPECT_EQ(mounts[0].type, row.type);
        EXPECT_EQ(mounts[0].source, row.source);
    }
    // The unescaped mount point is the one paths are matched against.
    const auto mounts = MountTable::parseMountInfo(rows[2].line);
    EXPECT_TRUE(NetworkVolumes::holdsNetworkPath(mounts, "/mnt/a\nb/file"));
    EXPECT_FALSE(NetworkVolumes::holdsNetworkPath(mounts, "/mnt/a\\012b/file"));
}

TEST(NetworkVolumes, LongestMountPointDecides) {
    const auto mounts = MountTable::parseMountInfo(captured);
    struct Row {
        const char* path;
        bool network;
    };
    const Row rows[] = {
        {"/", false},
        {"/mnt/nfs", true},
        {"/mnt/nfs/", true},
        {"/mnt/nfs/deep/er", true},
        {"/mnt/nfsx", false},             // a sibling with the same start
        {"/mnt/nfs/scratch/file", false}, // local file system inside the share
        {"/mnt/nfs/scratchy", true},
        {"/media/My Share/doc.txt", true}, // unescaped space
        {"/media/My\\040Share", false},    // the escaped form is not a path
        {"/home/ann/remote/x", true},
        {"/home/ann/cloudless/x", false},
        {"/srv/bound/y", true},
        {"/run/user/1000/gvfs/smb-share:server=nas,share=x", true},
        {"/home/ann", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NetworkVolumes::holdsNetworkPath(mounts, row.path), row.network) << row.path;
}

TEST(NetworkVolumes, StackedMountsUseTheTopOne) {
    const QByteArray stacked = "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                               "40 28 0:45 / /mnt/x rw - nfs host:/a rw\n"
                               "41 40 0:46 / /mnt/x rw - tmpfs tmpfs rw\n";
    EXPECT_FALSE(
        NetworkVolumes::holdsNetworkPath(MountTable::parseMountInfo(stacked), "/mnt/x/file"));
}

TEST(NetworkVolumes, LocalAndServerLocationsAreNotOnNetworkVolumes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(NetworkVolumes::contains(Location::local(QFile::encodeName(dir.path()))));
    EXPECT_FALSE(NetworkVolumes::contains(Location::server(
        QStringLiteral("sftp"), QStringLiteral("ann"), QStringLiteral("host"), 22, "/mnt/nfs")));
    for (const QByteArray& point : NetworkVolumes::mountPoints())
        EXPECT_NE(point, QByteArray("/"));
}
