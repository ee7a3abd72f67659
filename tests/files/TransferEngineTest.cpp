/*
 * Runs the transfer engine on real files and checks the error lines, the byte counts and what is
 * left on disk after planning, copying, moving and deleting. A test builds a tree, sets the
 * engine's options and callbacks, makes one blocking call and then looks at both sides; the
 * parameterized tests repeat this with engine.threads taken from GetParam(). The callbacks also
 * serve to step in mid-copy: they cancel from another thread or plant a file at the destination.
 * The later tests use mounted or closed folders to provoke failures. Throughout, a source or an
 * old destination must stay whole until its replacement is complete.
 */
#include "files/TransferEngine.h"
#include "EngineThreadsParam.h"
#include "FsConditions.h"
#include "base/Error.h"
#include "kit/TempTree.h"

#include <QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

using Choice = TransferEngine::ConflictChoice;
using testing::IsEmpty;

namespace {
Location at(const QByteArray& path) {
    return Location::local(path);
}

TransferEngine::Pair pair(const QByteArray& source, const QByteArray& destination) {
    return {at(source), at(destination)};
}

// Looks at a link itself, not its target. On failure it records a test failure and returns a
// zeroed struct, so the caller carries on and its own checks fail too.
struct stat statOf(const QByteArray& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.constData(), &st), 0) << path.constData();
    return st;
}

// Cancels from another thread once the copy has reported `threshold` bytes,
// the way a job's Cancel button does while the worker is inside a file.
class CancelFromOutside {
public:
    // Takes over isCancelled and onProgress, so a test using this cannot set its own. Both lambdas
    // hold `this`: the object must outlive the transfer, and the engine must not run again after
    // it is gone.
    explicit CancelFromOutside(TransferEngine& engine, qint64 threshold) {
        engine.isCancelled = [this] { return m_cancelled.load(); };
        engine.onProgress = [this, threshold](const Location&, qint64 done, qint64) {
            // `done` counts over the whole transfer and not per file, so with several files the
            // threshold has to include those that come before.
            if (done >= threshold) {
                // The lock is held while m_reached is set, so the other thread cannot check the
                // flag and then miss the wake-up.
                std::unique_lock lock(m_mutex);
                m_reached = true;
                m_wake.notify_all();
                // Wait for the canceller, so the cancel lands in this file.
                m_wake.wait_for(lock, std::chrono::seconds(30),
                                [this] { return m_cancelled.load(); });
            }
        };
        // The thread starts last, when the members it uses are already initialised.
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            // m_stop ends the wait when the copy never reaches the threshold; otherwise the join
            // in the destructor would hang.
            m_wake.wait(lock, [this] { return m_reached || m_stop; });
            // This is also set on the way out through m_stop, which happens only in the
            // destructor. Before that, a true value means the threshold was reached.
            m_cancelled = true;
            m_wake.notify_all();
        });
    }
    ~CancelFromOutside() {
        {
            // The guard's block ends before the join: the thread needs this mutex to return from
            // its wait.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Ask before destruction, while the answer still tells whether the copy reached the threshold.
    bool fired() const { return m_cancelled; }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_reached = false;
    bool m_stop = false;
    // Atomic because isCancelled reads it without the mutex, from whichever thread the engine asks
    // on.
    std::atomic<bool> m_cancelled{false};
    std::thread m_thread;
};
using TransferEngineTest = EngineThreadsParam;
using TransferFaults = EngineThreadsParam;
} // namespace

QUORVANE_ENGINE_THREADS(TransferEngineTest);
QUORVANE_ENGINE_THREADS(TransferFaults);

