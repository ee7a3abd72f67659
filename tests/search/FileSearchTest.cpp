/*
 * Runs FileSearch over real temporary trees and compares the matches and error lines it reports. A
 * search gets its criteria as fields and talks back through three callbacks given to run(): one is
 * asked whether to stop, one hears of folders being visited and one of matches; what could not be
 * searched comes back as a list of lines. The later tests put the walk under strain with very deep
 * trees, few file descriptors, mounts that loop and a folder swapped while it is being read.
 */
#include "search/FileSearch.h"
#include "base/Error.h"
#include "files/FsConditions.h"
#include "kit/BindMount.h"
#include "kit/DeepTree.h"
#include "kit/OpenFileLimit.h"
#include "kit/QtPrinters.h"
#include "kit/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// The fixture of the search cases: one text file on top, one below, and a
// binary file whose needle straddles the first 1 MiB read.
class FileSearchTest : public testing::Test {
protected:
    FileSearchTest()
        : tree({"notes.txt=Hello World, needle inside", "sub/Report.TXT=quarterly report",
                "sub/deep/", "linkdir->sub", "pipe.txt|", ".hidden.txt=needle",
                ".hiddendir/inner.txt=needle"}) {
        // The needle starts three bytes before the end of the first chunk, so NEE is in one read
        // and DLE in the next. The stream is a temporary, which is flushed and closed at the end
        // of the statement, before a test searches the file.
        std::ofstream(tree.path("sub/deep/data.bin").toStdString(), std::ios::binary)
            << std::string(FileSearch::chunkSize - 3, 'x') << "NEEDLE";
    }

    // Relative paths of the matches, sorted.
    QByteArrayList find(FileSearch search) {
        search.folder = Location::local(tree.path());
        QByteArrayList found;
        search.run([] { return false; }, [](const Location&) {},
                   [&](const Location& l) { found.append(relative(l)); });
        // Byte order, not alphabetical order: sub/Report.TXT comes before sub/deep because capital
        // letters have lower values. Expected lists have to be written in the same order.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Cuts off the tree's path and the slash after it, so it holds for locations below the root.
    QByteArray relative(const Location& l) const { return l.path().mid(tree.path().size() + 1); }

    TempTree tree;
};

// Leaves the text empty, so names alone decide and no content has to match.
FileSearch named(QStringList patterns) {
    FileSearch search;
    search.patterns = std::move(patterns);
    return search;
}

// Leaves the patterns empty, which lets each name through, so the content alone decides.
FileSearch containing(const char* text, bool caseSensitive = false) {
    FileSearch search;
    search.text = QString::fromUtf8(text);
    search.caseSensitive = caseSensitive;
    return search;
}

} // namespace

