/*
 * Checks that Location keeps paths as raw bytes and respects component borders, and how FileItem
 * splits a name at its last dot.
 */
#include "base/Location.h"
#include "files/FileItem.h"

#include <gtest/gtest.h>

TEST(Location, PathsStayBytesThroughUrls) {
    // The path holds bytes that are not UTF-8, a newline and a literal "%25", which must not come
    // back from the URL as "%".
    const Location odd = Location::local(QByteArray("/tmp/a b/\xff\xfe-%25\nname"));
    EXPECT_EQ(Location::fromUrl(odd.toUrl()), odd);
    const Location remote = Location::server(QStringLiteral("sftp"), QStringLiteral("ann"),
                                             QStringLiteral("host"), 2222, "/srv/\xe9t\xe9");
    EXPECT_EQ(Location::fromUrl(remote.toUrl()), remote);
}

TEST(Location, ParentAppendAndContains) {
    const Location root = Location::local("/");
    EXPECT_EQ(root.parent(), root);
    EXPECT_EQ(root.appending("etc").path(), QByteArray("/etc"));
    EXPECT_EQ(Location::local("/a/b/").parent().path(), QByteArray("/a"));
    EXPECT_EQ(Location::local("/a/b").lastComponent(), QByteArray("b"));
    EXPECT_TRUE(Location::local("/mnt/share").contains(Location::local("/mnt/share/x")));
    // A shared prefix is not enough: "/mnt/share2" begins with "/mnt/share" but is a sibling.
    EXPECT_FALSE(Location::local("/mnt/share").contains(Location::local("/mnt/share2")));
}

TEST(FileItem, BaseNameAndExtension) {
    struct Case {
        const char* name;
        bool isDirectory;
        const char* base;
        const char* ext;
    };
    // A dot at the very start or end splits nothing, and a folder keeps its whole name as base:
    // "folder.d" has no extension.
    const Case cases[] = {
        {"file.tar.gz", false, "file.tar", "gz"},
        {".hidden", false, ".hidden", ""},
        {"ends.", false, "ends.", ""},
        {"folder.d", true, "folder.d", ""},
        {"README", false, "README", ""},
        {"Photo.JPG", false, "Photo", "JPG"},
        {"..", true, "..", ""},
    };
    for (const Case& c : cases) {
        FileItem item;
        item.name = c.name;
        item.isDirectory = c.isDirectory;
        EXPECT_EQ(item.baseName(), QByteArray(c.base)) << c.name;
        EXPECT_EQ(item.ext(), QByteArray(c.ext)) << c.name;
    }
}
