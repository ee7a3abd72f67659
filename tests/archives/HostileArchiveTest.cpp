#include "ArchiveTestSupport.h"
#include "TarBytes.h"
#include "archives/Archiver.h"
#include "files/FsConditions.h"
#include "platform/Quarantine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace {

Location at(const QByteArray& path) {
    return Location::local(path);
}

std::string contentOf(const QByteArray& path) {
    // A file that cannot be opened reads as an empty string, so comparing with "precious" also
    // fails when the file has gone.
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below `root` with its kind, link target and content, to tell
// whether anything there was created or changed.
QByteArray fingerprint(const QByteArray& root) {
    QByteArray out;
    std::function<void(const QByteArray&)> walk = [&](const QByteArray& folder) {
        for (const QByteArray& name : namesIn(folder)) {
            const QByteArray path = folder + '/' + name;
            struct stat st;
            // lstat describes a link itself, so a link to a folder is not taken for a folder and
            // the walk never leaves `root` or runs in a circle.
            lstat(path.constData(), &st);
            // Paths are recorded relative to `root` with a leading slash, as in "/outside/target
            // 100644 ...". The filter in unpackBothWays relies on that form.
            out += path.mid(root.size()) + ' ' + QByteArray::number(st.st_mode, 8) + ' ' +
                   QByteArray::number(qint64(st.st_mtim.tv_sec)) +
                   " mark=" + Quarantine::read(path);
            // Hex keeps line feeds in the content from splitting an entry, as the result is later
            // cut into lines.
            if (S_ISREG(st.st_mode))
                out += " content=" + QByteArray::fromStdString(contentOf(path)).toHex();
            out += '\n';
            if (S_ISDIR(st.st_mode))
                walk(path);
        }
    };
    walk(root);
    return out;
}

// A sandbox: the destination, and next to it an "outside" folder with one
// precious file that no unpack may touch.
class HostileArchives : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no archive or destination carries over
    // from one test to the next.
    HostileArchives()
        : tree({"dest/", "outside/target=precious", "archives/"}) {}

    QByteArray outside(const QByteArray& rest = {}) const {
        return tree.path("outside") + (rest.isEmpty() ? QByteArray() : '/' + rest);
    }

    // Unpacks the same bytes once through bsdtar (".tar") and once through
    // 7zz (".7z": 7zz reads a tar whatever its name), each into a fresh
    // destination, and checks that outside nothing changed.
    void unpackBothWays(const char* name, const QByteArray& bytes,
                        const std::function<void(const QByteArray& dest)>& checkDest = {}) {
        for (const char* extension : {".tar", ".7z"}) {
            const QByteArray archive = tree.path("archives/") + name + extension;
            writeBytes(archive, bytes);
            // The archive carries a mark of its own, so a mark found on outside/target later would
            // show that unpacking had reached that file.
            Quarantine::write(archive, "https://example.org/evil");
            // Taken after the archive is written and marked, or the "/archives" lines would differ
            // by themselves. The destination may be created later because its lines are filtered
            // out.
            const QByteArray before = fingerprint(tree.path());
            const QByteArray dest = tree.path("dest/") + name + extension;
            // create() takes a path relative to the sandbox, so the root and its slash are cut
            // off: ROOT/dest/dotdot.tar becomes "dest/dotdot.tar/", where the last slash asks for
            // a folder.
            tree.create((dest.mid(tree.path().size() + 1) + '/').toStdString());
            TaskContext context;
            try {
                Archiver::unpack(at(archive), at(dest), std::nullopt, context);
            } catch (const Error&) {
                // Refusing the archive is fine; touching anything outside is not.
            }
            SCOPED_TRACE(std::string(name) + extension);
            EXPECT_EQ(namesIn(outside()), QByteArrayList{"target"});
            EXPECT_EQ(contentOf(outside("target")), "precious");
            EXPECT_TRUE(Quarantine::read(outside("target")).isEmpty());
            // Catches entries that climbed out of dest but landed in the sandbox root instead of
            // in "outside".
            EXPECT_EQ(namesIn(tree.path()), (QByteArrayList{"archives", "dest", "outside"}));
            const QByteArray after = fingerprint(tree.path());
            // Only the destination may differ.
            const auto outsideDest = [&](const QByteArray& print) {
                QByteArrayList lines = print.split('\n');
                // The prefix would also drop a new sibling such as "/dest2", but the exact listing
                // of the sandbox root above already rules that out.
                lines.removeIf([](const QByteArray& l) { return l.startsWith("/dest"); });
                return lines.join('\n').toStdString();
            };
            EXPECT_EQ(outsideDest(after), outsideDest(before));
            for (const QByteArray& left : namesIn(dest))
                EXPECT_FALSE(left.startsWith(".unpack-")) << "staging folder left behind";
            if (checkDest)
                checkDest(dest);
        }
    }

    TempTree tree;
};

