#include "panels/FlatListing.h"
#include "Printers.h"

#include "../files/FsConditions.h"
#include "base/Error.h"
#include "kit/TempTree.h"

#include <QMap>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {
// The whole walk, a few entries at a time as the panel's worker reads it.
QList<FileItem> walk(FlatListing& listing) {
    QList<FileItem> items;
    while (listing.read(items, 3)) {
    }
    return items;
}

QMap<QByteArray, FileItem> byName(const QList<FileItem>& items) {
    QMap<QByteArray, FileItem> rows;
    for (const FileItem& item : items)
        rows.insert(item.name, item);
    return rows;
}
} // namespace

// Files and links of every depth, named by their path below the folder and
// located at their real place; folders, empty or not, are no rows. What lies
// below a hidden folder is hidden like the folder, and ".hidden" hides in
// its own folder only.
TEST(FlatListing, ListsEveryFileBelowTheFolderByItsRelativePath) {
    TempTree tree{
        "top.txt=1",     "sub/mid.txt=22",    "sub/deeper/low.txt=333", "empty/",
        ".git/config=x", ".git/objects/ab=y", "sub/.hidden=mid.txt",    "sub/tolow->deeper/low.txt",
        "v1.0/readme"};
    FlatListing listing(tree.path());
    const QMap<QByteArray, FileItem> rows = byName(walk(listing));
    EXPECT_EQ(rows.keys(), (QList<QByteArray>{".git/config", ".git/objects/ab", "sub/.hidden",
                                              "sub/deeper/low.txt", "sub/mid.txt", "sub/tolow",
                                              "top.txt", "v1.0/readme"}));
    EXPECT_TRUE(listing.unread().isEmpty());

    const FileItem& low = rows["sub/deeper/low.txt"];
    EXPECT_EQ(low.url.path(), tree.path("sub/deeper/low.txt"));
    EXPECT_EQ(low.size, 3);
    EXPECT_FALSE(low.isDirectory);
    EXPECT_EQ(low.ext(), QByteArray("txt"));
    EXPECT_TRUE(rows["sub/tolow"].isSymlink);
    // The dot of the folder "v1.0" is no extension of the file in it.
    EXPECT_EQ(rows["v1.0/readme"].ext(), QByteArray());
    EXPECT_EQ(rows["v1.0/readme"].baseName(), QByteArray("v1.0/readme"));

    const std::pair<const char*, bool> hidden[] = {
        {".git/objects/ab", true}, {"sub/mid.txt", true},         {"sub/.hidden", true},
        {"sub/tolow", false},      {"sub/deeper/low.txt", false}, {"top.txt", false},
    };
    for (const auto& [name, expected] : hidden)
        EXPECT_EQ(rows[name].isHidden, expected) << name;
}

// Names are bytes all the way: a folder and a file whose names are not
// UTF-8, or begin with "-", or hold a newline, come out as they are.
TEST(FlatListing, NamesThatAreNotTextSurviveUnchanged) {
    TempTree tree{"d\xff\xfe/f\xe9.txt=a", "-dash/\nline=b"};
    FlatListing listing(tree.path());
    const QMap<QByteArray, FileItem> rows = byName(walk(listing));
    ASSERT_EQ(rows.keys(), (QList<QByteArray>{"-dash/\nline", "d\xff\xfe/f\xe9.txt"}));
    EXPECT_EQ(rows["d\xff\xfe/f\xe9.txt"].url.path(), tree.path("d\xff\xfe/f\xe9.txt"));
    EXPECT_EQ(rows["d\xff\xfe/f\xe9.txt"].size, 1);
}

// Links are listed, never followed: links back up, to themselves and to
// each other end the walk all the same, each a row of its own.
TEST(FlatListing, LinksThatLeadRoundInCirclesAreRowsNotFolders) {
    TempTree tree{"a/file=x", "a/up->..", "a/self->self", "ping->pong", "pong->ping", "here->."};
    FlatListing listing(tree.path());
    const QMap<QByteArray, FileItem> rows = byName(walk(listing));
    EXPECT_EQ(rows.keys(), (QList<QByteArray>{"a/file", "a/self", "a/up", "here", "ping", "pong"}));
    EXPECT_TRUE(rows["a/up"].isSymlink);
    EXPECT_TRUE(rows["a/up"].isDirectory); // a link that leads to a folder, as in one folder
    EXPECT_TRUE(listing.unread().isEmpty());
}

// A folder bound inside itself is entered once; a file system mounted
// inside the tree is not entered at all.
TEST(FlatListing, ABindMountLeadingBackIsNotWalkedTwiceAndOtherFileSystemsAreLeftOut) {
    TempTree tree{"x/f=1", "x/loop/", "x/tmp/"};
    ScopedBindMount bind(tree.path("x"), tree.path("x/loop"));
    REQUIRE_MOUNT(bind);
    ScopedMount mount(tree.path("x/tmp"), "size=1m");
    REQUIRE_MOUNT(mount);
    writeFile(tree.path("x/tmp/elsewhere"), "z");
    FlatListing listing(tree.path("x"));
    EXPECT_EQ(byName(walk(listing)).keys(), QList<QByteArray>{"f"});
}

// A folder that may not be read is passed over and named in the notice;
// everything beside and around it is still listed.
TEST(FlatListing, AFolderThatCannotBeReadIsNotedAndTheRestListed) {
    TempTree tree{"a.txt", "locked/secret", "sub/shut/inner", "sub/open/b.txt", "z/c.txt"};
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0), 0);
    ASSERT_EQ(::chmod(tree.path("sub/shut").constData(), 0), 0);
    PermissionsBind bind;
    FlatListing listing(tree.path());
    const QList<FileItem> items = walk(listing);
    ::chmod(tree.path("locked").constData(), 0755);
    ::chmod(tree.path("sub/shut").constData(), 0755);
    EXPECT_EQ(byName(items).keys(), (QList<QByteArray>{"a.txt", "sub/open/b.txt", "z/c.txt"}));
    ASSERT_EQ(listing.unread().size(), 2);
    QList<QByteArray> unread;
    for (const FlatListing::Unread& u : listing.unread())
        unread << u.path;
    std::sort(unread.begin(), unread.end());
    EXPECT_EQ(unread, (QList<QByteArray>{"locked", "sub/shut"}));
    EXPECT_EQ(FlatListing::notice({listing.unread().first()}),
              QStringLiteral("\u201C") + QString::fromUtf8(listing.unread().first().path) +
                  QStringLiteral("\u201D could not be read: ") +
                  Error::posix(EACCES).description());
    EXPECT_TRUE(FlatListing::notice(listing.unread())
                    .startsWith(QStringLiteral("2 folders could not be read: \u201C")));
}
