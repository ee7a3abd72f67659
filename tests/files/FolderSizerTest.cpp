/*
 * Measures real folder trees with FolderSizer and checks sizes and counts against numbers worked
 * out from the files created. The cases cover hard links, symbolic links as entries and as start
 * paths, unreadable folders, mounted volumes, cancelling and great depth. Mounts and permission
 * limits come from the helpers in FsConditions.h, declared after the tree so that they are undone
 * before it is destroyed.
 */
#include "files/FolderSizer.h"
#include "FsConditions.h"
#include "kit/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// one.bin, sub/two.bin, sub/hard.bin (a hard link to one.bin) and a link to
// a folder outside the tree, which holds a large file that must not count.
struct SizerFixture {
    TempTree outside{"big.bin#100000"};
    TempTree tree{"one.bin#3000", "sub/two.bin#500"};
    SizerFixture() {
        ::link(tree.path("one.bin").constData(), tree.path("sub/hard.bin").constData());
        ::symlink(outside.path().constData(), tree.path("outside").constData());
    }
};
} // namespace

TEST(FolderSizer, CountsTheTreeWithOrWithoutHardLinks) {
    SizerFixture f;
    const FolderSize once = FolderSizer::measure(Location::local(f.tree.path()), true);
    // 3000 + 500 bytes: the hard link adds nothing. The three files are the shared one, two.bin
    // and the symbolic link, which counts as a file without size. The folders are the start and
    // "sub".
    EXPECT_EQ(once.logical, 3500);
    EXPECT_EQ(once.files, 3);
    EXPECT_EQ(once.folders, 2);
    EXPECT_EQ(once.unreadable, 0);
    EXPECT_GT(once.allocated, 0);

    const FolderSize every = FolderSizer::measure(Location::local(f.tree.path()), false);
    // With each hard link counted, the 3000 bytes come in twice: 3000 + 3000 + 500.
    EXPECT_EQ(every.logical, 6500);
    EXPECT_EQ(every.files, 4);
}

TEST(FolderSizer, StartPaths) {
    SizerFixture f;
    ::symlink(f.tree.path("one.bin").constData(), f.tree.path("toFile").constData());
    struct Row {
        QByteArray path;
        qint64 logical;
        int files;
        int folders;
    };
    const Row rows[] = {
        {f.tree.path("one.bin"), 3000, 1, 0},
        {f.tree.path("outside"), 100000, 1, 1}, // a link given as the start is followed
        {f.tree.path("toFile"), 0, 0, 0},       // but only to a folder
        {f.tree.path("missing"), 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.constData());
        const FolderSize size = FolderSizer::measure(Location::local(row.path), true);
        EXPECT_EQ(size.logical, row.logical);
        EXPECT_EQ(size.files, row.files);
        EXPECT_EQ(size.folders, row.folders);
    }
    struct stat st;
    ASSERT_EQ(::stat(f.tree.path("one.bin").constData(), &st), 0);
    // st_blocks counts units of 512 bytes, whatever the block size of the file system.
    EXPECT_EQ(FolderSizer::measure(Location::local(f.tree.path("one.bin")), true).allocated,
              qint64(st.st_blocks) * 512);
}

TEST(FolderSizer, UnreadableFolderIsCountedAndSkipped) {
    TempTree tree{"a#10", "locked/inner#1000"};
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0), 0);
    // Root would read the locked folder in spite of its mode, and the total would be 1010 instead
    // of 10.
    PermissionsBind bind;
    const FolderSize size = FolderSizer::measure(Location::local(tree.path()), true);
    // The locked folder still counts as a folder; only its content is left out.
    EXPECT_EQ(size.folders, 2);
    EXPECT_EQ(size.unreadable, 1);
    EXPECT_EQ(size.logical, 10);
}

TEST(FolderSizer, MountedVolumeInsideTheTreeIsNotEntered) {
    TempTree tree{"a#10", "mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=1m");
    REQUIRE_MOUNT(mount);
    // Written after mounting, so the file lies on the tmpfs. Entering the mount would add its 5000
    // bytes.
    writeFile(tree.path("mnt/inside"), std::string(5000, 'x'));
    const FolderSize size = FolderSizer::measure(Location::local(tree.path()), true);
    EXPECT_EQ(size.logical, 10);
    // The mount point is not counted either, just the start folder.
    EXPECT_EQ(size.folders, 1);
}

TEST(FolderSizer, CancelStopsTheWalk) {
    TempTree tree;
    for (int i = 0; i < 50; ++i)
        tree.create("d" + std::to_string(i) + "/f#100");
    std::atomic<int> asked{0};
    // Cancelled after the first folder: the walk must not go on to the rest.
    const FolderSize size =
        FolderSizer::measure(Location::local(tree.path()), false, [&] { return ++asked > 1; });
    EXPECT_EQ(size.folders, 1);
    EXPECT_EQ(size.logical, 0);
}

TEST(FolderSizer, DeepTreeNeedsNoRecursion) {
    TempTree tree;
    std::string path;
    for (int i = 0; i < 300; ++i)
        path += "d/";
    tree.create(path);
    tree.create(path + "f#7");
    const FolderSize size = FolderSizer::measure(Location::local(tree.path()), true);
    // 300 nested folders and the start itself.
    EXPECT_EQ(size.folders, 301);
    EXPECT_EQ(size.logical, 7);
}
