#include "FsConditions.h"
#include "files/FolderChain.h"
#include "files/FolderSizer.h"
#include "files/HandedFolder.h"
#include "kit/BindMount.h"
#include "kit/DeepTree.h"
#include "kit/GeneratedTree.h"
#include "kit/OpenDescriptors.h"
#include "kit/OpenFileLimit.h"
#include "kit/QtPrinters.h"
#include "kit/TempTree.h"
#include "tasks/FdTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Readable failures: the sums, the counts and the lines.
void PrintTo(const FolderSize& size, std::ostream* out) {
    *out << "{logical " << size.logical << ", allocated " << size.allocated << ", files "
         << size.files << ", folders " << size.folders << ", unreadable " << size.unreadable
         << ", errors [" << size.errors.join(QStringLiteral("; ")).toStdString() << "]}";
}

namespace {
// What the sizer should find, counted independently: every regular file
// below `root` once per (device, inode) or once per name, links counted as
// files of no size, links to folders never followed.
FolderSize reference(const QByteArray& root, bool dedupe) {
    FolderSize size;
    size.folders = 1;
    std::set<std::pair<dev_t, ino_t>> seen;
    namespace fs = std::filesystem;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(fs::path(root.toStdString()))) {
        struct stat st;
        if (::lstat(entry.path().c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ++size.folders;
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            ++size.files;
            continue;
        }
        if (dedupe && st.st_nlink > 1 && !seen.insert({st.st_dev, st.st_ino}).second)
            continue;
        ++size.files;
        size.logical += st.st_size;
        size.allocated += qint64(st.st_blocks) * 512;
    }
    return size;
}
} // namespace

TEST(SizerThreads, AGeneratedTreeMeasuresTheSameOnOneThreadAndOnMany) {
    TempTree tree;
    const GeneratedTree made = GeneratedTree::make(tree.path(), 1500, 7);
    ASSERT_GT(made.hardLinks, 20) << "hard links between folders, for the once-only rule";
    for (const bool dedupe : {true, false}) {
        SCOPED_TRACE(dedupe ? "hard links once" : "every name");
        const FolderSize alone = FolderSizer::measure(
            Location::local(tree.path()), dedupe, [] { return false; }, 1);
        const FolderSize expected = reference(tree.path(), dedupe);
        EXPECT_EQ(alone, expected);
        for (const int threads : {2, 3, 8}) {
            SCOPED_TRACE(threads);
            // Several rounds: which thread takes which folder differs from one to the next.
            for (int round = 0; round < 3; ++round)
                EXPECT_EQ(FolderSizer::measure(
                              Location::local(tree.path()), dedupe, [] { return false; }, threads),
                          alone);
        }
    }
}

TEST(SizerThreads, UnreadableFoldersAndFailuresAreReportedAsOnOneThread) {
    TempTree tree;
    GeneratedTree::make(tree.path(), 300, 11);
    tree.create({"locked/inner#1000", "a/b/locked2/x#50", "a/b/c#7"});
    ASSERT_EQ(::chmod(tree.path("locked").constData(), 0), 0);
    ASSERT_EQ(::chmod(tree.path("a/b/locked2").constData(), 0), 0);
    PermissionsBind bind;
    const FolderSize alone = FolderSizer::measure(
        Location::local(tree.path()), true, [] { return false; }, 1);
    EXPECT_EQ(alone.unreadable, 2);
    for (const int threads : {2, 6})
        EXPECT_EQ(FolderSizer::measure(
                      Location::local(tree.path()), true, [] { return false; }, threads),
                  alone)
            << threads << " threads";
}

