/*
 * Runs FolderWalk::walk over real folder trees and checks what its callback receives: each entry's
 * path, type and name, and the descriptor of the folder that holds it. Two of the tests count the
 * process's open descriptors just before the walk and again in each callback, so the difference
 * shows what the walk itself holds. The trees cover symbolic links, a path longer than PATH_MAX,
 * and a folder that is moved while the walk is inside it.
 */
#include "files/FolderWalk.h"
#include "base/Error.h"
#include "kit/TempTree.h"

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
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        // The directory stream's own descriptor is listed too, but it adds the same one to each
        // count, so the difference between two counts stays exact.
        while (const dirent* e = readdir(dir))
            count += e->d_name[0] != '.' ? 1 : 0;
        closedir(dir);
    }
    return count;
}

// A chain top/d/d/.../d of `depth` folders; its path is far longer than
// PATH_MAX once `depth` is in the thousands.
void makeChain(int topFd, int depth, const char* bottomFile) {
    // Works on a duplicate, because the loop closes each level it leaves and the caller's
    // descriptor must stay open.
    int fd = fcntl(topFd, F_DUPFD_CLOEXEC, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The parent can go once the child is open, so two descriptors are enough at any depth and
        // each call sees just the short name "d".
        close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    close(openat(fd, bottomFile, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    close(fd);
}

// Removes such a chain without a long path: the bottom half of the chain is
// lifted one level at a time.
void removeChain(int topFd) {
    // With d/d/d, the first round moves the lower two levels out as "lifted", removes the emptied
    // "d" and renames "lifted" back, which leaves d/d. The loop ends when "d" holds no further
    // "d", so it is then the folder with the bottom file.
    while (renameat(topFd, "d/d", topFd, "lifted") == 0) {
        ASSERT_EQ(unlinkat(topFd, "d", AT_REMOVEDIR), 0);
        ASSERT_EQ(renameat(topFd, "lifted", topFd, "d"), 0);
    }
    const int bottom = openat(topFd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = fdopendir(bottom)) {
        while (const dirent* e = readdir(dir))
            unlinkat(bottom, e->d_name, 0);
        // This also closes `bottom`, which the stream took over in fdopendir.
        closedir(dir);
    }
    unlinkat(topFd, "d", AT_REMOVEDIR);
}

} // namespace

TEST(FolderWalk, VisitsEveryItemOnceAFolderBeforeItsContentsNeverFollowingALink) {
    TempTree tree({"top/a/b/c/file=1", "top/a/b/other=2", "top/a/x/y/z/", "top/f=3", "top/link->a",
                   "top/not-walked=4", "elsewhere/secret=5"});
    // This link leads out of "top": if the walk followed it, "secret" would turn up as an extra
    // path in `seen`.
    tree.create("top/a/out->" + std::string(tree.path("elsewhere").constData()));
    const int top = open(tree.path("top").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    // Counted after `top` is open, so the caller's own descriptor is not charged to the walk.
    const int before = openDescriptors();
    int most = 0;
    std::map<QByteArray, unsigned char> seen;
    // The map sorts by path and loses the order of the visits, so the list keeps it.
    QByteArrayList order;
    FolderWalk::walk(
        top, {"a", "f", "link"},
        [&](const FolderWalk::Entry& entry) {
            // emplace reports false for a path that is already there, so a second visit fails
            // here.
            EXPECT_TRUE(seen.emplace(entry.path, entry.type).second) << entry.path.constData();
            order.append(entry.path);
            most = std::max(most, openDescriptors() - before);
            struct stat st;
            EXPECT_EQ(fstatat(entry.folderFd, entry.name.constData(), &st, AT_SYMLINK_NOFOLLOW), 0)
                << "the folder descriptor holds the entry";
        },
        2);
    close(top);
    // "not-walked" is absent because the walk is given just the names "a", "f" and "link".
    const std::map<QByteArray, unsigned char> expected = {
        {"a", DT_DIR},         {"a/b", DT_DIR}, {"a/b/c", DT_DIR}, {"a/b/c/file", DT_REG},
        {"a/b/other", DT_REG}, {"a/x", DT_DIR}, {"a/x/y", DT_DIR}, {"a/x/y/z", DT_DIR},
        {"a/out", DT_LNK},     {"f", DT_REG},   {"link", DT_LNK},
    };
    EXPECT_EQ(seen, expected);
    for (const QByteArray& path : order) {
        // For "a/b/c" the last slash is at index 3, so "a/b" must come earlier in the list. Names
        // at the top have no slash and are passed over.
        const qsizetype slash = path.lastIndexOf('/');
        if (slash > 0) {
            EXPECT_LT(order.indexOf(path.left(slash)), order.indexOf(path)) << path.constData();
        }
    }
    EXPECT_LE(most, 2) << "more descriptors open than the walk may hold";
}

TEST(FolderWalk, ATreeDeeperThanAnyPathLimitIsWalkedInFullWithFewDescriptors) {
    TempTree tree({"top/"});
    const int top = open(tree.path("top").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    const int depth = 3000; // "d/" 3000 times: 6000 bytes of path
    makeChain(top, depth, "bottom\xff");
    const int before = openDescriptors();
    int most = 0;
    int folders = 0;
    QByteArray bottom;
    FolderWalk::walk(top, {"d"}, [&](const FolderWalk::Entry& entry) {
        most = std::max(most, openDescriptors() - before);
        if (entry.type == DT_DIR)
            ++folders;
        else
            bottom = entry.path;
    });
    EXPECT_EQ(folders, depth);
    // 3000 times "d/" is 6000 bytes, and "bottom" with its 0xff byte adds 7, so 6007 are expected.
    EXPECT_EQ(bottom.size(), 2 * depth + 7);
    EXPECT_TRUE(bottom.endsWith("/d/bottom\xff"));
    EXPECT_LE(most, int(FolderWalk::defaultOpenLimit));
    removeChain(top);
    close(top);
}

TEST(FolderWalk, AFolderMovedAwayDuringTheWalkStopsItWithAnError) {
    TempTree tree({"top/a/b/c/file=1", "top/a/b/c/later=2"});
    const int top = open(tree.path("top").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    bool moved = false;
    // With two descriptors only "a" is given up while the walk is in "c";
    // once "b" moves out of "a", the way back through ".." leads elsewhere.
    EXPECT_THROW(FolderWalk::walk(
                     top, {"a"},
                     [&](const FolderWalk::Entry& entry) {
                         // The flag limits the move to the first entry seen in "c"; a second
                         // rename would fail, because "a/b" is gone by then.
                         if (!moved && entry.path.startsWith("a/b/c/")) {
                             moved = renameat(top, "a/b", top, "b-moved") == 0;
                             ASSERT_TRUE(moved);
                         }
                     },
                     2),
                 Error);
    close(top);
}