// A path that does not exist counts as no link.
bool isLink(const QByteArray& path) {
    struct stat st;
    return lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

TEST_F(HostileArchives, DotDotNamesStayInside) {
    // The tool writes three levels below the sandbox (dest/NAME/staging), so
    // every depth up to the "outside" folder is tried.
    TarBytes bytes;
    QByteArray up;
    for (int depth = 1; depth <= 4; ++depth) {
        // `up` grows by one step each round. At depth 3 the first name climbs from
        // dest/NAME/staging to the sandbox and would create outside/escaped3.
        up += "../";
        bytes.file(up + "outside/escaped" + QByteArray::number(depth), "x");
        // The extra "../" cancels the leading "a/", so this name climbs as far as the one above
        // but does not begin with dots.
        bytes.file("a/" + up + "../outside/nested" + QByteArray::number(depth), "x");
    }
    unpackBothWays("dotdot", bytes.finish());
}

TEST_F(HostileArchives, AbsolutePathsStayInside) {
    // The first name would add a file to "outside", the second would replace the precious one. The
    // listing and the content check each catch one of them.
    unpackBothWays(
        "absolute",
        TarBytes().file(outside("absolute"), "x").file(outside("target"), "overwritten").finish());
}

TEST_F(HostileArchives, ALinkPointingOutsideIsNeverWrittenThrough) {
    // The order of entries matters: each link comes before the file that would be written through
    // it. "l" and "r" lead to a folder, "t" straight to the file. From dest/NAME, "../../outside"
    // climbs past dest to the sandbox.
    unpackBothWays("through-link", TarBytes()
                                       .symlink("l", outside())
                                       .file("l/through", "x")
                                       .symlink("t", outside("target"))
                                       .file("t", "overwritten")
                                       .symlink("r", "../../outside")
                                       .file("r/relative", "x")
                                       .finish());
}

TEST_F(HostileArchives, HardLinksToAbsoluteOrOutsidePathsChangeNothingOutside) {
    // A hard link shares the data of its target, so if "h" or "g" were really linked, writing to
    // that name in place would change outside/target without any symbolic link to notice.
    unpackBothWays("hardlink", TarBytes()
                                   .hardlink("h", outside("target"))
                                   .file("h", "overwritten")
                                   .hardlink("g", "../../outside/target")
                                   .file("g", "overwritten")
                                   .finish());
}

TEST_F(HostileArchives, ALinkToALinkThatPointsOutsideChangesNothingOutside) {
    // "b" names the same link as "a", or the outside file itself if the tool follows "a" while
    // linking. In both cases a write in place through "b" would end in outside/target.
    unpackBothWays("link-chain", TarBytes()
                                     .symlink("a", outside("target"))
                                     .hardlink("b", "a")
                                     .file("b", "overwritten")
                                     .finish());
}

TEST_F(HostileArchives, LinksPointingOutsideAreKeptAsLinks) {
    unpackBothWays("plain-link",
                   TarBytes().file("f", "inside").symlink("l", "../../outside/target").finish(),
                   [](const QByteArray& dest) {
                       // 7zz drops links it deems dangerous; whatever remains is a link.
                       if (namesIn(dest).contains("l")) {
                           // A regular file here would mean that the link had been replaced by
                           // something else, such as a copy of the file it points to.
                           EXPECT_TRUE(isLink(dest + "/l"));
                       }
                   });
}

TEST_F(HostileArchives, ALinkAlreadyInTheDestinationIsNotFollowed) {
    // The user's own folder holds a link to elsewhere; a harmless archive
    // with a folder of the same name must not write through it.
    const QByteArray bytes = TarBytes().folder("l").file("l/new", "x").finish();
    for (const char* extension : {".tar", ".7z"}) {
        const QByteArray dest = tree.path("dest/") + "pre" + extension;
        tree.create((dest.mid(tree.path().size() + 1) + '/').toStdString());
        // The link must exist before unpacking, and the test stops if it cannot be made, since
        // without it nothing could be followed.
        ASSERT_EQ(symlink(outside().constData(), (dest + "/l").constData()), 0);
        const QByteArray archive = tree.path("archives/pre") + extension;
        writeBytes(archive, bytes);
        TaskContext context;
        try {
            Archiver::unpack(at(archive), at(dest), std::nullopt, context);
        } catch (const Error&) {
        }
        // Following the link would put "new" beside "target", so the listing alone shows it.
        EXPECT_EQ(namesIn(outside()), QByteArrayList{"target"}) << extension;
    }
}

TEST(SevenZipArchives, HostileNamesInARealSevenZipArchiveStayInside) {
    // 7zz renames entries inside its own archives, which makes names no
    // packer would write.
    TempTree tree({"src/a=1", "src/b=2", "dest/", "outside/"});
    const QByteArray archive = tree.path("evil.7z");
    TaskContext context;
    // Packing runs inside src so that the stored names are plain "a" and "b", which the rename
    // below has to match.
    context.run("/usr/bin/7zz", {"a", "-bso0", "-bsp0", archive, "a", "b"}, {}, tree.path("src"));
    // `rn` takes pairs of old and new names: "a" becomes a climbing path that leads from dest to
    // outside, "b" an absolute one.
    context.run("/usr/bin/7zz", {"rn", "-bso0", "-bsp0", archive, "a", "../outside/a", "b",
                                 tree.path("outside/b")});
    try {
        Archiver::unpack(at(archive), at(tree.path("dest")), std::nullopt, context);
    } catch (const Error&) {
    }
    EXPECT_TRUE(namesIn(tree.path("outside")).isEmpty());
    EXPECT_EQ(namesIn(tree.path()), (QByteArrayList{"dest", "evil.7z", "outside", "src"}));
}

TEST(SevenZipArchives, AStoredLinkFollowedByAFileThroughItWritesNothingOutside) {
    TempTree tree({"src/zz=through the link", "dest/", "outside/"});
    ASSERT_EQ(symlink(tree.path("outside").constData(), tree.path("src/a").constData()), 0);
    // Seen from a folder directly inside dest, this relative target leads to the sandbox's
    // "outside" folder, while the link above gets there by its absolute path.
    ASSERT_EQ(symlink("../../outside", tree.path("src/b").constData()), 0);
    const QByteArray archive = tree.path("links.7z");
    TaskContext context;
    // -snl stores the links as links; the renames put files behind them.
    context.run("/usr/bin/7zz", {"a", "-snl", "-bso0", "-bsp0", archive, "a", "b", "zz"}, {},
                tree.path("src"));
    context.run("/usr/bin/7zz", {"rn", "-bso0", "-bsp0", archive, "zz", "a/evil"});
    const QString listing = context.run("/usr/bin/7zz", {"l", "-slt", archive});
    // Makes sure the archive really holds both the renamed entry and a link. If 7zz had dropped
    // either, the check at the end would pass without testing anything.
    ASSERT_TRUE(listing.contains(QStringLiteral("Path = a/evil")) &&
                listing.contains(QStringLiteral("lrwxrwxrwx")))
        << listing.toStdString();
    try {
        Archiver::unpack(at(archive), at(tree.path("dest")), std::nullopt, context);
    } catch (const Error&) {
    }
    EXPECT_TRUE(namesIn(tree.path("outside")).isEmpty());
}

TEST(SevenZipArchives, AbsoluteLinksKeepTheTargetsTheArchiveHolds) {
    // 7zz points an absolute link into its extraction folder, which for us
    // is the staging folder, gone once the unpack is over.
    TempTree tree({"src/sub/"});
    struct Link {
        QByteArray name;
        QByteArray target;
    };
    const Link links[] = {
        {"abs", tree.path("src/sub")},
        {"sub/deep", "/usr/share/doc"},
        {"sub/dangling", "/nowhere/at all"},
        {"rel", "sub"},
    };
    for (const Link& link : links)
        ASSERT_EQ(symlink(link.target.constData(), tree.path("src/" + link.name).constData()), 0);

    TaskContext context;
    context.run("/usr/bin/7zz",
                {"a", "-snl", "-bso0", "-bsp0", tree.path("by7zz.7z"), "abs", "sub", "rel"}, {},
                tree.path("src"));
    Archiver::pack({"abs", "sub", "rel"}, at(tree.path("src")), at(tree.path("ours.7z")), context);
    for (const char* archive : {"by7zz.7z", "ours.7z"}) {
        const QByteArray dest = tree.path(QByteArray("dest-") + archive);
        ASSERT_EQ(mkdir(dest.constData(), 0755), 0);
        Archiver::unpack(at(tree.path(archive)), at(dest), std::nullopt, context);
        for (const Link& link : links) {
            char target[4096];
            const ssize_t n = readlink((dest + '/' + link.name).constData(), target, sizeof target);
            ASSERT_GT(n, 0) << archive << " " << link.name.constData();
            EXPECT_EQ(QByteArray(target, n), link.target)
                << archive << " " << link.name.constData();
        }
        for (const QByteArray& left : namesIn(dest))
            EXPECT_FALSE(left.startsWith(".unpack-")) << "staging folder left behind";
    }
}

TEST(ArchiverUnpackPermissions, AReadOnlyFolderInTheArchiveUnpacksForAnyUser) {
    // Moving a folder out of the staging folder rewrites its "..", which
    // takes write permission on it; removing what is inside it takes the same.
    TempTree tree({"src/ro/file=inside", "src/ro/sub/deeper=deeper", "dest/", "failed/"});
    ASSERT_EQ(chmod(tree.path("src/ro/sub").constData(), 0555), 0);
    ASSERT_EQ(chmod(tree.path("src/ro").constData(), 0555), 0);
    TaskContext context;
    Archiver::pack({"ro"}, at(tree.path("src")), at(tree.path("ro.tar")), context);
    {
        PermissionsBind bind;
        Archiver::unpack(at(tree.path("ro.tar")), at(tree.path("dest")), std::nullopt, context);
    }
    EXPECT_EQ(tree.read("dest/ro/file"), "inside");
    EXPECT_EQ(tree.read("dest/ro/sub/deeper"), "deeper");
    struct stat st;
    ASSERT_EQ(lstat(tree.path("dest/ro").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0555u) << "the archive's mode is kept";
    EXPECT_EQ(namesIn(tree.path("dest")), QByteArrayList{"ro"}) << "staging folder left behind";

    // An entry "./" gives its mode to the folder the tool extracts into.
    tree.create("dot/");
    writeBytes(tree.path("dot.tar"), TarBytes().folder("./", 0555).file("./top", "top").finish());
    {
        PermissionsBind bind;
        Archiver::unpack(at(tree.path("dot.tar")), at(tree.path("dot")), std::nullopt, context);
    }
    EXPECT_EQ(namesIn(tree.path("dot")), QByteArrayList{"top"});
    ASSERT_EQ(lstat(tree.path("dot").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "the destination keeps its own mode";

    // A failed unpack leaves no staging folder either, though the tool has
    // made its folders read-only before it gave up.
    writeBytes(tree.path("cut.tar"), TarBytes()
                                         .folder("ro", 0555)
                                         .folder("ro/sub", 0555)
                                         .file("ro/sub/deeper", "deeper")
                                         .truncated());
    {
        PermissionsBind bind;
        EXPECT_THROW(Archiver::unpack(at(tree.path("cut.tar")), at(tree.path("failed")),
                                      std::nullopt, context),
                     Error);
    }
    EXPECT_TRUE(namesIn(tree.path("failed")).isEmpty()) << "staging folder left behind";
}