TEST(SizerThreads, AFolderSwappedForALinkDuringTheWalkIsNotFollowed) {
    TempTree outside{"huge#500000"};
    // "sub" the only folder in the top one: on several threads the walk
    // hands it to another thread, opened, which is where a link would be
    // followed if one could be.
    TempTree tree{"top#10", "sub/inner#20"};
    std::atomic<int> asked{0};
    // The first question comes as the walk starts, the second once the top
    // folder has been read (as a folder "sub") and before "sub" is entered:
    // "sub" is then a link to a folder outside.
    const auto swapSecond = [&] {
        if (++asked == 2) {
            ::rename(tree.path("sub").constData(), tree.path("moved").constData());
            ::symlink(outside.path().constData(), tree.path("sub").constData());
        }
        return false;
    };
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        asked = 0;
        ::unlink(tree.path("sub").constData());
        ::rename(tree.path("moved").constData(), tree.path("sub").constData());
        const FolderSize size =
            FolderSizer::measure(Location::local(tree.path()), true, swapSecond, threads);
        EXPECT_GE(asked.load(), 2);
        // "top" only: "sub" was a folder when listed and is a link when
        // entered, and the folder it was is now under a name the listing
        // never held.
        EXPECT_EQ(size.logical, 10);
        EXPECT_EQ(size.files, 1);
        EXPECT_EQ(size.folders, 1);
        EXPECT_TRUE(size.errors.isEmpty()) << size.errors.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(SizerThreads, ACancelStopsEveryWorker) {
    TempTree tree;
    GeneratedTree::make(tree.path(), 1500, 3);
    // Cancelled at the 40th question: every worker stops at its next
    // question, so the walk ends far short of the whole tree and no worker
    // asks more than once after the cancel.
    std::atomic<int> asked{0};
    std::atomic<int> afterCancel{0};
    const auto cancelAt = [&] {
        const int n = ++asked;
        if (n > 40)
            ++afterCancel;
        return n >= 40;
    };
    const FolderSize whole = FolderSizer::measure(
        Location::local(tree.path()), true, [] { return false; }, 1);
    const FolderSize part = FolderSizer::measure(Location::local(tree.path()), true, cancelAt, 6);
    EXPECT_LT(part.folders, whole.folders / 4);
    // Each of the six workers may be asking as the cancel lands.
    EXPECT_LE(afterCancel.load(), 6);
}

TEST(SizerThreads, ACycleThroughAMountInAHandedFolderIsALineAsOnOneThread) {
    TempTree tree;
    GeneratedTree::make(tree.path(), 400, 5);
    // Among many folders of the top one, so another thread takes the one
    // holding the mount, with the folders above it to check against.
    for (int i = 0; i < 12; ++i)
        tree.create({"wide" + std::to_string(i) + "/f#100", "wide" + std::to_string(i) + "/g/"});
    tree.create({"wide5/loop/"});
    BindMount bind(tree.path(), tree.path("wide5/loop"));
    REQUIRE_BIND(bind);
    const FolderSize alone = FolderSizer::measure(
        Location::local(tree.path()), true, [] { return false; }, 1);
    ASSERT_EQ(alone.errors.size(), 1) << alone.errors.join(QLatin1Char('\n')).toStdString();
    for (const int threads : {3, 8})
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(FolderSizer::measure(
                          Location::local(tree.path()), true, [] { return false; }, threads),
                      alone)
                << threads << " threads";
}

TEST(SizerThreads, RunsWithHandedFoldersLeaveNoDescriptorOpenWithOrWithoutACancel) {
    TempTree tree;
    GeneratedTree::make(tree.path(), 1500, 4);
    const int before = openDescriptorCount();
    for (const int cancelAt : {0, 40, 300}) {
        SCOPED_TRACE(cancelAt);
        std::atomic<int> asked{0};
        const auto cancel = [&] { return cancelAt > 0 && ++asked >= cancelAt; };
        FolderSizer::measure(Location::local(tree.path()), true, cancel, 8);
        EXPECT_EQ(openDescriptorCount(), before);
    }
}

TEST(SizerThreads, AHandedFolderSwappedForALinkIsWalkedAsTheFolderItWas) {
    TempTree outside{"huge#500000"};
    TempTree tree{"sub/inner#20", "sub/below/more#30"};
    FolderChain chain;
    ASSERT_TRUE(chain.start(UniqueFd(::open(tree.path().constData(), O_RDONLY | O_DIRECTORY))));
    HandedFolder handed;
    ASSERT_EQ(HandedFolder::open(chain, 0, "sub", tree.path(), handed), 0);
    // Handed, then its name is taken by a link to a folder outside.
    ASSERT_EQ(::rename(tree.path("sub").constData(), tree.path("moved").constData()), 0);
    ASSERT_EQ(::symlink(outside.path().constData(), tree.path("sub").constData()), 0);
    FolderSize size;
    // Taken on a thread with a descriptor table of its own, as a walk's would.
    std::thread taker([&, from = FdTable::current()] {
        FdTable::inherit(from);
        FdTable::makePrivate();
        FolderSizer sizer(true, [] { return false; });
        sizer.measureHanded(std::move(handed));
        size = sizer.result();
    });
    taker.join();
    EXPECT_EQ(size.logical, 50);
    EXPECT_EQ(size.files, 2);
    EXPECT_EQ(size.folders, 2);
    EXPECT_TRUE(size.errors.isEmpty()) << size.errors.join(QLatin1Char('\n')).toStdString();
}

TEST(SizerThreads, UnderATightDescriptorLimitEachThreadKeepsToItsShareOfItsTable) {
    // Branches far deeper than the limit leaves descriptors for, walked by
    // several threads at once. The limit bounds each descriptor table: a
    // thread with one of its own keeps to half of it there, and worker 0,
    // on the process's table, to half of it beside what the process holds.
    TempTree tree;
    std::vector<std::unique_ptr<DeepTree>> branches;
    for (int i = 0; i < 6; ++i)
        branches.push_back(std::make_unique<DeepTree>(
            tree.path(), 300, [](int fd, int) { writeFileAt(fd, "f", "1234"); },
            "b" + std::to_string(i)));
    constexpr int limitOfOpen = 200;
    OpenFileLimit limit(limitOfOpen);
    ASSERT_TRUE(limit.ok());
    const FolderSize alone = FolderSizer::measure(
        Location::local(tree.path()), true, [] { return false; }, 1);
    EXPECT_EQ(alone.files, 6 * 300);
    EXPECT_EQ(alone.errors, QStringList());
    // The process's own, the one that lists them included.
    const int held = openDescriptorCount();
    std::mutex lock;
    int most = 0;
    const auto countTable = [&] {
        // The calling thread's table, less what it held before the walk.
        int count = -1;
        if (DIR* dir = ::opendir("/proc/thread-self/fd")) {
            count = 0;
            while (const dirent* entry = ::readdir(dir))
                count += entry->d_name[0] != '.';
            ::closedir(dir);
        }
        const int before = FdTable::current()->isPrivate() ? 4 : held;
        std::lock_guard guard(lock);
        most = std::max(most, count - before);
        return false;
    };
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(FolderSizer::measure(Location::local(tree.path()), true, countTable, 8), alone);
    EXPECT_GT(most, 16) << "deep enough to fill a chain";
    EXPECT_LE(most, limitOfOpen / 2);
}