TEST(TransferPlan, WhereTheSourcesGo) {
    struct Row {
        const char* name;
        QByteArrayList sources;
        QByteArray target;
        bool trailingSlash;
        QByteArrayList destinations;
    };
    // One tree serves all rows, so folders made by one row are still there for the next; the rows
    // use different targets to stay independent.
    TempTree tree{"a=1", "b=2", "into/", "existing=3"};
    const QByteArray t = tree.path();
    const Row rows[] = {
        {"into an existing folder", {"a", "b"}, "into", false, {"into/a", "into/b"}},
        {"one source under a new name", {"a"}, "new/deeper/name", false, {"new/deeper/name"}},
        {"trailing slash makes a folder", {"a"}, "made", true, {"made/a"}},
        {"several sources make a folder", {"a", "b"}, "several", false, {"several/a", "several/b"}},
        {"one source replaces a file", {"a"}, "existing", false, {"existing"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QList<Location> sources;
        for (const QByteArray& s : row.sources)
            sources.append(at(t + '/' + s));
        // Planning is not a dry run: it creates the folders the destinations need, which the
        // checks after the loop look for.
        const auto pairs =
            TransferEngine::plan(sources, at(t + '/' + row.target), row.trailingSlash);
        ASSERT_EQ(pairs.size(), row.destinations.size());
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            // The pairs come back in the order of the sources, so the same index fits both lists.
            EXPECT_EQ(pairs[i].source, sources[i]);
            EXPECT_EQ(pairs[i].destination.path(), t + '/' + row.destinations[i]);
        }
    }
    struct stat st;
    EXPECT_EQ(::stat(tree.path("new/deeper").constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(statOf(tree.path("several")).st_mode));
    EXPECT_FALSE(tree.exists("new/deeper/name")); // only the parents are made
}

TEST(TransferPlan, FileTargetCannotTakeSeveralSources) {
    TempTree tree{"a=1", "b=2", "file=3"};
    // Two ways to demand a folder where a file is: one source with a trailing slash, or two
    // sources without it.
    for (bool slash : {false, true}) {
        QList<Location> sources{at(tree.path("a"))};
        if (!slash)
            sources.append(at(tree.path("b")));
        try {
            TransferEngine::plan(sources, at(tree.path("file")), slash);
            // Reached only if plan() did not throw; without this line a silent success would pass.
            ADD_FAILURE() << "planned onto a file";
        } catch (const Error& e) {
            EXPECT_EQ(e.description(), QStringLiteral("\u201c") +
                                           QString::fromUtf8(tree.path("file")) +
                                           QStringLiteral("\u201d exists and is not a folder."));
        }
    }
    // The refused target must not have been emptied or replaced along the way.
    EXPECT_EQ(tree.read("file"), "3");
}

TEST_P(TransferEngineTest, CopyIntoAFolderKeepsTheSource) {
    TempTree tree{"doc.txt#5000", "dest/"};
    TransferEngine engine;
    engine.threads = GetParam();
    engine.transfer({pair(tree.path("doc.txt"), tree.path("dest/doc.txt"))}, false);
    EXPECT_THAT(engine.errors, IsEmpty());
    EXPECT_EQ(tree.read("dest/doc.txt"), TempTree::pattern(5000));
    EXPECT_EQ(tree.read("doc.txt"), TempTree::pattern(5000));
    EXPECT_EQ(engine.bytesDone, 5000);
    EXPECT_EQ(engine.bytesTotal, 5000);
}

TEST_P(TransferEngineTest, RefusesTransfersThatWouldDestroyTheirSource) {
    struct Row {
        const char* name;
        QByteArray source;
        QByteArray destination;
        QString message;
    };
    // "alias/sub/folder" is "folder/sub/folder" once the link is resolved, so comparing the path
    // texts alone would miss that row.
    TempTree tree{"folder/sub/f=data", "folder/g=more", "same=x", "alias->folder"};
    const Row rows[] = {
        {"into its own subfolder", "folder", "folder/sub/folder",
         QStringLiteral("folder: cannot copy a folder into itself")},
        {"onto itself", "same", "same",
         QStringLiteral("same: source and destination are the same")},
        {"onto a folder holding it", "folder/sub", "folder",
         QStringLiteral("sub: destination contains the source")},
        {"into itself through a link", "folder", "alias/sub/folder",
         QStringLiteral("folder: cannot copy a folder into itself")},
    };
    for (bool move : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            TransferEngine engine;
            engine.threads = GetParam();
            // Overwriting is allowed here on purpose: the refusal must not depend on what the
            // conflict question would be answered.
            engine.onConflict = [](const Location&, const Location&) { return Choice::overwrite; };
            engine.transfer({pair(tree.path(row.source), tree.path(row.destination))}, move);
            // The line starts with the last component of the source, so "folder/sub" is reported
            // as "sub". The wording is the same for a move, "cannot copy" included.
            EXPECT_EQ(engine.errors, QStringList{row.message});
        }
    }
    EXPECT_EQ(tree.read("folder/sub/f"), "data");
    EXPECT_EQ(tree.read("folder/g"), "more");
    EXPECT_EQ(tree.read("same"), "x");
    EXPECT_FALSE(tree.exists("folder/sub/folder"));
}

TEST_P(TransferEngineTest, FoldersMergeAndAskOncePerConflictingFile) {
    TempTree tree{"src/a=new a",   "src/b=new b",       "src/inner/c=new c",   "dst/a=old a",
                  "dst/only=kept", "dst/inner/c=old c", "dst/inner/d=kept too"};
    TransferEngine engine;
    engine.threads = GetParam();
    QList<QByteArray> asked;
    // Only the name is kept, which is enough because the conflicting files "a" and "inner/c" have
    // different ones.
    engine.onConflict = [&](const Location& s, const Location&) {
        asked.append(s.lastComponent());
        return Choice::overwrite;
    };
    engine.transfer({pair(tree.path("src"), tree.path("dst"))}, false);
    EXPECT_THAT(engine.errors, IsEmpty());
    // The order in which a folder lists its entries is not fixed, so the names are sorted before
    // comparing.
    std::sort(asked.begin(), asked.end());
    // "dst" and "dst/inner" exist as well but raise no question: folders merge, and only files on
    // both sides are asked about. "b" has no counterpart.
    EXPECT_EQ(asked, (QList<QByteArray>{"a", "c"}));
    EXPECT_EQ(tree.read("dst/a"), "new a");
    EXPECT_EQ(tree.read("dst/b"), "new b");
    EXPECT_EQ(tree.read("dst/inner/c"), "new c");
    EXPECT_EQ(tree.read("dst/only"), "kept");
    EXPECT_EQ(tree.read("dst/inner/d"), "kept too");
}

TEST_P(TransferEngineTest, SkippedSourcesStayInPlaceWhenMoving) {
    // Same file system (renames) and across file systems (copies).
    TempTree tree{"src/keep1=one",
                  "src/keep2=two",
                  "src/go=three",
                  "src/sub/keep3=four",
                  "lone=five",
                  "dst/src/keep1=other1",
                  "dst/src/keep2=other2",
                  "dst/src/sub/keep3=other3",
                  "dst/lone=other5"};
    TransferEngine engine;
    engine.threads = GetParam();
    int questions = 0;
    engine.onConflict = [&](const Location&, const Location&) {
        ++questions;
        return Choice::skip;
    };
    engine.transfer({pair(tree.path("src"), tree.path("dst/src")),
                     pair(tree.path("lone"), tree.path("dst/lone"))},
                    true);
    EXPECT_THAT(engine.errors, IsEmpty());
    // The four are keep1, keep2, sub/keep3 and lone. "go" has nothing in its way, so it moves
    // without a question.
    EXPECT_EQ(questions, 4);
    EXPECT_EQ(tree.read("src/keep1"), "one");
    EXPECT_EQ(tree.read("src/keep2"), "two");
    EXPECT_EQ(tree.read("src/sub/keep3"), "four");
    EXPECT_EQ(tree.read("lone"), "five");
    // A skip holds back only its own file; the rest of the same folder still moves.
    EXPECT_FALSE(tree.exists("src/go"));
    EXPECT_EQ(tree.read("dst/src/go"), "three");
    EXPECT_EQ(tree.read("dst/src/keep1"), "other1");
    EXPECT_EQ(tree.read("dst/lone"), "other5");
}

TEST_P(TransferEngineTest, CancelBeforeTheStartCopiesNothing) {
    TempTree tree{"src/a=1", "src/b=2", "dst/"};
    TransferEngine engine;
    engine.threads = GetParam();
    engine.isCancelled = [] { return true; };
    engine.transfer({pair(tree.path("src"), tree.path("dst/src"))}, false);
    // A cancel is not an error and adds no line.
    EXPECT_THAT(engine.errors, IsEmpty());
    // Not even the empty destination folder may appear.
    EXPECT_FALSE(tree.exists("dst/src"));
}

TEST_P(TransferEngineTest, ConflictAnswerCancelStopsSilently) {
    TempTree tree{"a=new", "b=new", "dst/a=old"};
    TransferEngine engine;
    engine.threads = GetParam();
    // "b" meets no conflict of its own, so its staying in place shows that the answer ends the
    // whole transfer and not just the item asked about.
    engine.onConflict = [](const Location&, const Location&) { return Choice::cancel; };
    engine.transfer(
        {pair(tree.path("a"), tree.path("dst/a")), pair(tree.path("b"), tree.path("dst/b"))}, true);
    EXPECT_THAT(engine.errors, IsEmpty());
    EXPECT_EQ(tree.read("dst/a"), "old");
    EXPECT_EQ(tree.read("a"), "new");
    EXPECT_FALSE(tree.exists("dst/b"));
    EXPECT_TRUE(tree.exists("b"));
}

TEST_P(TransferEngineTest, LargeFileReportsProgressInsideTheFile) {
    const std::size_t size = 24 * 1024 * 1024;
    TempTree tree{"big#" + std::to_string(size), "dst/"};
    TransferEngine engine;
    engine.threads = GetParam();
    // A zero interval together with cloning off is meant to bring reports while the file is still
    // partly copied.
    engine.reportInterval = 0;
    engine.useCloning = false;
    bool inside = false;
    engine.onProgress = [&](const Location&, qint64 done, qint64 total) {
        // Once true it stays true; the reports at 0 and at the full size do not count.
        inside = inside || (done > 0 && done < total);
    };
    engine.transfer({pair(tree.path("big"), tree.path("dst/big"))}, false);
    EXPECT_THAT(engine.errors, IsEmpty());
    EXPECT_TRUE(inside);
    EXPECT_EQ(engine.bytesDone, qint64(size));
    EXPECT_EQ(engine.bytesTotal, qint64(size));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 24 MiB.
    EXPECT_TRUE(tree.read("dst/big") == TempTree::pattern(size));
}

TEST_P(TransferEngineTest, CancelInsideALargeFileKeepsTheOldDestination) {
    const std::size_t size = 24 * 1024 * 1024;
    // The old file has to survive with the cloning option on as well as off.
    for (bool cloning : {false, true}) {
        TempTree tree{"big#" + std::to_string(size), "dst/big=the old content"};
        TransferEngine engine;
        engine.threads = GetParam();
        engine.useCloning = cloning;
        engine.reportInterval = 0;
        engine.onConflict = [](const Location&, const Location&) { return Choice::overwrite; };
        // Declared after the engine, so it is destroyed first and its thread is joined while the
        // engine still exists. The threshold of 4 MiB lies well inside the 24 MiB file.
        CancelFromOutside canceller(engine, 4 * 1024 * 1024);
        engine.transfer({pair(tree.path("big"), tree.path("dst/big"))}, false);
        EXPECT_THAT(engine.errors, IsEmpty());
        // Possible only because new data goes to a temporary name first; writing straight into
        // "dst/big" would have lost this text by now.
        EXPECT_EQ(tree.read("dst/big"), "the old content");
        EXPECT_THAT(partialsBelow(tree.path()), IsEmpty());
        EXPECT_EQ(tree.read("big").size(), size);
    }
}

// Someone else's file made at the destination while ours is still copied
// under its temporary name: it was not there when asked, so it is no
// conflict the user answered, and the copy must not take its place.
TEST_P(TransferEngineTest, AFileMadeAtTheDestinationDuringTheCopyIsNotReplaced) {
    const std::size_t size = 24 * 1024 * 1024;
    TempTree tree{"big#" + std::to_string(size), "dst/"};
    TransferEngine engine;
    engine.threads = GetParam();
    engine.reportInterval = 0;
    engine.useCloning = false;
    bool made = false;
    engine.onProgress = [&](const Location&, qint64 done, qint64 total) {
        // Acts once, and only between the first and the last byte: after the engine has looked at
        // the destination, before it puts the finished copy there.
        if (!made && done > 0 && done < total) {
            QFile other(QString::fromUtf8(tree.path("dst/big")));
            // NewOnly fails if the name exists, so this also proves that the engine has not yet
            // put anything at the final name.
            ASSERT_TRUE(other.open(QIODevice::NewOnly));
            other.write("someone else's");
            made = true;
        }
    };
    engine.transfer({pair(tree.path("big"), tree.path("dst/big"))}, false);
    // The ASSERT in the callback leaves only the callback, so the test has to check here that the
    // file really was planted.
    ASSERT_TRUE(made);
    ASSERT_EQ(engine.errors.size(), 1);
    // Only the start of the line is checked, which leaves the wording of the reason open.
    EXPECT_TRUE(engine.errors.first().startsWith(QStringLiteral("big: ")));
    EXPECT_EQ(tree.read("dst/big"), "someone else's");
    EXPECT_THAT(partialsBelow(tree.path()), IsEmpty());
    EXPECT_EQ(tree.read("big").size(), size);
}

TEST_P(TransferEngineTest, CopiesKeepMetadata) {
    for (bool cloning : {true, false}) {
        SCOPED_TRACE(cloning ? "cloning" : "plain copy");
        TempTree tree{"src/file#3000", "src/link->file", "src/fifo|", "dst/"};
        const QByteArray file = tree.path("src/file");
        ASSERT_EQ(::chmod(file.constData(), 0640), 0);
        // Stores four bytes without a terminating zero; the zeroed buffer used for reading back
        // supplies it.
        ASSERT_EQ(::setxattr(file.constData(), "user.origin", "here", 4, 0), 0);
        // An access list granting one more user read access.
        const unsigned char acl[] = {
            2, 0,    0,    0,    1,    0,    6,    0, 0xff, 0xff, 0xff, 0xff, 2,    0,    4,
            0, 0xd2, 4,    0,    0,    4,    0,    4, 0,    0xff, 0xff, 0xff, 0xff, 0x10, 0,
            4, 0,    0xff, 0xff, 0xff, 0xff, 0x20, 0, 0,    0,    0xff, 0xff, 0xff, 0xff};
        // Not every file system accepts access lists. Where this one does not, the list is left
        // out and the mode check falls back to 0640.
        const bool hasAcl =
            ::setxattr(file.constData(), "system.posix_acl_access", acl, sizeof acl, 0) == 0;
        // For utimensat the first entry is the access time and the second the modification time.
        // The nanoseconds are odd values so that a copy rounded to whole seconds fails.
        const struct timespec fileTimes[2] = {{1000000000, 111}, {1200000000, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), fileTimes, 0), 0);
        const struct timespec linkTimes[2] = {{1100000000, 5}, {1300000000, 987654321}};
        // The link gets dates of its own, different from those of "file", so following it would
        // show in the checks below.
        ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("src/link").constData(), linkTimes,
                              AT_SYMLINK_NOFOLLOW),
                  0);
        const struct timespec folderTimes[2] = {{900000000, 0}, {950000000, 42}};
        // The folder is dated when all its entries exist, because adding one would renew its
        // modification time.
        ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("src").constData(), folderTimes, 0), 0);

        TransferEngine engine;
        engine.threads = GetParam();
        engine.useCloning = cloning;
        engine.transfer({pair(tree.path("src"), tree.path("dst/src"))}, false);
        EXPECT_THAT(engine.errors, IsEmpty());

        const struct stat copy = statOf(tree.path("dst/src/file"));
        // With an access list the group bits of the mode show the list's mask, so the source's
        // present mode is the reference and not the 0640 set earlier.
        EXPECT_EQ(copy.st_mode & 07777, hasAcl ? statOf(file).st_mode & 07777 : 0640u);
        EXPECT_EQ(copy.st_mtim.tv_sec, 1200000000);
        EXPECT_EQ(copy.st_mtim.tv_nsec, 123456789);
        // Reading the source can renew its access time, so a copy with the old value took it from
        // before the data was read.
        EXPECT_EQ(copy.st_atim.tv_sec, 1000000000);
        char value[16] = {};
        EXPECT_EQ(
            ::getxattr(tree.path("dst/src/file").constData(), "user.origin", value, sizeof value),
            4);
        EXPECT_STREQ(value, "here");
        if (hasAcl) {
            unsigned char copied[64];
            const ssize_t n = ::getxattr(tree.path("dst/src/file").constData(),
                                         "system.posix_acl_access", copied, sizeof copied);
            // Compares the length only, not the entries. The buffer is larger than the list, so a
            // somewhat longer result would show too.
            EXPECT_EQ(n, ssize_t(sizeof acl));
        }

        const struct stat link = statOf(tree.path("dst/src/link"));
        ASSERT_TRUE(S_ISLNK(link.st_mode));
        char target[16] = {};
        // readlink adds no terminating zero; the zeroed array makes the string comparison below
        // valid.
        EXPECT_EQ(::readlink(tree.path("dst/src/link").constData(), target, sizeof target), 4);
        EXPECT_STREQ(target, "file");
        EXPECT_EQ(link.st_mtim.tv_sec, 1300000000);
        EXPECT_EQ(link.st_mtim.tv_nsec, 987654321);

        // The pipe must be made anew at the destination: reading from it like a file would wait
        // for a writer.
        EXPECT_TRUE(S_ISFIFO(statOf(tree.path("dst/src/fifo")).st_mode));
        const struct stat folder = statOf(tree.path("dst/src"));
        // Filling the copied folder changes its date, so the old date can only be there if it was
        // set after the entries went in.
        EXPECT_EQ(folder.st_mtim.tv_sec, 950000000);
        EXPECT_EQ(folder.st_mtim.tv_nsec, 42);
        EXPECT_EQ(folder.st_mode & 07777, statOf(tree.path("src")).st_mode & 07777);
    }
}