// Separators may stand in a row or at either end without making empty patterns: \";a,b ;c,\" gives
// a, b and c, and separators alone give an empty list.
TEST(FileSearchPatterns, SplitAtSpacesSemicolonsAndCommas) {
    EXPECT_EQ(FileSearch::parsePatterns(QStringLiteral("*.txt  report*")),
              (QStringList{QStringLiteral("*.txt"), QStringLiteral("report*")}));
    EXPECT_EQ(FileSearch::parsePatterns(QStringLiteral(";a,b ;c,")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(FileSearch::parsePatterns(QStringLiteral(" ,; ")).isEmpty());
}

// The characters @ and [ are the direct neighbours of A and Z, so a range that is off by one would
// change them. Bytes above 127 have to stay, as they may be parts of UTF-8 characters or no text
// at all.
TEST(FileSearchFold, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(FileSearch::fold("AZaz@[\xc3\x84\xff", false), QByteArray("azaz@[\xc3\x84\xff"));
    EXPECT_EQ(FileSearch::fold("AbC", true), QByteArray("AbC"));
    // Every byte value at every offset of a word.
    QByteArray all;
    for (int round = 0; round < 9; ++round)
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
    // Three more bytes make 9 * 256 + 3 = 2307, which leaves a rest of three after whole words of
    // eight. The slice that skips the first three bytes has 2304, which leaves none.
    all.append("XYZ");
    QByteArray expected = all;
    // The plain byte-by-byte reference to compare with: capitals lie 32 below their small letters,
    // as A is 65 and a is 97.
    for (char& c : expected)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    EXPECT_EQ(FileSearch::fold(all.mid(3), false), expected.mid(3));
    EXPECT_EQ(FileSearch::fold(all, false), expected);
}

TEST_F(FileSearchTest, NamesContentsAndFiltersFindWhatTheyShould) {
    FileSearch noSubfolders = containing("needle");
    noSubfolders.subfolders = false;
    // Without patterns or text the size is the one criterion, and the result shows that folders
    // and links are left out once there is such a filter.
    FileSearch bigOnly;
    bigOnly.minSize = 100;
    // The two texts are 26 and 16 bytes long and stay under the limit, while data.bin is longer
    // than a whole chunk.
    FileSearch smallOnly = named({QStringLiteral("*.*")});
    smallOnly.maxSize = 30;
    // The limit is far above the files here, so what keeps the folder out is that a filter is set,
    // not its value.
    FileSearch folderWithFilter = named({QStringLiteral("sub")});
    folderWithFilter.maxSize = 1'000'000'000;

    struct Row {
        const char* name;
        FileSearch search;
        QByteArrayList expected;
    };
    // Patterns are held against the entry's own name and not its path: sub finds the folder but
    // not sub/Report.TXT inside it. A word without wildcards matches anywhere in the name, and
    // with several patterns one match is enough, as *.bin finds data.bin and note?.* finds
    // notes.txt.
    const Row rows[] = {
        {"names match regardless of case",
         named({QStringLiteral("*.txt")}),
         {"notes.txt", "pipe.txt", "sub/Report.TXT"}},
        {"a plain word matches inside names",
         named({QStringLiteral("report")}),
         {"sub/Report.TXT"}},
        {"the first of several patterns decides",
         named({QStringLiteral("*.bin"), QStringLiteral("note?.*")}),
         {"notes.txt", "sub/deep/data.bin"}},
        {"a bracket expression is a character set",
         named({QStringLiteral("[nr]*")}),
         {"notes.txt", "sub/Report.TXT"}},
        {"the needle is found across the chunk boundary",
         containing("needle"),
         {"notes.txt", "sub/deep/data.bin"}},
        {"case-sensitive content", containing("needle", true), {"notes.txt"}},
        {"without subfolders", noSubfolders, {"notes.txt"}},
        {"a minimum size", bigOnly, {"sub/deep/data.bin"}},
        {"a maximum size", smallOnly, {"notes.txt", "sub/Report.TXT"}},
        {"a plain word finds a folder", named({QStringLiteral("sub")}), {"sub"}},
        {"with a filter folders never match", folderWithFilter, {}},
        {"an empty pattern list matches everything (links too, not entered)",
         FileSearch(),
         {"linkdir", "notes.txt", "pipe.txt", "sub", "sub/Report.TXT", "sub/deep",
          "sub/deep/data.bin"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(find(row.search), row.expected) << row.name;
}

TEST_F(FileSearchTest, HiddenEntriesAndTheirContentsOnlyWhenAskedFor) {
    // The file inner.txt has no dot of its own; it counts as hidden because the way to it leads
    // through a hidden folder.
    FileSearch search = containing("needle");
    search.includeHidden = true;
    EXPECT_EQ(find(search), (QByteArrayList{".hidden.txt", ".hiddendir/inner.txt", "notes.txt",
                                            "sub/deep/data.bin"}));
}

TEST_F(FileSearchTest, ModifiedAfterSkipsOlderFiles) {
    // The two entries are the access and the modification time. Both are set to 2001, well before
    // the limit in 2017 used below, while the other files keep the time they were made.
    const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tree.path("notes.txt").constData(), old, 0), 0);
    FileSearch search = named({QStringLiteral("*.txt")});
    search.modifiedAfter = QDateTime::fromSecsSinceEpoch(1'500'000'000);
    // The name pipe.txt fits the pattern as well, but like folders it is no match once a filter is
    // set.
    EXPECT_EQ(find(search), QByteArrayList{"sub/Report.TXT"});
}

TEST_F(FileSearchTest, FoldersAreVisitedBeforeTheirContentsAndNeverThroughLinks) {
    QByteArrayList events;
    FileSearch search;
    search.folder = Location::local(tree.path());
    search.run([] { return false; },
               [&](const Location& l) { events.append("visit " + relative(l)); },
               [&](const Location& l) { events.append("found " + relative(l)); });
    // An event that did not happen gives -1, which would pass as earlier than all others. That is
    // why the first visit is asserted to exist before the order is compared.
    const auto at = [&](const char* e) { return events.indexOf(QByteArray(e)); };
    ASSERT_GE(at("visit sub"), 0);
    EXPECT_LT(at("visit sub"), at("found sub"));
    EXPECT_LT(at("found sub"), at("found sub/Report.TXT"));
    EXPECT_LT(at("visit sub/deep"), at("found sub/deep/data.bin"));
    EXPECT_EQ(at("visit linkdir"), -1);
    EXPECT_EQ(events.count("found sub/Report.TXT"), 1);
}

TEST(FileSearchNames, NamesThatAreNotUtf8SurviveAsBytes) {
    TempTree tree;
    // The name holds a byte that is not UTF-8 and a line break, so a detour through QString or a
    // line-based listing would lose it.
    const QByteArray odd("caf\xe9 -\nx.txt");
    std::ofstream((tree.path() + '/' + odd).toStdString()) << "needle";
    FileSearch search = containing("needle");
    search.patterns = {QStringLiteral("*.txt")};
    // The trailing slash must not show up doubled in the path of the match.
    search.folder = Location::local(tree.path() + '/');
    QList<Location> found;
    search.run([] { return false; }, [](const Location&) {},
               [&](const Location& l) { found.append(l); });
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].path(), tree.path() + '/' + odd);
}

TEST(FileSearchCancel, StopsBetweenEntriesAndBetweenChunks) {
    TempTree tree({"a=1", "b=2", "c=3", "d/e=4"});
    FileSearch search;
    search.folder = Location::local(tree.path());
    int found = 0;
    // The stop callback turns true with the first match, so exactly one of the files is reported
    // although more are waiting.
    search.run([&] { return found >= 1; }, [](const Location&) {},
               [&](const Location&) { ++found; });
    EXPECT_EQ(found, 1);

    // The needle sits in the third chunk; a cancel after the first chunk stops the read.
    const QByteArray big = tree.path("big");
    std::ofstream(big.toStdString(), std::ios::binary)
        << std::string(2 * FileSearch::chunkSize + 10, 'x') << "needle";
    // The callback says go on as often as polls tells and then asks to stop. With 1 the first
    // chunk is read and the second question ends the search, with 1000 the read gets to the
    // needle. A cancelled read gives false, just like a needle that is not there. The file is
    // opened anew each time so that reading begins at its start.
    const auto contains = [&](int polls) {
        const int fd = open(big.constData(), O_RDONLY);
        int asked = 0;
        const bool result =
            FileSearch::fileContains(fd, "needle", true, [&] { return ++asked > polls; });
        close(fd);
        return result;
    };
    EXPECT_TRUE(contains(1000));
    EXPECT_FALSE(contains(1));
    EXPECT_FALSE(contains(0)) << "cancelled before the first read";
}

TEST(FileSearchContent, NeedleAtEveryPositionAroundTheBoundaryIsFound) {
    TempTree tree;
    const QByteArray path = tree.path("f");
    const std::string needle = "NeEdLe";
    // With six letters the start runs from chunkSize - 6, where the needle ends right at the
    // boundary, to chunkSize, where it begins right behind it. The five positions between are
    // split over two reads.
    for (qsizetype start = FileSearch::chunkSize - qsizetype(needle.size());
         start <= FileSearch::chunkSize; ++start) {
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc)
            << std::string(std::size_t(start), 'y') << needle << "tail";
        const int fd = open(path.constData(), O_RDONLY);
        EXPECT_TRUE(FileSearch::fileContains(fd, "needle", false, [] { return false; }))
            << "needle at " << start;
        close(fd);
    }
}

namespace {
struct Outcome {
    QByteArrayList found;
    QStringList errors;
};

// Unlike find(), this keeps full paths and the error lines, so that a test can compare both.
Outcome searchIn(const QByteArray& folder, FileSearch search) {
    search.folder = Location::local(folder);
    Outcome outcome;
    outcome.errors = search.run([] { return false; }, [](const Location&) {},
                                [&](const Location& l) { outcome.found.append(l.path()); });
    std::sort(outcome.found.begin(), outcome.found.end());
    return outcome;
}

// The form of an error line: the path, a colon and a space, then the reason.
QString line(const QByteArray& path, const char* reason) {
    return QString::fromUtf8(path) + QStringLiteral(": ") + QString::fromUtf8(reason);
}

// Each folder of a deep chain holds a file and an empty folder of its own
// names besides the next folder (so the listing order differs from level to
// level and the walk must come back to folders it had to close).
void fillLevel(int fd, int level) {
    const std::string suffix = std::to_string(level);
    // Made relative to the open folder, because a full path this deep is far longer than the
    // system accepts in one call.
    ASSERT_EQ(::mkdirat(fd, ("e" + suffix).c_str(), 0755), 0);
    writeFileAt(fd, ("f" + suffix).c_str(), "needle" + std::string(std::size_t(level % 5), 'x'));
}
} // namespace

TEST(FileSearchDeep, TreeThirtyThousandFoldersDeepIsSearchedInFullWithFewDescriptors) {
    // In memory: 90,000 entries made and removed on a shared disk would make
    // the test's time that of the disk.
    TempTree tree{"fs/"};
    ScopedMount mount(tree.path("fs"), "size=512m");
    REQUIRE_MOUNT(mount);
    const QByteArray root = tree.path("fs");
    constexpr int depth = 30'000;
    const DeepTree deep(root, depth, fillLevel);
    // Set after the tree is made. With 64 descriptors for 30,000 levels the walk cannot hold each
    // folder on its way open.
    OpenFileLimit limit(64);
    ASSERT_TRUE(limit.ok());
    // The path of level k's file is the chain's path to level k, then "/f" and k.
    const QByteArray chain = deep.path(depth);
    // Gives the level of a matched file, or 0 if its path is not exactly the expected one. Each
    // level adds two bytes, so the file f12 must have its last slash at root.size() + 24, with 12
    // as the number after the f. Comparing the slash position first keeps memcmp within both
    // paths.
    const auto levelOf = [&](const QByteArray& path) {
        const qsizetype slash = path.lastIndexOf('/');
        bool ok = false;
        const int level = path.mid(slash + 2).toInt(&ok);
        const qsizetype folder = root.size() + 2 * level;
        const bool exact =
            ok && level >= 1 && level <= depth && slash == folder && path.mid(slash, 2) == "/f" &&
            std::memcmp(path.constData(), chain.constData(), std::size_t(folder)) == 0;
        return exact ? level : 0;
    };
    FileSearch byName = named({QStringLiteral("f")});
    FileSearch byContent = containing("needle");
    for (FileSearch* search : {&byName, &byContent}) {
        SCOPED_TRACE(search == &byName ? "by name" : "by content");
        search->folder = Location::local(root);
        // One counter per level; slot 0 stays unused because level 0 stands for a stray path.
        std::vector<int> seen(std::size_t(depth) + 1, 0);
        int visited = 0;
        int stray = 0;
        const QStringList errors =
            search->run([] { return false; }, [&](const Location&) { ++visited; },
                        [&](const Location& l) {
                            const int level = levelOf(l.path());
                            ++(level ? seen[std::size_t(level)] : stray);
                        });
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(stray, 0);
        // Counts the slots that are exactly 1, so a file that was missed and a file found twice
        // both lower the number.
        EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), depth) << "each file once";
        // Each level has its folder in the chain and an empty one beside it, which makes 60,000
        // visits; the searched folder itself is not among them.
        EXPECT_EQ(visited, 2 * depth);
    }
}

