/*
 * Runs the search engine on real trees with one thread and with several, and requires the same
 * visits, matches and errors from each. run() collects an outcome under a lock and sorts it, so
 * that outcomes can be compared whole, and holding() finds content matches by a separate route as
 * a check on the engine. Other tests change the tree during the walk, cancel midway, mount the
 * tree inside itself, count open descriptors and read the priority of the worker threads.
 */
#include "files/FolderSizer.h"
#include "files/FsConditions.h"
#include "kit/BindMount.h"
#include "kit/GeneratedTree.h"
#include "kit/OpenDescriptors.h"
#include "kit/QtPrinters.h"
#include "kit/TempTree.h"
#include "search/FileSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Everything a run reports. The defaulted comparison covers all three lists, so a difference in
// visits or errors fails a test even when the matches agree.
struct Outcome {
    QByteArrayList visited;
    QByteArrayList found;
    QStringList errors;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Takes the search by value, so setting the folder and the thread count leaves the caller's copy
// as it was and one row can be run many times.
Outcome run(FileSearch search, const QByteArray& root, int threads) {
    search.folder = Location::local(root);
    search.threads = threads;
    Outcome outcome;
    std::mutex lock;
    outcome.errors = search.run([] { return false; },
                                [&](const Location& l) {
                                    // With several threads, the callbacks can arrive from
                                    // different workers at once, and appending to a list is not
                                    // atomic.
                                    std::lock_guard guard(lock);
                                    outcome.visited.append(l.path());
                                },
                                [&](const Location& l) {
                                    std::lock_guard guard(lock);
                                    outcome.found.append(l.path());
                                });
    // The order of arrival depends on scheduling; sorted lists differ only if their contents do.
    std::sort(outcome.visited.begin(), outcome.visited.end());
    std::sort(outcome.found.begin(), outcome.found.end());
    outcome.errors.sort();
    return outcome;
}

// The regular files below `root` holding `needle`, found without the engine.
QByteArrayList holding(const QByteArray& root, std::string needle, bool caseSensitive) {
    // Folds ASCII letters only, for example N (78) to n (110), and leaves every other byte as it
    // is. The needle and the file contents both go through it, so they are compared on equal
    // terms.
    const auto fold = [&](std::string& bytes) {
        if (!caseSensitive)
            for (char& c : bytes)
                if (c >= 'A' && c <= 'Z')
                    c = char(c + 32);
    };
    fold(needle);
    QByteArrayList found;
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(fs::path(root.toStdString()))) {
        // symlink_status() looks at the link itself, so a link to a file holding the needle is not
        // counted.
        if (entry.symlink_status().type() != fs::file_type::regular)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fold(bytes);
        if (bytes.find(needle) != std::string::npos)
            found.append(QByteArray::fromStdString(entry.path().string()));
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Builds a search without a folder or a thread count, which run() or the test sets later. With no
// patterns and no text, nothing is narrowed down by name or content.
FileSearch search(QStringList patterns, const char* text = "", bool caseSensitive = false) {
    FileSearch s;
    s.patterns = std::move(patterns);
    s.text = QString::fromUtf8(text);
    s.caseSensitive = caseSensitive;
    return s;
}
} // namespace

TEST(SearchThreads, AGeneratedTreeGivesTheSameMatchesOnOneThreadAndOnMany) {
    TempTree tree;
    GeneratedTree::make(tree.path(), 1500, 5);
    struct Row {
        const char* name;
        FileSearch search;
    };
    FileSearch large = search({});
    large.minSize = 100'000;
    FileSearch hidden = search({QStringLiteral("*.txt")});
    hidden.includeHidden = true;
    const Row rows[] = {
        {"every entry", search({})},
        {"*.txt", search({QStringLiteral("*.txt")})},
        {"a word and a wildcard", search({QStringLiteral("caf"), QStringLiteral("d1?")})},
        {"content, any case", search({}, "needle")},
        {"content, this case", search({}, "NEEDLE", true)},
        {"content of *.txt", search({QStringLiteral("*.txt")}, "NeEdLe")},
        {"large files", large},
        {"hidden too", hidden},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome alone = run(row.search, tree.path(), 1);
        // Two empty outcomes would also be equal, so each row must find something for the
        // comparisons below to mean anything.
        EXPECT_FALSE(alone.found.isEmpty());
        EXPECT_EQ(alone.errors, QStringList());
        for (const int threads : {2, 3, 8})
            for (int round = 0; round < 2; ++round)
                EXPECT_EQ(run(row.search, tree.path(), threads), alone) << threads << " threads";
    }
    // The content searches against a reading of every file outside the engine.
    EXPECT_EQ(run(search({}, "needle"), tree.path(), 8).found,
              holding(tree.path(), "needle", false));
    EXPECT_EQ(run(search({}, "NEEDLE", true), tree.path(), 8).found,
              holding(tree.path(), "NEEDLE", true));
}

TEST(SearchThreads, FoldersThisUserMayNotReadArePassedOverAsOnOneThread) {
    TempTree tree;
    GeneratedTree::make(tree.path(), 200, 9);
    tree.create({"locked/in.txt=needle", "a/b/locked/in.txt=needle", "a/b/open.txt=needle"});
    // Mode 0 takes away every permission, so the folder can be neither listed nor entered by an
    // ordinary user. This has to come after the files inside have been created.
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0), 0);
    ASSERT_EQ(::chmod(tree.path("a/b/locked").constData(), 0), 0);
    PermissionsBind bind;
    const Outcome alone = run(search({QStringLiteral("in.txt")}, "needle"), tree.path(), 1);
    // Both files named in.txt lie in locked folders, so nothing is found, and the locked folders
    // are not reported as errors either.
    EXPECT_EQ(alone.found, QByteArrayList());
    EXPECT_EQ(alone.errors, QStringList());
    EXPECT_EQ(run(search({QStringLiteral("in.txt")}, "needle"), tree.path(), 4), alone);
}