TEST_P(TransferEngineTest, SocketsBecomeAnErrorLine) {
    TempTree tree{"src/plain=ok", "dst/"};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = tree.path("src/sock");
    // The strict comparison leaves at least one byte of the zeroed sun_path as the terminator.
    ASSERT_LT(size_t(path.size()), sizeof addr.sun_path);
    memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // Binding is what creates the socket's entry in "src"; it stays there after the descriptor is
    // closed.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    TransferEngine engine;
    engine.threads = GetParam();
    engine.transfer({pair(tree.path("src"), tree.path("dst/src"))}, false);
    ::close(fd);
    EXPECT_EQ(engine.errors, QStringList{QStringLiteral("sock: a socket cannot be copied")});
    // The socket costs one line, but the other entries of its folder are still copied.
    EXPECT_EQ(tree.read("dst/src/plain"), "ok");
    EXPECT_TRUE(tree.exists("src/sock"));
}

TEST_P(TransferEngineTest, PreScanCountsEveryHardLink) {
    TempTree tree{"src/one#1000", "dst/"};
    // Two names for one inode, of 1000 bytes each as the copy sees them.
    ASSERT_EQ(::link(tree.path("src/one").constData(), tree.path("src/two").constData()), 0);
    TransferEngine engine;
    engine.threads = GetParam();
    qint64 firstTotal = -1;
    engine.onProgress = [&](const Location&, qint64, qint64 total) {
        // Keeps only the total of the first report, to see that it was already complete then and
        // did not grow during the copy.
        if (firstTotal < 0)
            firstTotal = total;
    };
    engine.transfer({pair(tree.path("src"), tree.path("dst/src"))}, false);
    // Both names are counted, 2 times 1000, so bytesDone can reach the total exactly.
    EXPECT_EQ(firstTotal, 2000);
    EXPECT_EQ(engine.bytesDone, 2000);
    EXPECT_EQ(tree.read("dst/src/two"), TempTree::pattern(1000));
}

