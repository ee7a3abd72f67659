/*
 * Runs tables of cases against the path helpers. PathNames compares raw path or server strings,
 * Location adds the server to the comparison, and TypedPath turns typed text into a Location,
 * starting from a folder. These work on names, so most paths in the tables need not exist; the
 * FileStatus test does look at the disk and builds a temporary tree for it. Each table row carries
 * its input and expected result, and failures print the row.
 */
#include "base/FileStatus.h"
#include "base/Location.h"
#include "base/PathNames.h"
#include "base/TypedPath.h"

#include "kit/TempTree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
// User and port are the same for all servers here, so two of them differ by host and path alone.
Location server(const char* host, const QByteArray& path) {
    return Location::server(QStringLiteral("sftp"), QStringLiteral("ann"),
                            QString::fromLatin1(host), 22, path);
}

// Makes a location readable in failure messages, including its server.
std::string shown(const Location& location) {
    return location.toUrl().toString().toStdString();
}
} // namespace

TEST(PathHelpers, BelowOrAtTakesTheRootTrailingSlashesAndServerKeys) {
    // `below` is the stricter answer: a path is at itself, but not below itself.
    struct Row {
        const char* inner;
        const char* outer;
        bool belowOrAt;
        bool below;
    };
    const Row rows[] = {
        {"/a/b", "/a", true, true},
        {"/a", "/a", true, false},
        {"/a/", "/a", true, false},
        {"/a", "/a/", true, false},
        {"/a/b", "/a/", true, true},
        {"/ab", "/a", false, false},
        {"/a", "/a/b", false, false},
        {"/", "/", true, false},
        {"/x", "/", true, true},
        {"/x/y", "/", true, true},
        {"/", "/x", false, false},
        {"//", "/", true, false},
        {"relative", "/", false, false},
        {"/a/\xff/b", "/a/\xff", true, true},
        {"/a/\xff", "/a/\xfe", false, false},
        {"sftp://u@h/d/f", "sftp://u@h/d", true, true},
        {"sftp://u@h/df", "sftp://u@h/d", false, false},
        {"sftp://u@h/x", "sftp://u@h/", true, true},
        {"sftp://u@hx/x", "sftp://u@h/", false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PathNames::isBelowOrAt(row.inner, row.outer), row.belowOrAt)
            << row.inner << " in " << row.outer;
        EXPECT_EQ(PathNames::isBelow(row.inner, row.outer), row.below)
            << row.inner << " below " << row.outer;
    }
}

TEST(PathHelpers, ALocationContainsOnlyPlacesOfItsOwnServer) {
    struct Row {
        const char* name;
        Location outer;
        Location inner;
        bool contains;
    };
    // A location contains itself. The last three rows have paths that would match, so only the
    // differing server, or a local place against a remote one, makes them false.
    const Row rows[] = {
        {"local-below", Location::local("/a"), Location::local("/a/b"), true},
        {"local-same-with-slash", Location::local("/a/"), Location::local("/a"), true},
        {"local-sibling", Location::local("/a"), Location::local("/ab"), false},
        {"root", Location::local("/"), Location::local("/etc/hosts"), true},
        {"root-itself", Location::local("/"), Location::local("/"), true},
        {"server-below", server("h", "/d"), server("h", "/d/f"), true},
        {"server-root", server("h", "/"), server("h", "/d/f"), true},
        {"other-server", server("h", "/d"), server("other", "/d/f"), false},
        {"local-and-server", Location::local("/d"), server("h", "/d/f"), false},
        {"server-and-local", server("h", "/"), Location::local("/d"), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.outer.contains(row.inner), row.contains) << row.name;
}

TEST(PathHelpers, StandardizedLocationsStayOnTheirServer) {
    struct Row {
        const char* name;
        Location in;
        Location out;
    };
    // In "/a/./b//../c/" the empty part between the slashes is dropped first, so ".." removes "b"
    // and leaves "/a/c". A ".." at the root stays there, and server paths follow the same rules
    // without losing their server.
    const Row rows[] = {
        {"dots-and-slashes", Location::local("/a/./b//../c/"), Location::local("/a/c")},
        {"root", Location::local("/"), Location::local("/")},
        {"above-the-root", Location::local("/../x"), Location::local("/x")},
        {"bytes", Location::local("/a/\xff/./b"), Location::local("/a/\xff/b")},
        {"server-dots", server("h", "/a/./../b//"), server("h", "/b")},
        {"server-root", server("h", "/"), server("h", "/")},
        {"server-above-the-root", server("h", "/../x"), server("h", "/x")},
        {"server-bytes", server("h", "/\xe9t\xe9/"), server("h", "/\xe9t\xe9")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.in.standardized(), row.out)
            << row.name << ": " << shown(row.in.standardized());
}

TEST(PathHelpers, TypedPathsLeadHomeAbsoluteOrBelowTheFolder) {
    // Taken from the running account, as bytes, so the expected paths hold on any machine.
    const QByteArray home = QFile::encodeName(QDir::homePath());
    const Location here = Location::local("/srv/here");
    const Location remote = server("h", "/data");
    struct Row {
        const char* typed;
        Location folder;
        Location leadsTo;
        bool relative;
    };
    // A leading "~" or "/" leads to a local place even when the folder is on a server; only
    // relative text stays on that server. "~ann" is an ordinary name below the folder, not another
    // user's home.
    const Row rows[] = {
        {"~", here, Location::local(home), false},
        {"~/notes", here, Location::local(home + "/notes"), false},
        {"~/notes", remote, Location::local(home + "/notes"), false},
        {"/etc", here, Location::local("/etc"), false},
        {"/", here, Location::local("/"), false},
        {"/etc", remote, Location::local("/etc"), false},
        {"a/b", here, Location::local("/srv/here/a/b"), true},
        {"a/b", Location::local("/"), Location::local("/a/b"), true},
        {"a/b", remote, server("h", "/data/a/b"), true},
        {"~ann", here, Location::local("/srv/here/~ann"), true},
        {"-n\xff", here, Location::local("/srv/here/-n\xff"), true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TypedPath::resolved(row.typed, row.folder), row.leadsTo)
            << row.typed << " -> " << shown(TypedPath::resolved(row.typed, row.folder));
        EXPECT_EQ(TypedPath::isRelative(row.typed), row.relative) << row.typed;
    }
    EXPECT_EQ(TypedPath::withHome("~/x"), home + "/x");
    // A tilde counts only at the start.
    EXPECT_EQ(TypedPath::withHome("x/~"), QByteArray("x/~"));
}

TEST(PathHelpers, ExistsSeesLinksAndIsFolderFollowsThem) {
    // "dangling" points to a name that is never made, which sets the two questions apart: the link
    // exists, but following it finds no folder.
    TempTree tree({"file=1", "folder/", "to-folder->folder", "to-file->file", "dangling->gone"});
    struct Row {
        QByteArray path;
        bool exists;
        bool isFolder;
    };
    // "file/inside" asks for something below a plain file and the empty path names nothing; both
    // must come out as plain false.
    const Row rows[] = {
        {tree.path("file"), true, false},
        {tree.path("folder"), true, true},
        {tree.path("folder/"), true, true},
        {tree.path("to-folder"), true, true},
        {tree.path("to-file"), true, false},
        {tree.path("dangling"), true, false},
        {tree.path("missing"), false, false},
        {tree.path("file/inside"), false, false},
        {"/", true, true},
        {"", false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(FileStatus::exists(row.path), row.exists) << row.path.constData();
        EXPECT_EQ(FileStatus::isFolder(row.path), row.isFolder) << row.path.constData();
    }
}
