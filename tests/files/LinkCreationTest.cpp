/*
 * Tests LinkCreation against real files: the relative path it works out, the links it makes, and
 * the requests it refuses. Links are checked both by their stored text and by what they lead to,
 * hard links by inode and link count. Refusals are gathered in a table and compared by their full
 * error text, after which the folders are checked for changes.
 */
#include "FsConditions.h"

#include "base/Error.h"
#include "files/LinkCreation.h"
#include "kit/TempTree.h"

#include <QString>

#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reads the text stored in the link, not what it leads to. readlink adds no terminator, so the
// length comes from its result; a failure gives an empty array and a text beyond 4095 bytes is
// cut.
QByteArray linkText(const QByteArray& path) {
    char held[4096] = {};
    const ssize_t size = ::readlink(path.constData(), held, sizeof held - 1);
    return size < 0 ? QByteArray() : QByteArray(held, int(size));
}

// Gives the error's description, or "made" when no error came, so that an unexpected success shows
// up in the table as a plain mismatch.
std::string failureOf(const Location& target, const Location& folder, const QByteArray& name,
                      LinkCreation::Kind kind) {
    try {
        LinkCreation::make(target, folder, name, kind);
    } catch (const Error& error) {
        return error.description().toStdString();
    }
    return "made";
}
} // namespace

TEST(LinkCreation, RelativePaths) {
    // From /x/a to /x/b/c the shared part is /x: the "a" left over becomes one "..", and "b/c"
    // follows. From /x/a/b up to /x two parts are left over, hence "../..", and equal paths give
    // ".".
    const struct {
        const char* from;
        const char* to;
        const char* relative;
    } cases[] = {
        {"/x/a", "/x/b/c", "../b/c"},
        {"/x", "/x/b", "b"},
        {"/x/a/b", "/x", "../.."},
        {"/", "/etc/passwd", "etc/passwd"},
        {"/x/a", "/x/a", "."},
        // Names that share a beginning are still different folders.
        {"/x/ab", "/x/a/c", "../a/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkCreation::relativePath(c.from, c.to), QByteArray(c.relative)) << c.from;
}

// Both kinds of symbolic link lead to the item, also a name that is not UTF-8,
// and a relative one is reckoned from the real folders: the link's folder is
// reached here through a linked folder, which a path-text reckoning from the
// link's path would get wrong.
TEST(LinkCreation, SymbolicLinksLeadToTheItem) {
    TempTree tree{"src/deep/caf\xe9 -x=odd", "dst/inner/", "via"};
    // The tree was made with a plain file at "via", which has to go before a symbolic link can
    // take its name.
    ASSERT_EQ(::unlink(tree.path("via").constData()), 0);
    ASSERT_EQ(::symlink(tree.path("dst/inner").constData(), tree.path("via").constData()), 0);
    const Location target = Location::local(tree.path("src/deep/caf\xe9 -x"));
    const Location folder = Location::local(tree.path("via"));

    LinkCreation::make(target, folder, "absolute", LinkCreation::Kind::symbolicAbsolute);
    EXPECT_EQ(linkText(tree.path("dst/inner/absolute")), target.path());
    LinkCreation::make(target, folder, "relative\xff", LinkCreation::Kind::symbolicRelative);
    // The link really lies in dst/inner, two levels down, hence "../..". Reckoned from "via" the
    // text would begin with a single ".." and lead to dst/src, which does not exist.
    EXPECT_EQ(linkText(tree.path("dst/inner/relative\xff")),
              QByteArray("../../src/deep/caf\xe9 -x"));
    // Reading goes through each link, so getting "odd" shows that it reaches the file.
    for (const char* name : {"dst/inner/absolute", "dst/inner/relative\xff"})
        EXPECT_EQ(tree.read(name), "odd") << name;
}

TEST(LinkCreation, HardLinkIsTheSameFile) {
    TempTree tree{"src/a.txt=A", "dst/"};
    LinkCreation::make(Location::local(tree.path("src/a.txt")), Location::local(tree.path("dst")),
                       "b.txt", LinkCreation::Kind::hard);
    struct stat one {};
    struct stat two {};
    ASSERT_EQ(::stat(tree.path("src/a.txt").constData(), &one), 0);
    ASSERT_EQ(::stat(tree.path("dst/b.txt").constData(), &two), 0);
    // Equal inode numbers within one file system mean one file, and the count of 2 stands for its
    // two names, src/a.txt and dst/b.txt.
    EXPECT_EQ(one.st_ino, two.st_ino);
    EXPECT_EQ(one.st_nlink, 2u);
}

// What is refused leaves the folder as it was: a taken name keeps its file.
TEST(LinkCreation, Refusals) {
    TempTree tree{"src/a.txt=A", "src/sub/", "dst/a.txt=mine", "mnt/"};
    // The tmpfs is a second file system, which the hard link case needs. It is declared after
    // `tree`, so it is unmounted before the tree goes. Where mounting is impossible the whole test
    // is skipped, or fails under CI.
    ScopedMount mount(tree.path("mnt"), "size=1m");
    REQUIRE_MOUNT(mount);
    const Location file = Location::local(tree.path("src/a.txt"));
    const Location dst = Location::local(tree.path("dst"));
    // Shared by three cases: a taken name gives the same message for each kind of link.
    const std::string taken =
        "\u201Ca.txt\u201D already exists in \u201C" + tree.path("dst").toStdString() + "\u201D.";
    const struct {
        const char* what;
        Location target;
        Location folder;
        QByteArray name;
        LinkCreation::Kind kind;
        std::string failure;
    } cases[] = {
        {"taken, symbolic", file, dst, "a.txt", LinkCreation::Kind::symbolicAbsolute, taken},
        {"taken, relative", file, dst, "a.txt", LinkCreation::Kind::symbolicRelative, taken},
        {"taken, hard", file, dst, "a.txt", LinkCreation::Kind::hard, taken},
        {"hard, folder", Location::local(tree.path("src/sub")), dst, "sub",
         LinkCreation::Kind::hard,
         "A hard link to a folder is not possible: make a symbolic link instead."},
        {"hard, other file system", file, Location::local(tree.path("mnt")), "a.txt",
         LinkCreation::Kind::hard,
         "A hard link cannot reach another file system: make a symbolic link instead."},
        {"a path, not a name", file, dst, "x/y", LinkCreation::Kind::symbolicAbsolute,
         "\u201Cx/y\u201D is not a name for a link."},
        {"dot dot", file, dst, "..", LinkCreation::Kind::hard,
         "\u201C..\u201D is not a name for a link."},
    };
    // The texts are compared in full, so a change of wording in LinkCreation has to be made in
    // this table too.
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.target, c.folder, c.name, c.kind), c.failure) << c.what;
    // Checked after all the cases: the file under the taken name is untouched, and the refused
    // hard links left nothing behind.
    EXPECT_EQ(tree.read("dst/a.txt"), "mine");
    EXPECT_FALSE(tree.exists("mnt/a.txt"));
    EXPECT_FALSE(tree.exists("dst/sub"));
}