TEST(SearchThreads, AFolderSwappedForALinkDuringTheWalkIsNotFollowed) {
    TempTree outside{"out.txt=needle", "deeper/out2.txt=needle"};
    TempTree tree{"top.txt=needle", "sub/in.txt=needle", "other/x.txt=needle"};
    for (const int threads : {1, 4}) {
        // The unlink and rename below undo the swap of the previous pass. On the first pass unlink
        // fails on a real folder and there is no "moved" to rename, so the tree stays as created.
        SCOPED_TRACE(threads);
        ::unlink(tree.path("sub").constData());
        ::rename(tree.path("moved").constData(), tree.path("sub").constData());
        FileSearch s = search({}, "needle");
        s.folder = Location::local(tree.path());
        s.threads = threads;
        QByteArrayList found;
        std::mutex lock;
        // "sub" is visited as the folder it was listed as, then becomes a
        // link to a folder outside before the walk enters it.
        s.run([] { return false; },
              [&](const Location& l) {
                  // The other visits return at once, so the swap happens at the visit of "sub" and
                  // at no other point in the walk.
                  if (l.path() != tree.path("sub"))
                      return;
                  ::rename(tree.path("sub").constData(), tree.path("moved").constData());
                  ::symlink(outside.path().constData(), tree.path("sub").constData());
              },
              [&](const Location& l) {
                  std::lock_guard guard(lock);
                  found.append(l.path());
              });
        std::sort(found.begin(), found.end());
        // Nothing from the outside tree may appear, and sub/in.txt is missing too, because its
        // folder was moved away before the walk could enter it.
        EXPECT_EQ(found, (QByteArrayList{tree.path("other/x.txt"), tree.path("top.txt")}));
    }
}

TEST(SearchThreads, ACancelStopsEveryWorkerAndNoMatchComesAfterIt) {
    TempTree tree;
    GeneratedTree::make(tree.path(), 1500, 3);
    // An uncancelled run gives the full number of visits, against which the cancelled runs are
    // measured.
    const Outcome whole = run(search({}), tree.path(), 1);
    for (const int threads : {1, 6}) {
        SCOPED_TRACE(threads);
        FileSearch s = search({});
        s.folder = Location::local(tree.path());
        s.threads = threads;
        // Atomic because the callbacks and the cancel query can run on several workers at once.
        std::atomic<int> found{0};
        std::atomic<int> visited{0};
        std::atomic<bool> stop{false};
        s.run([&] { return stop.load(); }, [&](const Location&) { ++visited; },
              [&](const Location&) {
                  // The increment and the comparison use one atomic result, so exactly one
                  // callback sees 30 and sets the stop.
                  if (++found == 30)
                      stop = true;
              });
        // An exact count requires that a worker already holding a match notices the stop before
        // delivering it.
        EXPECT_EQ(found.load(), 30) << "no match is delivered once the search is cancelled";
        // Visits have no exact count, since other workers may be partway through a folder when the
        // stop is set; staying below a quarter of the whole shows that they ended early.
        EXPECT_LT(visited.load(), whole.visited.size() / 4);
    }
}

