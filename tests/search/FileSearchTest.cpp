/*
 * Tests the file search without a window: splitting patterns, folding case, walking folders and
 * scanning contents. A search is a plain value holding a folder and its filters; run() takes one
 * callback that asks whether to cancel, one for folders visited and one for matches, and is
 * finished when it returns. The fixture builds one small tree and compares sorted relative paths,
 * while the tests that need odd names or exact byte positions create files of their own. Content
 * scanning is also tested directly on a file descriptor, around the edges of the read chunks.
 */
#include "search/FileSearch.h"
#include "kit/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace {

// The fixture of the search cases: one text file on top, one below, and a
// binary file whose needle straddles the first 1 MiB read.
class FileSearchTest : public testing::Test {
protected:
    // The entry pipe.txt matches name patterns, yet the rows below expect it to drop out as soon
    // as a text or size filter is set. The hidden file and the hidden folder both contain the
    // needle, so a search that wrongly looked at them would report extra matches.
    FileSearchTest()
        : tree({"notes.txt=Hello World, needle inside", "sub/Report.TXT=quarterly report",
                "sub/deep/", "linkdir->sub", "pipe.txt|", ".hidden.txt=needle",
                ".hiddendir/inner.txt=needle"}) {
        // The padding ends three bytes short of the chunk, so "NEE" closes the first read and
        // "DLE" opens the second. Capitals let the case-sensitive row leave this file out.
        std::ofstream(tree.path("sub/deep/data.bin").toStdString(), std::ios::binary)
            << std::string(FileSearch::chunkSize - 3, 'x') << "NEEDLE";
    }

    // Relative paths of the matches, sorted.
    QByteArrayList find(FileSearch search) {
        // The search arrives by value, so setting the folder does not touch the caller's copy and
        // the table rows can stay const.
        search.folder = Location::local(tree.path());
        QByteArrayList found;
        search.run([] { return false; }, [](const Location&) {},
                   [&](const Location& l) { found.append(relative(l)); });
        // Folder listings come in no fixed order, so the matches are sorted before they are
        // compared.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Cuts off the tree's path and the slash after it. The location must lie below the tree.
    QByteArray relative(const Location& l) const { return l.path().mid(tree.path().size() + 1); }

    TempTree tree;
};

FileSearch named(QStringList patterns) {
    FileSearch search;
    search.patterns = std::move(patterns);
    return search;
}

FileSearch containing(const char* text, bool caseSensitive = false) {
    FileSearch search;
    search.text = QString::fromUtf8(text);
    search.caseSensitive = caseSensitive;
    return search;
}

} // namespace

