/*
 * Checks that FolderChain::walk calls back for each item below the named entries of a start
 * folder, on trees that are deep, hold links, change during the walk or contain a mount leading
 * back up. The callbacks collect what was visited, and some measure the descriptors open at that
 * moment against a count taken just before the walk. The test opens the start folder before that
 * count and closes it itself, so it is not charged to the walk. Chains too deep for a path are
 * built and taken down with calls relative to a descriptor.
 */
#include "base/Error.h"
#include "files/FolderChain.h"
#include "kit/BindMount.h"
#include "kit/DeepTree.h"
#include "kit/OpenFileLimit.h"
#include "kit/TempTree.h"

#include "FsConditions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts the entries of /proc/self/fd (the one this count opens included).
int openDescriptors() {
    // The descriptor that opendir uses is in both counts that the tests subtract, so it drops out
    // of the difference.
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(dir))
            count += e->d_name[0] != '.' ? 1 : 0;
        closedir(dir);
    }
    return count;
}

// A chain top/d/d/.../d of `depth` folders; its path is far longer than
// PATH_MAX once `depth` is in the thousands.
void makeChain(int topFd, int depth, const char* bottomFile) {
    // Works on a duplicate because the loop closes each folder once the next one is open; topFd
    // stays open for the caller.
    int fd = fcntl(topFd, F_DUPFD_CLOEXEC, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
        // A failed ASSERT returns from this helper only, so the calling test goes on.
        ASSERT_GE(fd, 0);
    }
    close(openat(fd, bottomFile, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    close(fd);
}

// Removes such a chain without a long path: the bottom half of the chain is
// lifted one level at a time.
void removeChain(int topFd) {
    // Each round moves everything below the first d out of it, removes that now empty folder and
    // gives the rest its name. A chain of 3000 takes 2999 rounds; then d/d no longer exists, the
    // rename fails and the loop ends.
    while (renameat(topFd, "d/d", topFd, "lifted") == 0) {
        ASSERT_EQ(unlinkat(topFd, "d", AT_REMOVEDIR), 0);
        ASSERT_EQ(renameat(topFd, "lifted", topFd, "d"), 0);
    }
    const int bottom = openat(topFd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = fdopendir(bottom)) {
        // The entries . and .. come up as well; unlinkat refuses them and the result is ignored.
        // closedir also closes bottom, which belongs to the stream after fdopendir.
        while (const dirent* e = readdir(dir))
            unlinkat(bottom, e->d_name, 0);
        closedir(dir);
    }
    unlinkat(topFd, "d", AT_REMOVEDIR);
}

} // namespace

TEST(FolderChainWalk, VisitsEveryItemOnceAFolderBeforeItsContentsNeverFollowingALink) {
    TempTree tree({"top/a/b/c/file=1", "top/a/b/other=2", "top/a/x/y/z/", "top/f=3", "top/link->a",
                   "top/not-walked=4", "elsewhere/secret=5"});
    // Added afterwards because the link holds an absolute path, known once the tree exists. It
    // leads to a folder whose contents must not turn up in the walk.
    tree.create("top/a/out->" + std::string(tree.path("elsewhere").constData()));
    const int top = open(tree.path("top").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    const int before = openDescriptors();
    int most = 0;
    std::map<QByteArray, unsigned char> seen;
    QByteArrayList order;
    FolderChain::walk(
        top, {"a", "f", "link"},
        [&](const FolderChain::Entry& entry) {
            // emplace leaves an existing key alone and returns false, so a second visit to the
            // same path fails here.
            EXPECT_TRUE(seen.emplace(entry.path, entry.type).second) << entry.path.constData();
            order.append(entry.path);
            most = std::max(most, openDescriptors() - before);
            struct stat st;
            EXPECT_EQ(fstatat(entry.folderFd, entry.name.constData(), &st, AT_SYMLINK_NOFOLLOW), 0)
                << "the folder descriptor holds the entry";
        },
        2);
    close(top);
    // not-walked is absent because it was not among the names given. Both links appear as DT_LNK
    // with nothing below them.
    const std::map<QByteArray, unsigned char> expected = {
        {"a", DT_DIR},         {"a/b", DT_DIR}, {"a/b/c", DT_DIR}, {"a/b/c/file", DT_REG},
        {"a/b/other", DT_REG}, {"a/x", DT_DIR}, {"a/x/y", DT_DIR}, {"a/x/y/z", DT_DIR},
        {"a/out", DT_LNK},     {"f", DT_REG},   {"link", DT_LNK},
    };
    EXPECT_EQ(seen, expected);
    for (const QByteArray& path : order) {
        // Names at the top have no slash and are passed over; for a/b/c the folder a/b must come
        // earlier. indexOf would give -1 for a folder never visited and pass, but the comparison
        // with expected has already covered that.
        const qsizetype slash = path.lastIndexOf('/');
        if (slash > 0) {
            EXPECT_LT(order.indexOf(path.left(slash)), order.indexOf(path)) << path.constData();
        }
    }
    EXPECT_LE(most, 2) << "more descriptors open than the walk may hold";
}

TEST(FolderChainWalk, ATreeDeeperThanAnyPathLimitIsWalkedInFullWithFewDescriptors) {
    TempTree tree({"top/"});
    const int top = open(tree.path("top").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    const int depth = 3000; // "d/" 3000 times: 6000 bytes of path
    makeChain(top, depth, "bottom\xff");
    const int before = openDescriptors();
    int most = 0;
    int folders = 0;
    QByteArray bottom;
    FolderChain::walk(top, {"d"}, [&](const FolderChain::Entry& entry) {
        most = std::max(most, openDescriptors() - before);
        if (entry.type == DT_DIR)
            ++folders;
        else
            bottom = entry.path;
    });
    EXPECT_EQ(folders, depth);
    // The 3000 folders add two bytes each, d and a slash, and the file name adds 7, which makes
    // 6007, beyond the 4096 of PATH_MAX on Linux. The last byte is not valid UTF-8 and must come
    // through unchanged.
    EXPECT_EQ(bottom.size(), 2 * depth + 7);
    EXPECT_TRUE(bottom.endsWith("/d/bottom\xff"));
    // This walk was given no bound, so the default one applies.
    EXPECT_LE(most, int(FolderChain::defaultMaxOpen));
    // Works through the descriptor of top, so it must come before the close.
    removeChain(top);
    close(top);
}

TEST(FolderChainWalk, AFolderMovedAwayDuringTheWalkStopsItWithAnError) {
    TempTree tree({"top/a/b/c/file=1", "top/a/b/c/later=2"});
    const int top = open(tree.path("top").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    bool moved = false;
    // With two descriptors only "a" is given up while the walk is in "c";
    // once "b" moves out of "a", the way back through ".." leads elsewhere.
    EXPECT_THROW(FolderChain::walk(
                     top, {"a"},
                     [&](const FolderChain::Entry& entry) {
                         // The slash at the end keeps a/b/c itself from matching, so the move
                         // waits until the walk is inside c. There are two files in c, and moved
                         // keeps the second from trying the rename again, which would fail.
                         if (!moved && entry.path.startsWith("a/b/c/")) {
                             moved = renameat(top, "a/b", top, "b-moved") == 0;
                             ASSERT_TRUE(moved);
                         }
                     },
                     2),
                 Error);
    close(top);
}

TEST(FolderChainWalk, AMountLeadingBackAboveIsVisitedButNotEntered) {
    TempTree tree({"top/a=1", "top/sub/b=2", "top/sub/loop/"});
    BindMount bind(tree.path("top"), tree.path("top/sub/loop"));
    REQUIRE_BIND(bind);
    const int top = open(tree.path("top").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    // A type of its own, thrown to break out of an endless walk; EXPECT_NO_THROW then reports it
    // as a failure.
    struct WentRound {};
    QByteArrayList seen;
    EXPECT_NO_THROW(FolderChain::walk(top, {"a", "sub"}, [&](const FolderChain::Entry& entry) {
        seen.append(entry.path);
        // Through the mount the walk would be back at the top, and would
        // never end.
        if (entry.path.startsWith("sub/loop/"))
            throw WentRound{};
    }));
    close(top);
    // A folder lists its entries in no fixed order, so the paths are sorted before they are
    // compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (QByteArrayList{"a", "sub", "sub/b", "sub/loop"}));
}

TEST(FolderChainWalk, RunningOutOfDescriptorsGivesUpOwnOnesAndWalksOn) {
    TempTree tree;
    const int depth = 40;
    // With a file of its own in each folder, a folder left unfinished when its descriptor was
    // given up would show as a missing file.
    DeepTree deep(tree.path(), depth, [](int fd, int level) {
        writeFileAt(fd, ("f" + std::to_string(level)).c_str(), "x");
    });
    const int top = open(tree.path().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    int folders = 0;
    int files = 0;
    {
        // Room for three descriptors of the walk's own, well below its
        // bound: the start, a folder, and the one opened in it.
        OpenFileLimit limit(rlim_t(OpenFileLimit::lowestFree() + 3));
        ASSERT_TRUE(limit.ok());
        FolderChain::walk(top, {"d"}, [&](const FolderChain::Entry& entry) {
            ++(entry.type == DT_DIR ? folders : files);
        });
    }
    close(top);
    EXPECT_EQ(folders, depth);
    EXPECT_EQ(files, depth);
}