TEST(FileSearchFailures, WhatCannotBeOpenedForAnotherReasonThanPermissionIsALine) {
    TempTree tree{"a.txt=needle", "sub/b.txt=needle"};
    struct Row {
        const char* name;
        FileSearch search;
        QByteArrayList found;
        QStringList errors;
    };
    // Matching a.txt by name needs no descriptor of its own, so it is still found. Searching its
    // content does, and then it becomes an error line like the folder that cannot be opened.
    const Row rows[] = {
        {"a folder",
         named({QStringLiteral("*.txt")}),
         {tree.path("a.txt")},
         {line(tree.path("sub"), "Too many open files")}},
        {"a file whose content is searched",
         containing("needle"),
         {},
         {line(tree.path("a.txt"), "Too many open files"),
          line(tree.path("sub"), "Too many open files")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Error::posix(EMFILE); // met here first, not with no room left (see lowestFree)
        // Declared outside the block so that the low limit is gone again before the results are
        // compared.
        Outcome outcome;
        {
            // Room for the searched folder's descriptor and not one more.
            OpenFileLimit limit(rlim_t(OpenFileLimit::lowestFree() + 1));
            ASSERT_TRUE(limit.ok());
            outcome = searchIn(tree.path(), row.search);
        }
        EXPECT_EQ(outcome.found, row.found);
        QStringList errors = outcome.errors;
        // Sorted so that the check does not depend on whether the file or the folder failed first.
        errors.sort();
        EXPECT_EQ(errors, row.errors);
    }
}

TEST(FileSearchFailures, AFileThatCannotBeReadIsALine) {
    // The process's own memory, whose first page is never mapped.
    FileSearch search = containing("needle");
    search.patterns = {QStringLiteral("mem")};
    // Keeps the walk out of the subfolders of /proc/self, where each thread has a mem file of its
    // own.
    search.subfolders = false;
    const Outcome outcome = searchIn("/proc/self", search);
    EXPECT_EQ(outcome.found, QByteArrayList());
    EXPECT_EQ(outcome.errors, QStringList{line("/proc/self/mem", "Input/output error")});
}

TEST(FileSearchFailures, FoldersThisUserMayNotReadArePassedOverInSilence) {
    TempTree tree{"a.txt", "locked/b.txt", "open/c.txt"};
    // Mode 0 takes away the right to list the folder. Neither b.txt nor an error line is expected,
    // in contrast to a folder that fails for lack of descriptors.
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0), 0);
    PermissionsBind bind;
    const Outcome outcome = searchIn(tree.path(), named({QStringLiteral("*.txt")}));
    EXPECT_EQ(outcome.found, (QByteArrayList{tree.path("a.txt"), tree.path("open/c.txt")}));
    EXPECT_EQ(outcome.errors, QStringList());
}

