#include "files/FolderChain.h"
#include "FsConditions.h"
#include "kit/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
FileIdentity identityOf(int fd) {
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    return FileIdentity::of(st);
}

FileIdentity identityOf(const QByteArray& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.constData(), &st), 0) << path.constData();
    return FileIdentity::of(st);
}

int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}
} // namespace

TEST(FolderChain, HoldsNoMoreDescriptorsThanAllowedAndFindsEveryFolderAgain) {
    TempTree tree{"a/b/c/d/e/f/g/h/i/j/"};
    const QByteArrayList names = QByteArray("a/b/c/d/e/f/g/h/i/j").split('/');
    UniqueFd top(::open(tree.path().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int before = openDescriptors();
    FolderChain chain(top.get(), O_RDONLY, 3);
    QByteArray path = tree.path();
    for (const QByteArray& name : names) {
        path += '/' + name;
        chain.enter(name);
        EXPECT_EQ(identityOf(chain.fd()), identityOf(path));
        EXPECT_TRUE(chain.holds(identityOf(path)));
        EXPECT_LE(openDescriptors(), before + 3);
    }
    for (qsizetype level = names.size() - 1; level >= 0; --level) {
        path.chop(names[level].size() + 1);
        chain.leave();
        EXPECT_EQ(identityOf(chain.fd()), identityOf(path)) << path.constData();
        EXPECT_LE(openDescriptors(), before + 3);
    }
    EXPECT_EQ(chain.depth(), 0u);
    EXPECT_FALSE(chain.holds(identityOf(tree.path("a"))));
}

TEST(FolderChain, NeverEntersALink) {
    TempTree tree{"real/", "link->real"};
    FolderChain chain(AT_FDCWD, O_PATH, 4);
    chain.enter(tree.path());
    try {
        chain.enter("link");
        ADD_FAILURE() << "entered a link";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isPosix(ENOTDIR) || e.isPosix(ELOOP)) << e.description().toStdString();
    }
    EXPECT_EQ(chain.depth(), 1u);
    EXPECT_EQ(identityOf(chain.fd()), identityOf(tree.path()));
}

TEST(FolderChain, ClimbsBackToTheFolderItEnteredWhereverItWent) {
    // A folder renamed while the walk is below it is still the one to return
    // to: the walk follows the folder, not its old name.
    TempTree tree{"a/b/c/d/"};
    FolderChain chain(AT_FDCWD, O_RDONLY, 2);
    for (const QByteArray& name : QByteArrayList{tree.path("a"), "b", "c", "d"})
        chain.enter(name);
    const FileIdentity b = identityOf(tree.path("a/b"));
    ASSERT_EQ(::rename(tree.path("a/b").constData(), tree.path("a/renamed").constData()), 0);
    chain.leave();
    chain.leave();
    EXPECT_EQ(identityOf(chain.fd()), b);
}

TEST(FolderChain, FindsAClosedFolderByNameWhenTheFolderBelowWasMovedAway) {
    TempTree tree{"a/b/c/d/", "elsewhere/"};
    FolderChain chain(AT_FDCWD, O_RDONLY, 2);
    for (const QByteArray& name : QByteArrayList{tree.path("a"), "b", "c", "d"})
        chain.enter(name);
    // "a" and "b" are closed now; "c" goes where ".." no longer leads to "b".
    ASSERT_EQ(::rename(tree.path("a/b/c").constData(), tree.path("elsewhere/c").constData()), 0);
    chain.leave();
    chain.leave();
    EXPECT_EQ(identityOf(chain.fd()), identityOf(tree.path("a/b")));
    chain.leave();
    EXPECT_EQ(identityOf(chain.fd()), identityOf(tree.path("a")));
}

TEST(FolderChain, RefusesAnotherFolderPutInTheOldOnesPlace) {
    TempTree tree{"a/b/c/d/", "elsewhere/"};
    FolderChain chain(AT_FDCWD, O_RDONLY, 2);
    for (const QByteArray& name : QByteArrayList{tree.path("a"), "b", "c", "d"})
        chain.enter(name);
    ASSERT_EQ(::rename(tree.path("a/b/c").constData(), tree.path("elsewhere/c").constData()), 0);
    ASSERT_EQ(::rename(tree.path("a/b").constData(), tree.path("elsewhere/b").constData()), 0);
    ASSERT_EQ(::mkdir(tree.path("a/b").constData(), 0755), 0);
    chain.leave();
    try {
        chain.leave();
        ADD_FAILURE() << "climbed into a folder it had never entered";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isWexlo(Error::refused)) << e.description().toStdString();
    }
}
