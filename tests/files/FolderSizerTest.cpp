#include "files/FolderSizer.h"
#include "FsConditions.h"
#include "base/Error.h"
#include "kit/BindMount.h"
#include "kit/DeepTree.h"
#include "kit/OpenFileLimit.h"
#include "kit/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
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

namespace {
// Each folder of a deep chain holds a file and an empty folder of its own
// names besides the next folder (so the listing order differs from level to
// level and the walk must come back to folders it had to close).
void fillLevel(int fd, int level) {
    const std::string suffix = std::to_string(level);
    ASSERT_EQ(::mkdirat(fd, ("e" + suffix).c_str(), 0755), 0);
    writeFileAt(fd, ("f" + suffix).c_str(), "needle" + std::string(std::size_t(level % 5), 'x'));
}
} // namespace

TEST(FolderSizer, TreeThirtyThousandFoldersDeepIsMeasuredInFullWithFewDescriptors) {
    // In memory: 90,000 entries made and removed on a shared disk would make
    // the test's time that of the disk.
    TempTree tree{"fs/"};
    ScopedMount mount(tree.path("fs"), "size=512m");
    REQUIRE_MOUNT(mount);
    constexpr int depth = 30'000;
    DeepTree deep(tree.path("fs"), depth, fillLevel);
    OpenFileLimit limit(64);
    ASSERT_TRUE(limit.ok());
    const FolderSize size = FolderSizer::measure(Location::local(deep.path()), true);
    qint64 logical = 0;
    for (int level = 1; level <= depth; ++level)
        logical += 6 + level % 5;
    EXPECT_EQ(size.logical, logical);
    EXPECT_EQ(size.files, depth);
    EXPECT_EQ(size.folders, 2 * depth);
    EXPECT_EQ(size.unreadable, 0);
    EXPECT_EQ(size.errors, QStringList());
}

TEST(FolderSizer, AFolderThatCannotBeOpenedForAnotherReasonIsAnErrorNotUnreadable) {
    TempTree tree{"a#10", "sub/b#5"};
    Error::posix(EMFILE); // met here first, not with no room left (see lowestFree)
    // Room for the measured folder's descriptor and not one more.
    OpenFileLimit limit(rlim_t(OpenFileLimit::lowestFree() + 1));
    ASSERT_TRUE(limit.ok());
    const FolderSize size = FolderSizer::measure(Location::local(tree.path()), true);
    EXPECT_EQ(size.logical, 10);
    EXPECT_EQ(size.folders, 2);
    EXPECT_EQ(size.unreadable, 0);
    EXPECT_EQ(size.errors, QStringList{QString::fromUtf8(tree.path("sub")) +
                                       QStringLiteral(": Too many open files")});
}

TEST(FolderSizer, AMountLeadingBackToAFolderAboveIsNotEnteredAndIsAnError) {
    TempTree tree{"a#10", "sub/b#5", "sub/loop/"};
    BindMount bind(tree.path(), tree.path("sub/loop"));
    REQUIRE_BIND(bind);
    // Counted once, not once more through the mount.
    const FolderSize size = FolderSizer::measure(Location::local(tree.path()), true);
    EXPECT_EQ(size.logical, 15);
    EXPECT_EQ(size.folders, 2);
    EXPECT_EQ(size.errors,
              QStringList{QString::fromUtf8(tree.path("sub/loop")) +
                          QStringLiteral(": a mount here leads back to a folder above it")});
}
