/*
 * Checks the rules that decide whether two jobs may run side by side: when two path keys overlap,
 * when the read and write lists of two jobs conflict, and how a location is turned into a key.
 * Nothing is started here; each test compares plain values.
 */
#include "jobs/Job.h"

#include <gtest/gtest.h>

namespace {

// The strings are stored as given, without pathKey, so rows must supply them in key form.
Job jobWith(QByteArrayList reads, QByteArrayList writes) {
    Job job;
    job.reads = std::move(reads);
    job.writes = std::move(writes);
    return job;
}

} // namespace

TEST(JobOverlap, KeysOverlapWhenEqualOrNestedButNotByTextPrefix) {
    struct Row {
        const char* a;
        const char* b;
        bool overlap;
    };
    // Nesting counts in both directions but only at a slash: /b/x/y lies under /b, while /b/xy
    // merely begins with the same text as /b/x.
    const Row rows[] = {
        {"/b", "/b", true},       {"/b", "/b/x/y", true},
        {"/b/x/y", "/b", true},   {"/b/xy", "/b/x", false},
        {"/b/x", "/b/xy", false}, {"/", "/etc", true},
        {"/a", "/b", false},      {"/b/", "/b/x", true},
        {"/b/x", "/bb/x", false}, {"sftp://u@h/d", "sftp://u@h/d/f", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Job::overlaps(row.a, row.b), row.overlap) << row.a << " vs " << row.b;
}

TEST(JobConflicts, WritersConflictWithReadersAndWritersOfTheSamePlaces) {
    struct Row {
        const char* name;
        Job first;
        Job second;
        bool conflict;
    };
    // Sharing is harmless only between readers. In the last row /src/d is written by the move, so
    // reading /src/d/file conflicts.
    const Row rows[] = {
        {"two copies of one source", jobWith({"/a"}, {"/b/a"}), jobWith({"/a"}, {"/c/a"}), false},
        {"write inside a folder another job reads", jobWith({}, {"/b/x"}),
         jobWith({"/b"}, {"/c/b"}), true},
        {"write a folder another job writes inside", jobWith({}, {"/b"}), jobWith({}, {"/b/x/y"}),
         true},
        {"text prefix only", jobWith({}, {"/b/xy"}), jobWith({}, {"/b/x"}), false},
        {"readers only", jobWith({"/a", "/b"}, {}), jobWith({"/a/x"}, {}), false},
        {"a move writes its sources", jobWith({}, {"/src/d", "/dst/d"}),
         jobWith({"/src/d/file"}, {"/other/file"}), true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.first.conflicts(row.second), row.conflict) << row.name;
        // The result must not depend on which job came first.
        EXPECT_EQ(row.second.conflicts(row.first), row.conflict) << row.name << " (reversed)";
    }
}

TEST(JobPathKey, LocalPathsAreStandardizedBytesAndServerPathsUseTheShownForm) {
    EXPECT_EQ(Job::pathKey(Location::local("/a/./b/../c/")), QByteArray("/a/c"));
    EXPECT_EQ(Job::pathKey(Location::local("//a//b")), QByteArray("/a/b"));
    // Going up from the root stays at the root.
    EXPECT_EQ(Job::pathKey(Location::local("/..")), QByteArray("/"));
    EXPECT_EQ(Job::pathKey(Location::local("/")), QByteArray("/"));
    // The byte ff is not valid UTF-8, so the key has to keep raw bytes.
    EXPECT_EQ(Job::pathKey(Location::local("/x/\xff\n-name")), QByteArray("/x/\xff\n-name"));
    // The port, 2222 here, does not become part of the key.
    EXPECT_EQ(Job::pathKey(Location::server(QStringLiteral("sftp"), QStringLiteral("ann"),
                                            QStringLiteral("host"), 2222, "/docs")),
              QByteArray("sftp://ann@host/docs"));
    EXPECT_EQ(
        Job::pathKey(Location::server(QStringLiteral("ftp"), {}, QStringLiteral("host"), 0, {})),
        QByteArray("ftp://host/"));
}