TEST_P(TransferEngineTest, OddNamesSurviveCopyMoveAndDelete) {
    // Covers a byte that is not valid UTF-8, a line break, a name that looks like an option, outer
    // spaces, and 255 bytes, the longest name Linux allows. Nothing can be added to that last one,
    // so its temporary name cannot hold it whole.
    const QByteArray names[] = {QByteArray("caf\xe9"), QByteArray("new\nline"), QByteArray("-n"),
                                QByteArray(255, 'L'), QByteArray(" lead and trail ")};
    for (bool move : {false, true}) {
        TempTree tree{"src/", "dst/"};
        // Each file contains its own name in hexadecimal, so two files mixed up on the way would
        // be noticed.
        for (const QByteArray& name : names)
            tree.create("src/" + name.toStdString() + "=" + name.toHex().toStdString());
        TransferEngine engine;
        engine.threads = GetParam();
        engine.transfer({pair(tree.path("src"), tree.path("dst/src"))}, move);
        EXPECT_THAT(engine.errors, IsEmpty());
        for (const QByteArray& name : names) {
            EXPECT_EQ(tree.read("dst/src/" + name), name.toHex().toStdString());
            EXPECT_EQ(tree.exists("src/" + name), !move);
        }
        // And a copy onto existing files of the same names, through temporary names.
        TransferEngine again;
        again.threads = GetParam();
        again.onConflict = [](const Location&, const Location&) { return Choice::overwrite; };
        // In the copy round all five names are still in "src" and each is overwritten. After the
        // move round they are gone from there, so the same call creates them again.
        again.transfer({pair(tree.path("dst/src"), tree.path("src"))}, false);
        EXPECT_THAT(again.errors, IsEmpty());
        EXPECT_THAT(partialsBelow(tree.path()), IsEmpty());
        // Deleting works on the files one by one, so each odd name is handed to the engine
        // directly and not found by walking a folder.
        QList<Location> doomed;
        for (const QByteArray& name : names)
            doomed.append(at(tree.path("dst/src/" + name)));
        TransferEngine remover;
        remover.threads = GetParam();
        remover.remove(doomed, false);
        EXPECT_THAT(remover.errors, IsEmpty());
        for (const QByteArray& name : names)
            EXPECT_FALSE(tree.exists("dst/src/" + name));
    }
}