TEST(SearchThreads, ACycleThroughAMountInAHandedFolderIsALineAsOnOneThread) {
    TempTree tree;
    GeneratedTree::make(tree.path(), 300, 6);
    for (int i = 0; i < 12; ++i)
        tree.create(
            {"wide" + std::to_string(i) + "/f.txt=needle", "wide" + std::to_string(i) + "/g/"});
    tree.create({"wide5/loop/"});
    // Makes the root of the tree appear again inside wide5/loop, so a walk that did not recognise
    // the folder would go round without end.
    BindMount bind(tree.path(), tree.path("wide5/loop"));
    REQUIRE_BIND(bind);
    const Outcome alone = run(search({}, "needle"), tree.path(), 1);
    // The cycle must give one error line, not one for each time round. The runs below are compared
    // with this outcome, so its wording must match as well.
    ASSERT_EQ(alone.errors.size(), 1) << alone.errors.join(QLatin1Char('\n')).toStdString();
    for (const int threads : {3, 8})
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(run(search({}, "needle"), tree.path(), threads), alone) << threads;
}

TEST(SearchThreads, RunsWithHandedFoldersLeaveNoDescriptorOpenWithOrWithoutACancel) {
    TempTree tree;
    GeneratedTree::make(tree.path(), 1500, 4);
    // Counted after the tree is made and before the first run, so a descriptor left open by any of
    // the runs shows as a difference.
    const int before = openDescriptorCount();
    for (const int cancelAt : {0, 40, 300}) {
        SCOPED_TRACE(cancelAt);
        FileSearch s = search({}, "needle");
        s.folder = Location::local(tree.path());
        s.threads = 8;
        std::atomic<int> visited{0};
        // With cancelAt 0 the query never says stop and the run goes to its end; 40 and 300 stop
        // it after that many visits, while folders may still be open.
        s.run([&] { return cancelAt > 0 && visited.load() >= cancelAt; },
              [&](const Location&) { ++visited; }, [](const Location&) {});
        EXPECT_EQ(openDescriptorCount(), before);
    }
}

// The engine's threads work below the caller's CPU and I/O priority, so a
// search or a sizing that uses every core leaves the window responsive.
// Seen from the cancel query, which every worker asks as it goes.
TEST(SearchThreads, SizingAndSearchingRunBelowTheCallersPriority) {
    TempTree tree;
    GeneratedTree::make(tree.path(), 1500, 5);
    // On Linux the nice value belongs to a thread, so the priority is asked for by thread id
    // rather than process id.
    const auto tidHere = [] { return id_t(::syscall(SYS_gettid)); };
    const id_t caller = tidHere();
    const int callerNice = ::getpriority(PRIO_PROCESS, caller);
    struct Row {
        const char* name;
        std::function<void(const std::function<bool()>&)> run;
    };
    const Row rows[] = {
        {"search",
         [&](const std::function<bool()>& asked) {
             FileSearch s = search({}, "needle");
             s.folder = Location::local(tree.path());
             s.threads = 8;
             s.run(
                 asked, [](const Location&) {}, [](const Location&) {});
         }},
        {"sizing",
         [&](const std::function<bool()>& asked) {
             FolderSizer::measure(Location::local(tree.path()), true, asked, 8);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::mutex lock;
        std::set<std::pair<int, int>> seen; // (nice, I/O priority) of the other threads
        const auto asked = [&] {
            // The calling thread may ask the query as well, but it keeps its own priority and must
            // not be mixed in with the workers.
            if (tidHere() != caller) {
                std::lock_guard guard(lock);
                seen.insert(
                    {::getpriority(PRIO_PROCESS, tidHere()), int(::syscall(SYS_ioprio_get, 1, 0))});
            }
            return false;
        };
        // Which threads get work is the scheduler's affair: a few rounds.
        for (int round = 0; round < 20 && seen.empty(); ++round)
            row.run(asked);
        ASSERT_FALSE(seen.empty());
        // The set merges equal pairs, so a single entry means that all workers seen agree. Nice is
        // 10 above the caller's and stops at 19: a caller at 0 gives 10, one at 15 gives 19. The
        // I/O value holds the class from bit 13 up and the level below it, 16384 + 7 = 16391.
        EXPECT_EQ(seen,
                  (std::set<std::pair<int, int>>{{std::min(19, callerNice + 10), (2 << 13) | 7}}));
    }
}