TEST(FileSearchFailures, AMountLeadingBackToAFolderAboveIsNotEnteredAndIsALine) {
    TempTree tree{"a.txt", "sub/b.txt", "sub/loop/"};
    // A bind mount looks like a plain folder, so not following links does not stop the walk here.
    // If it were entered, a.txt would turn up a second time as sub/loop/a.txt.
    BindMount bind(tree.path(), tree.path("sub/loop"));
    REQUIRE_BIND(bind);
    // Found once, not once more through the mount.
    const Outcome outcome = searchIn(tree.path(), named({QStringLiteral("*.txt")}));
    EXPECT_EQ(outcome.found, (QByteArrayList{tree.path("a.txt"), tree.path("sub/b.txt")}));
    EXPECT_EQ(outcome.errors, QStringList{line(tree.path("sub/loop"),
                                               "a mount here leads back to a folder above it")});
}

TEST(FileSearchFailures, AFolderSwappedWhileTheWalkIsBelowItIsNotEnteredAgain) {
    // 100 levels, far more than the walk keeps open. Each level holds a file
    // made before its subfolder and one made after: on a tmpfs, which lists
    // in the order of making or in the reverse, one of them is listed after
    // the subfolder, so the walk comes back to every level for it.
    //
    // One thread comes back up through folders it had to close, and finds
    // them gone. Several threads each hold a part of the chain, few enough
    // levels to keep every one open: they come back to the very folders
    // they left and may have nothing to report. Either way, nothing of the
    // look-alike is searched.
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        TempTree outer{"fs/"};
        ScopedMount mount(outer.path("fs"), "size=16m");
        REQUIRE_MOUNT(mount);
        const QByteArray root = outer.path("fs");
        // Makes a folder, or a file if there is content. A failed assertion inside leaves just
        // this lambda and not the test.
        const auto make = [&](const QByteArray& relative, const char* content = nullptr) {
            if (content)
                writeFile(root + '/' + relative, content);
            else
                ASSERT_EQ(::mkdir((root + '/' + relative).constData(), 0755), 0);
        };
        constexpr int depth = 100;
        make("root.txt", "needle");
        QByteArray level;
        for (int k = 1; k <= depth; ++k) {
            const QByteArray number = QByteArray::number(k);
            level += level.isEmpty() ? "d" : "/d";
            // Later levels already exist at this point, because each round makes the next folder
            // between its two files.
            if (k == 1)
                make(level);
            make(level + "/a" + number, "hay");
            make(level + "/d");
            make(level + "/z" + number, "hay");
        }
        // One level below the last files: after 100 rounds the chain has a 101st folder, which is
        // empty. Reaching it means the walk has passed through all the others.
        const QByteArray bottom = root + '/' + level + "/d";
        FileSearch search = containing("needle");
        search.folder = Location::local(root);
        search.threads = threads;
        QByteArrayList found;
        bool swapped = false;
        // Once the walk is at the bottom, the top folder moves away and a
        // look-alike takes its place whose files, of the same names, all hold
        // the needle.
        const QStringList errors = search.run(
            [] { return false; },
            [&](const Location& folder) {
                // The flag keeps the swap to a single time, since the old path leads to the
                // look-alike afterwards.
                if (folder.path() != bottom || swapped)
                    return;
                swapped = ::rename((root + "/d").constData(), (root + "/moved").constData()) == 0;
                QByteArray fake;
                for (int k = 1; k <= depth; ++k) {
                    const QByteArray number = QByteArray::number(k);
                    fake += fake.isEmpty() ? "d" : "/d";
                    make(fake);
                    make(fake + "/a" + number, "needle");
                    make(fake + "/z" + number, "needle");
                }
            },
            [&](const Location& l) { found.append(l.path()); });
        ASSERT_TRUE(swapped);
        // The file root.txt lies beside the swapped folder. The files made first hold hay, so a
        // further match could come only from the look-alike.
        EXPECT_EQ(found, QByteArrayList{root + "/root.txt"});
        // With one thread at least one line is required, while more threads may report none.
        // Whatever lines there are must give this one reason.
        if (threads == 1) {
            ASSERT_FALSE(errors.isEmpty());
        }
        for (const QString& error : errors)
            EXPECT_TRUE(error.endsWith(QStringLiteral(": the folder was moved or replaced while it "
                                                      "was read")))
                << error.toStdString();
    }
}