TEST_P(TransferEngineTest, RemoveDeletesTreesAndGoesOnAfterAFailure) {
    TempTree tree{"a/b/c/d=1", "a/e=2", "gone/", "f=3", "link->a"};
    TransferEngine engine;
    engine.threads = GetParam();
    QList<qint64> done;
    engine.onProgress = [&](const Location&, qint64 d, qint64 total) {
        // The total counts the four items handed in, not what lies below them: "a" is one,
        // although it holds a tree.
        EXPECT_EQ(total, 4);
        done.append(d);
    };
    engine.remove(
        {at(tree.path("link")), at(tree.path("missing")), at(tree.path("a")), at(tree.path("f"))},
        false);
    ASSERT_EQ(engine.errors.size(), 1);
    EXPECT_EQ(engine.errors[0], QStringLiteral("missing: No such file or directory"));
    EXPECT_FALSE(tree.exists("a"));
    EXPECT_FALSE(tree.exists("f"));
    EXPECT_FALSE(tree.exists("link"));
    // Not in the list, so it must still be there.
    EXPECT_TRUE(tree.exists("gone"));
    // One report at the start and one after each item, including "missing", which failed. Progress
    // therefore reaches the total even with errors.
    EXPECT_EQ(done, (QList<qint64>{0, 1, 2, 3, 4}));
}

TEST_P(TransferEngineTest, RemoveRefusesDotAndDotDotAndTouchesNothing) {
    // "a/b/.." is the folder a to the kernel; deleting through it emptied a.
    TempTree tree{"a/b/c=1", "a/f=2"};
    TransferEngine engine;
    engine.threads = GetParam();
    engine.remove({at(tree.path("a/b/..")), at(tree.path("a/b/../")), at(tree.path("a/.")),
                   at(tree.path("a/b/./"))},
                  false);
    // One line per refused item: the four spellings end in ".." or ".", with and without a slash
    // after them.
    ASSERT_EQ(engine.errors.size(), 4);
    for (const QString& line : engine.errors)
        EXPECT_TRUE(line.endsWith(QStringLiteral("\"/\", \".\" and \"..\" cannot be deleted")))
            << line.toStdString();
    EXPECT_TRUE(tree.exists("a/b/c"));
    EXPECT_TRUE(tree.exists("a/f"));
}