TEST(FileSearchPatterns, SplitAtSpacesSemicolonsAndCommas) {
    EXPECT_EQ(FileSearch::parsePatterns(QStringLiteral("*.txt  report*")),
              (QStringList{QStringLiteral("*.txt"), QStringLiteral("report*")}));
    // Neighbouring, leading and trailing separators yield no empty patterns.
    EXPECT_EQ(FileSearch::parsePatterns(QStringLiteral(";a,b ;c,")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(FileSearch::parsePatterns(QStringLiteral(" ,; ")).isEmpty());
}

TEST(FileSearchFold, FoldsOnlyAsciiLetters) {
    // "@" and "[" are the neighbours of "A" and "Z" in ASCII and catch a range that is off by one.
    // The bytes c3 84 encode a capital letter with an umlaut, which must stay unfolded.
    EXPECT_EQ(FileSearch::fold("AZaz@[\xc3\x84\xff", false), QByteArray("azaz@[\xc3\x84\xff"));
    EXPECT_EQ(FileSearch::fold("AbC", true), QByteArray("AbC"));
    // Every byte value at every offset of a word.
    QByteArray all;
    for (int round = 0; round < 9; ++round)
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
    // Nine rounds of 256 bytes plus these three make 2307, which is no multiple of 8, so the last
    // capitals fall into a remainder after the final full word. Dropping the first three bytes
    // leaves 2304, which divides evenly.
    all.append("XYZ");
    QByteArray expected = all;
    for (char& c : expected)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    EXPECT_EQ(FileSearch::fold(all.mid(3), false), expected.mid(3));
    EXPECT_EQ(FileSearch::fold(all, false), expected);
}

TEST_F(FileSearchTest, NamesContentsAndFiltersFindWhatTheyShould) {
    FileSearch noSubfolders = containing("needle");
    noSubfolders.subfolders = false;
    FileSearch bigOnly;
    // The two text files hold 26 and 16 bytes, while data.bin is three bytes longer than a chunk.
    // A minimum of 100 therefore keeps the big file alone, and a maximum of 30 keeps the two small
    // ones.
    bigOnly.minSize = 100;
    FileSearch smallOnly = named({QStringLiteral("*.*")});
    smallOnly.maxSize = 30;
    FileSearch folderWithFilter = named({QStringLiteral("sub")});
    // The limit is far above any size in the tree, so it excludes nothing by size. The folder
    // "sub" drops out because a filter is set at all.
    folderWithFilter.maxSize = 1'000'000'000;

    struct Row {
        const char* name;
        FileSearch search;
        QByteArrayList expected;
    };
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
    FileSearch search = containing("needle");
    search.includeHidden = true;
    // Covers two cases: a file that is hidden itself, and one with an ordinary name inside a
    // hidden folder.
    EXPECT_EQ(find(search), (QByteArrayList{".hidden.txt", ".hiddendir/inner.txt", "notes.txt",
                                            "sub/deep/data.bin"}));
}

TEST_F(FileSearchTest, ModifiedAfterSkipsOlderFiles) {
    // The first entry is the access time, the second the modification time. Both lie in 2001, well
    // before the 2017 limit set below. The pipe is new and matches the pattern, but the date
    // filter drops it just as the size filters do.
    const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tree.path("notes.txt").constData(), old, 0), 0);
    FileSearch search = named({QStringLiteral("*.txt")});
    search.modifiedAfter = QDateTime::fromSecsSinceEpoch(1'500'000'000);
    EXPECT_EQ(find(search), QByteArrayList{"sub/Report.TXT"});
}

TEST_F(FileSearchTest, FoldersAreVisitedBeforeTheirContentsAndNeverThroughLinks) {
    QByteArrayList events;
    FileSearch search;
    search.folder = Location::local(tree.path());
    search.run([] { return false; },
               [&](const Location& l) { events.append("visit " + relative(l)); },
               [&](const Location& l) { events.append("found " + relative(l)); });
    const auto at = [&](const char* e) { return events.indexOf(QByteArray(e)); };
    // indexOf gives -1 for an event that did not happen, which would satisfy the comparisons
    // below. This check rules that out for the first of them.
    ASSERT_GE(at("visit sub"), 0);
    EXPECT_LT(at("visit sub"), at("found sub"));
    EXPECT_LT(at("found sub"), at("found sub/Report.TXT"));
    EXPECT_LT(at("visit sub/deep"), at("found sub/deep/data.bin"));
    EXPECT_EQ(at("visit linkdir"), -1);
    // The link leads to the same folder, so following it would report the file a second time.
    EXPECT_EQ(events.count("found sub/Report.TXT"), 1);
}

TEST(FileSearchNames, NamesThatAreNotUtf8SurviveAsBytes) {
    TempTree tree;
    // The byte e9 followed by a space is not valid UTF-8, so a detour through QString could not
    // restore the name. The line break in the middle must not disturb the *.txt pattern either.
    const QByteArray odd("caf\xe9 -\nx.txt");
    std::ofstream((tree.path() + '/' + odd).toStdString()) << "needle";
    FileSearch search = containing("needle");
    search.patterns = {QStringLiteral("*.txt")};
    // The folder ends in a slash here, and the reported path must still contain a single one.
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
    // Cancelling becomes true with the first match. Five entries could match, so a count of one
    // proves that the walk asks again before it reports another, whatever order it takes.
    search.run([&] { return found >= 1; }, [](const Location&) {},
               [&](const Location&) { ++found; });
    EXPECT_EQ(found, 1);

    // The needle sits in the third chunk; a cancel after the first chunk stops the read.
    const QByteArray big = tree.path("big");
    std::ofstream(big.toStdString(), std::ios::binary)
        << std::string(2 * FileSearch::chunkSize + 10, 'x') << "needle";
    // The argument is how many times the cancel callback answers no before it says yes. With 1,
    // the first question passes and the second stops the scan; with 0, the first one already does.
    // A thousand is more than a file of three chunks needs.
    const auto contains = [&](int polls) {
        // A new descriptor for each call starts reading at offset zero. The caller opens it and
        // closes it again.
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
    // Seven start positions: at the first the needle ends exactly at the chunk boundary, at the
    // last it begins there, and the five between split it across two reads.
    for (qsizetype start = FileSearch::chunkSize - qsizetype(needle.size());
         start <= FileSearch::chunkSize; ++start) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is opened for reading.
        std::ofstream(path.toStdString(), std::ios::binary | std::ios::trunc)
            << std::string(std::size_t(start), 'y') << needle << "tail";
        const int fd = open(path.constData(), O_RDONLY);
        EXPECT_TRUE(FileSearch::fileContains(fd, "needle", false, [] { return false; }))
            << "needle at " << start;
        close(fd);
    }
}