TEST_P(TransferEngineTest, VanishedSourceGivesALineAndTouchesNothingElse) {
    TempTree tree{"a=1", "c=3", "dst/"};
    TransferEngine engine;
    engine.threads = GetParam();
    // "b" does not exist and stands between two good items, so the moves of "a" and "c" show that
    // the engine goes on after the failure.
    engine.transfer({pair(tree.path("a"), tree.path("dst/a")),
                     pair(tree.path("b"), tree.path("dst/b")),
                     pair(tree.path("c"), tree.path("dst/c"))},
                    true);
    EXPECT_EQ(engine.errors, QStringList{QStringLiteral("b: No such file or directory")});
    EXPECT_EQ(tree.read("dst/a"), "1");
    EXPECT_EQ(tree.read("dst/c"), "3");
    EXPECT_FALSE(tree.exists("dst/b"));
}

TEST_P(TransferEngineTest, OverwritingAFolderWithAFileReplacesItOnlyOnceCopied) {
    TempTree tree{"file=new", "dst/file/inside=old"};
    TransferEngine engine;
    engine.threads = GetParam();
    // The conflict here is a file against a folder, and the one answer covers the folder with
    // everything in it.
    engine.onConflict = [](const Location&, const Location&) { return Choice::overwrite; };
    engine.transfer({pair(tree.path("file"), tree.path("dst/file"))}, true);
    EXPECT_THAT(engine.errors, IsEmpty());
    // Reading this path as a file works only if the folder of that name, with "inside", is gone.
    EXPECT_EQ(tree.read("dst/file"), "new");
    EXPECT_FALSE(tree.exists("file"));
}

// The fault cases below run on real small, read-only or foreign file systems.

TEST_P(TransferFaults, FullFileSystemWhileOverwritingKeepsTheOldFile) {
    TempTree tree{"big#2000000", "mnt/"};
    // 1 MiB is 1048576 bytes, less than the 2000000 of the source, so the copy is sure to run out
    // of space.
    ScopedMount mount(tree.path("mnt"), "size=1m");
    REQUIRE_MOUNT(mount);
    // Written after mounting, so the old file is on the small volume and not hidden below it.
    writeFile(tree.path("mnt/big"), "precious old bytes");
    for (bool cloning : {true, false}) {
        TransferEngine engine;
        engine.threads = GetParam();
        engine.useCloning = cloning;
        engine.onConflict = [](const Location&, const Location&) { return Choice::overwrite; };
        engine.transfer({pair(tree.path("big"), tree.path("mnt/big"))}, false);
        ASSERT_EQ(engine.errors.size(), 1);
        EXPECT_EQ(engine.errors[0], QStringLiteral("big: No space left on device"));
        EXPECT_EQ(readFile(tree.path("mnt/big")), "precious old bytes");
        // A partial left behind would also keep the volume full for the next round.
        EXPECT_THAT(partialsBelow(tree.path("mnt")), IsEmpty());
    }
    // The same as a move: the source must survive as well.
    TransferEngine mover;
    mover.threads = GetParam();
    mover.onConflict = [](const Location&, const Location&) { return Choice::overwrite; };
    // A rename cannot cross file systems, so this move has to copy first and may delete the source
    // only after that has succeeded.
    mover.transfer({pair(tree.path("big"), tree.path("mnt/big"))}, true);
    EXPECT_EQ(mover.errors.size(), 1);
    EXPECT_EQ(tree.read("big"), TempTree::pattern(2000000));
    EXPECT_EQ(readFile(tree.path("mnt/big")), "precious old bytes");
}

TEST_P(TransferFaults, FullFileSystemDuringACrossDeviceMoveRemovesOnlyFinishedSources) {
    // The files add up to 1700000 bytes for a volume of 1048576, so at least one cannot fit, in
    // whatever order they are copied.
    TempTree tree{"src/a#300000", "src/b#900000", "src/c#300000", "src/d/e#200000", "mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=1m");
    REQUIRE_MOUNT(mount);
    TransferEngine engine;
    engine.threads = GetParam();
    engine.transfer({pair(tree.path("src"), tree.path("mnt/src"))}, true);
    EXPECT_FALSE(engine.errors.isEmpty());
    const std::pair<const char*, std::size_t> files[] = {
        {"a", 300000}, {"b", 900000}, {"c", 300000}, {"d/e", 200000}};
    int failed = 0;
    for (const auto& [name, size] : files) {
        SCOPED_TRACE(name);
        // Which files fit depends on the order, so the test accepts either outcome per file: still
        // whole at the source, or gone from there and whole at the destination.
        const bool stillThere = tree.exists(QByteArray("src/") + name);
        if (stillThere) {
            ++failed;
            EXPECT_EQ(tree.read(QByteArray("src/") + name), TempTree::pattern(size));
        } else {
            EXPECT_EQ(readFile(tree.path("mnt/src/") + name), TempTree::pattern(size));
        }
    }
    // Guards the loop: if everything had fitted, the checks above would have proved nothing about
    // failures.
    EXPECT_GT(failed, 0);
    EXPECT_TRUE(tree.exists("src")); // not empty, so not removed
    EXPECT_THAT(partialsBelow(tree.path()), IsEmpty());
}

TEST_P(TransferFaults, CancelInsideACrossDeviceFolderMove) {
    const std::size_t big = 24 * 1024 * 1024;
    TempTree tree{"src/1-small#1000", "src/2-big#" + std::to_string(big), "src/3-after#1000",
                  "mnt/"};
    // Large enough for all three files, so only the cancel can stop this move.
    ScopedMount mount(tree.path("mnt"), "size=64m");
    REQUIRE_MOUNT(mount);
    TransferEngine engine;
    engine.threads = GetParam();
    engine.reportInterval = 0;
    // The two small files make up 2000 bytes, so 1000 bytes plus 8 MiB can only be reached while
    // "2-big" is being copied.
    CancelFromOutside canceller(engine, 1000 + 8 * 1024 * 1024);
    engine.transfer({pair(tree.path("src"), tree.path("mnt/src"))}, true);
    // Without this, a move that never reached the threshold would be judged by checks meant for a
    // cancelled one.
    EXPECT_TRUE(canceller.fired());
    EXPECT_THAT(engine.errors, IsEmpty());
    const std::pair<const char*, std::size_t> files[] = {
        {"1-small", 1000}, {"2-big", big}, {"3-after", 1000}};
    for (const auto& [name, size] : files) {
        SCOPED_TRACE(name);
        // The small files may be done or not when the cancel lands; each must be whole on the side
        // where it is.
        if (tree.exists(QByteArray("src/") + name))
            EXPECT_TRUE(tree.read(QByteArray("src/") + name) == TempTree::pattern(size));
        else
            EXPECT_TRUE(readFile(tree.path("mnt/src/") + name) == TempTree::pattern(size));
    }
    // The cancel landed inside this file, so its source must not have been removed.
    EXPECT_TRUE(tree.exists("src/2-big"));
    EXPECT_THAT(partialsBelow(tree.path()), IsEmpty());
}

TEST_P(TransferFaults, CrossDeviceMoveCarriesFilesWithTheirMetadata) {
    TempTree tree{"src/f#4000", "src/sub/g=x", "src/l->f", "mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=4m");
    REQUIRE_MOUNT(mount);
    const struct timespec times[2] = {{1000, 0}, {1234567890, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("src/f").constData(), times, 0), 0);
    TransferEngine engine;
    engine.threads = GetParam();
    engine.transfer({pair(tree.path("src"), tree.path("mnt/src"))}, true);
    EXPECT_THAT(engine.errors, IsEmpty());
    EXPECT_FALSE(tree.exists("src"));
    EXPECT_EQ(readFile(tree.path("mnt/src/f")), TempTree::pattern(4000));
    EXPECT_EQ(readFile(tree.path("mnt/src/sub/g")), "x");
    // The link is carried as a link; copying what it points to would leave a regular file here.
    EXPECT_TRUE(S_ISLNK(statOf(tree.path("mnt/src/l")).st_mode));
    EXPECT_EQ(statOf(tree.path("mnt/src/f")).st_mtim.tv_sec, 1234567890);
}

TEST_P(TransferFaults, CrossDeviceMoveKeepsFolderDates) {
    // Taking the entries out changes a folder's dates: they must be read before.
    TempTree tree{"src/f=1", "src/sub/g=2", "src/sub/h=3", "mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=4m");
    REQUIRE_MOUNT(mount);
    // Four different dates, so a folder given the other's date, or its access time as modification
    // time, is caught.
    const struct timespec outer[2] = {{1100000000, 7}, {1200000000, 8}};
    const struct timespec inner[2] = {{1300000000, 9}, {1400000000, 10}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("src/sub").constData(), inner, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("src").constData(), outer, 0), 0);
    TransferEngine engine;
    engine.threads = GetParam();
    engine.transfer({pair(tree.path("src"), tree.path("mnt/src"))}, true);
    EXPECT_THAT(engine.errors, IsEmpty());
    EXPECT_FALSE(tree.exists("src"));
    const struct {
        const char* path;
        const struct timespec* times;
    } folders[] = {{"mnt/src", outer}, {"mnt/src/sub", inner}};
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.path);
        const struct stat st = statOf(tree.path(folder.path));
        // Index 1 is the modification time; the access times are set but not compared.
        EXPECT_EQ(st.st_mtim.tv_sec, folder.times[1].tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, folder.times[1].tv_nsec);
    }
}

TEST_P(TransferFaults, UnwritableDestinationLeavesSourcesAndOneLineEach) {
    TempTree tree{"a=1", "folder/b=2", "mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=1m");
    REQUIRE_MOUNT(mount);
    // Remounted only now, because a volume that is read-only from the start could not be prepared.
    // Here it stays empty.
    ASSERT_TRUE(mount.remountReadOnly());
    for (bool move : {false, true}) {
        TransferEngine engine;
        engine.threads = GetParam();
        engine.transfer({pair(tree.path("a"), tree.path("mnt/a")),
                         pair(tree.path("folder"), tree.path("mnt/folder"))},
                        move);
        // The line names the folder that refused, so a closed destination
        // does not read like an unreadable source.
        const QString refused = QStringLiteral(": cannot write to ") +
                                QFile::decodeName(tree.path("mnt")) +
                                QStringLiteral(": Read-only file system");
        // The folder gives one line for itself and none for "folder/b": once its destination
        // cannot be made, the engine does not report its contents.
        EXPECT_EQ(engine.errors,
                  (QStringList{QStringLiteral("a") + refused, QStringLiteral("folder") + refused}));
        EXPECT_EQ(tree.read("a"), "1");
        EXPECT_EQ(tree.read("folder/b"), "2");
    }
}

TEST_P(TransferFaults, ClosedFolderLeavesSourcesAndOneLineEach) {
    TempTree tree{"a=1", "b=2", "dst/"};
    // Without the write bit no entry can be made in "dst", though it can still be listed and
    // entered.
    ASSERT_EQ(::chmod(tree.path("dst").constData(), 0555), 0);
    // Root is not held back by mode bits, so the 0555 above only refuses anything while `bind` is
    // in effect.
    PermissionsBind bind;
    TransferEngine engine;
    engine.threads = GetParam();
    engine.transfer(
        {pair(tree.path("a"), tree.path("dst/a")), pair(tree.path("b"), tree.path("dst/b"))}, true);
    // Unlike on the read-only volume above, the line gives the bare reason and does not name the
    // destination folder.
    EXPECT_EQ(engine.errors, (QStringList{QStringLiteral("a: Permission denied"),
                                          QStringLiteral("b: Permission denied")}));
    EXPECT_EQ(tree.read("a"), "1");
    EXPECT_EQ(tree.read("b"), "2");
}

TEST_P(TransferFaults, UnreadableSourceFolderIsOneLineAndLeavesNoEmptyCopy) {
    TempTree tree{"src/a=1", "src/locked/b=2", "dst/"};
    ASSERT_EQ(::chmod(tree.path("src/locked").constData(), 0), 0);
    // The copy runs first, so the move finds "dst/src/a" already there and no onConflict is set.
    // Its content is "1" in either case.
    for (bool move : {false, true}) {
        // Made inside the loop, so it ends with each round.
        PermissionsBind bind;
        TransferEngine engine;
        engine.threads = GetParam();
        engine.transfer({pair(tree.path("src"), tree.path("dst/src"))}, move);
        EXPECT_EQ(engine.errors, QStringList{QStringLiteral("locked: Permission denied")});
        // An empty "locked" at the destination would look like a complete copy of an empty folder.
        EXPECT_FALSE(pathExists(tree.path("dst/src/locked")));
        EXPECT_TRUE(pathExists(tree.path("src/locked")));
        EXPECT_EQ(readFile(tree.path("dst/src/a")), "1");
    }
}

TEST_P(TransferEngineTest, CloningOnACopyOnWriteFileSystemSharesTheData) {
    TempTree tree{"vol/"};
    LoopMount volume(tree.path("vol.img"), tree.path("vol"), "btrfs");
    REQUIRE_MOUNT(volume);
    const std::size_t size = 8 * 1024 * 1024;
    writeFile(tree.path("vol/src"), TempTree::pattern(size));
    const struct timespec times[2] = {{1000, 0}, {1400000000, 777}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("vol/src").constData(), times, 0), 0);

    TransferEngine engine;
    engine.threads = GetParam();
    // A clone is one request: no part of the data is ever reported as copied.
    engine.reportInterval = 0;
    bool partly = false;
    engine.onProgress = [&](const Location&, qint64 done, qint64 total) {
        partly = partly || (done > 0 && done < total);
    };
    engine.transfer({pair(tree.path("vol/src"), tree.path("vol/clone"))}, false);
    EXPECT_THAT(engine.errors, IsEmpty());
    EXPECT_FALSE(partly);
    EXPECT_TRUE(readFile(tree.path("vol/clone")) == TempTree::pattern(size));
    EXPECT_EQ(statOf(tree.path("vol/clone")).st_mtim.tv_nsec, 777);
    // Cloned bytes count as done, although none was reported on the way.
    EXPECT_EQ(engine.bytesDone, qint64(size));

    // The copy's first extent is shared with the source: no data was copied.
    const int fd = ::open(tree.path("vol/clone").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Room for the header and exactly one extent, aligned because the bytes are used as a struct.
    // The zeroes matter too: they make the request start at offset 0.
    alignas(struct fiemap) char buffer[sizeof(struct fiemap) + sizeof(struct fiemap_extent)] = {};
    auto* map = reinterpret_cast<struct fiemap*>(buffer);
    // The largest length there is, which covers the file to its end.
    map->fm_length = ~0ULL;
    // Has the file's pending data written out first, so the extent exists when the map is read.
    map->fm_flags = FIEMAP_FLAG_SYNC;
    // Tells the kernel how many extents fit behind the header; a larger number than the buffer
    // holds would let it write past the end.
    map->fm_extent_count = 1;
    ASSERT_EQ(::ioctl(fd, FS_IOC_FIEMAP, map), 0);
    ::close(fd);
    ASSERT_EQ(map->fm_mapped_extents, 1u);
    EXPECT_TRUE(map->fm_extents[0].fe_flags & FIEMAP_EXTENT_SHARED);
}

TEST_P(TransferFaults, UnreadableFolderNeverReplacesAFile) {
    TempTree tree{"src/locked/inner=1", "src/open/inner=2", "dst/locked=the file", "dst/open=old",
                  "mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=1m");
    REQUIRE_MOUNT(mount);
    // The volume gets its own "locked" with a different text, so the row across file systems
    // cannot pass by reading the wrong file.
    writeFile(tree.path("mnt/locked"), "the other file");
    ASSERT_EQ(::chmod(tree.path("src/locked").constData(), 0), 0);
    PermissionsBind bind;
    struct Row {
        const char* name;
        QByteArray destination;
        bool move;
        std::string content;
    };
    // A plain rename cannot put a folder over a file, so the file has to give way first. If the
    // engine found out only then that the folder is unreadable, the file would be lost.
    const Row rows[] = {
        {"copy", tree.path("dst/locked"), false, "the file"},
        {"move on one file system", tree.path("dst/locked"), true, "the file"},
        {"move to another file system", tree.path("mnt/locked"), true, "the other file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TransferEngine engine;
        engine.threads = GetParam();
        // The user agrees to overwrite, and even so the file may go only if there is something to
        // put in its place.
        engine.onConflict = [](const Location&, const Location&) { return Choice::overwrite; };
        engine.transfer({pair(tree.path("src/locked"), row.destination)}, row.move);
        EXPECT_EQ(engine.errors, QStringList{QStringLiteral("locked: Permission denied")});
        EXPECT_EQ(readFile(row.destination), row.content);
        EXPECT_THAT(partialsBelow(tree.path("dst")), IsEmpty());
        EXPECT_THAT(partialsBelow(tree.path("mnt")), IsEmpty());
    }
    // A readable folder does replace the file.
    TransferEngine mover;
    mover.threads = GetParam();
    mover.onConflict = [](const Location&, const Location&) { return Choice::overwrite; };
    // The counterpart to the rows: same answer, but a readable source, which shows that the
    // refusals came from the permission and not from folders replacing files in general.
    mover.transfer({pair(tree.path("src/open"), tree.path("dst/open"))}, true);
    EXPECT_THAT(mover.errors, IsEmpty());
    EXPECT_EQ(readFile(tree.path("dst/open/inner")), "2");
    EXPECT_THAT(partialsBelow(tree.path("dst")), IsEmpty());
}
