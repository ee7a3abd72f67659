#include "FsConditions.h"
#include "files/EngineThreads.h"
#include "files/TransferEngine.h"
#include "kit/TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

using testing::IsEmpty;

namespace {
using Choice = TransferEngine::ConflictChoice;

TransferEngine::Pair pair(const QByteArray& source, const QByteArray& destination) {
    return {Location::local(source), Location::local(destination)};
}

std::string xattrsOf(const QByteArray& path) {
    char names[4096];
    const ssize_t n = ::llistxattr(path.constData(), names, sizeof names);
    if (n <= 0)
        return {};
    std::vector<std::string> entries;
    for (const char* name = names; name < names + n; name += std::strlen(name) + 1) {
        char value[4096];
        const ssize_t size = ::lgetxattr(path.constData(), name, value, sizeof value);
        entries.push_back(std::string(name) + '=' +
                          (size >= 0 ? std::string(value, std::size_t(size)) : "?"));
    }
    std::sort(entries.begin(), entries.end());
    std::string out;
    for (const std::string& entry : entries)
        out += entry + ';';
    return out;
}

// Everything a copy must keep, one line per item below `root`, in name
// order: type, mode, owner, size, modification time to the nanosecond,
// content or link target, extended attributes (access lists included).
void describe(const QByteArray& root, const QByteArray& relative, std::vector<std::string>& out) {
    const QByteArray path = relative.isEmpty() ? root : root + '/' + relative;
    struct stat st;
    ASSERT_EQ(::lstat(path.constData(), &st), 0) << path.constData();
    std::string line = relative.toStdString() + " mode " + std::to_string(st.st_mode) + " owner " +
                       std::to_string(st.st_uid) + ':' + std::to_string(st.st_gid) + " mtime " +
                       std::to_string(st.st_mtim.tv_sec) + '.' +
                       std::to_string(st.st_mtim.tv_nsec) + " xattrs " + xattrsOf(path);
    if (S_ISREG(st.st_mode)) {
        const std::string content = readFile(path);
        line += " size " + std::to_string(st.st_size) + " content " +
                std::to_string(std::hash<std::string>{}(content));
    } else if (S_ISLNK(st.st_mode)) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        line += " -> " + std::string(target, std::size_t(std::max<ssize_t>(n, 0)));
    }
    out.push_back(line);
    if (!S_ISDIR(st.st_mode))
        return;
    DIR* dir = ::opendir(path.constData());
    ASSERT_NE(dir, nullptr);
    QByteArrayList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names)
        describe(root, relative.isEmpty() ? name : relative + '/' + name, out);
}

std::vector<std::string> described(const QByteArray& root) {
    std::vector<std::string> out;
    describe(root, {}, out);
    // The top's own name differs between the trees compared.
    if (!out.empty())
        out.front() = out.front().substr(out.front().find(" mode"));
    return out;
}

void setTimes(const QByteArray& path, long seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds + 7, 0}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A tree of folders three deep and four wide, holding files small and
// large (beyond TransferEngine::largeFile, so that they are copied by
// threads of their own), links, odd names, modes, owners, attributes and
// times. The folders' times are set last, as a user's tree would have them.
void makeTree(const QByteArray& root) {
    ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    std::vector<QByteArray> folders{root};
    std::vector<QByteArray> level{root};
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<QByteArray> next;
        for (const QByteArray& parent : level)
            for (int i = 0; i < 4; ++i) {
                const QByteArray folder = parent + "/d" + QByteArray::number(i);
                ASSERT_EQ(::mkdir(folder.constData(), 0700 + 010 * i), 0);
                next.push_back(folder);
            }
        folders.insert(folders.end(), next.begin(), next.end());
        level = std::move(next);
    }
    int n = 0;
    for (const QByteArray& folder : folders) {
        ++n;
        for (int i = 0; i < 3; ++i) {
            const QByteArray file = folder + "/f" + QByteArray::number(i);
            writeFile(file, TempTree::pattern(std::size_t(n * 37 + i * 1001)));
            ASSERT_EQ(::chmod(file.constData(), 0600 + 044 * (i % 2)), 0);
            ASSERT_EQ(::lchown(file.constData(), uid_t(1000 + n), gid_t(2000 + i)), 0);
            ASSERT_EQ(::setxattr(file.constData(), "user.n", &n, sizeof n, 0), 0);
            setTimes(file, 1'000'000'000 + n * 10 + i, 100 * n + i);
        }
        if (n % 5 == 0) {
            const QByteArray large = folder + "/large";
            writeFile(large, TempTree::pattern(std::size_t(TransferEngine::largeFile) * 2 + n));
            setTimes(large, 1'100'000'000 + n, 999);
        }
        const QByteArray odd = folder + QByteArray("/-odd\n\xff name");
        writeFile(odd, "odd");
        setTimes(odd, 1'200'000'000, n);
        const QByteArray link = folder + "/link";
        ASSERT_EQ(::symlink("f0", link.constData()), 0);
        setTimes(link, 1'300'000'000, n);
    }
    ASSERT_EQ(::setxattr(folders[3].constData(), "user.folder", "yes", 3, 0), 0);
    ASSERT_EQ(::lchown(folders[5].constData(), 4321, 8765), 0);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        setTimes(*it, 900'000'000 + long(it - folders.rbegin()), 42);
}
} // namespace

// The copy made on four threads is the one made on one, and both are the
// source, item for item and attribute for attribute; progress only rises
// and ends at the same total.
TEST(ParallelTransfer, CopiesEqualTheSourceAndTheOneThreadCopy) {
    TempTree tree{"mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=256m");
    REQUIRE_MOUNT(mount);
    const QByteArray source = tree.path("mnt/src");
    makeTree(source);
    const std::vector<std::string> original = described(source);
    ASSERT_GT(original.size(), 400u);

    qint64 totals[2] = {};
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const QByteArray copy = tree.path("mnt/copy") + QByteArray::number(threads);
        TransferEngine engine;
        engine.threads = threads;
        engine.reportInterval = 0;
        std::vector<qint64> seen;
        engine.onProgress = [&](const Location&, qint64 done, qint64 total) {
            seen.push_back(done);
            EXPECT_EQ(total, engine.bytesTotal);
        };
        engine.transfer({pair(source, copy)}, false);
        EXPECT_THAT(engine.errors, IsEmpty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "progress went back";
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), engine.bytesTotal);
        totals[threads == 1 ? 0 : 1] = engine.bytesTotal;
        EXPECT_EQ(described(copy), original);
    }
    EXPECT_EQ(totals[0], totals[1]);
}

// Across file systems a move is a copy, each source folder removed once
// everything inside it has arrived: the moved tree is the source as it was.
TEST(ParallelTransfer, ACrossDeviceMoveCarriesTheWholeTree) {
    TempTree tree{"a/", "b/"};
    ScopedMount from(tree.path("a"), "size=128m");
    REQUIRE_MOUNT(from);
    ScopedMount to(tree.path("b"), "size=128m");
    REQUIRE_MOUNT(to);
    const QByteArray source = tree.path("a/src");
    makeTree(source);
    const std::vector<std::string> original = described(source);
    TransferEngine engine;
    engine.threads = 4;
    engine.transfer({pair(source, tree.path("b/moved"))}, true);
    EXPECT_THAT(engine.errors, IsEmpty());
    EXPECT_FALSE(pathExists(source));
    EXPECT_EQ(described(tree.path("b/moved")), original);
}

// A cancel stops every thread: once it is given, each stops at its next
// chunk or item, transfer() returns, and no temporary file is left.
TEST(ParallelTransfer, CancelStopsEveryThread) {
    TempTree tree{"mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=400m");
    REQUIRE_MOUNT(mount);
    constexpr int threads = 4;
    constexpr std::size_t size = 24 << 20;
    ASSERT_EQ(::mkdir(tree.path("mnt/src").constData(), 0755), 0);
    for (int i = 0; i < 6; ++i) {
        const QByteArray folder = tree.path("mnt/src/d") + QByteArray::number(i);
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        writeFile(folder + "/big", std::string(size, char('a' + i)));
    }

    TransferEngine engine;
    engine.threads = threads;
    engine.useCloning = false;
    // Every chunk reports, so a thread that went on would be seen.
    engine.reportInterval = 0;
    std::atomic<bool> cancelled{false};
    std::atomic<int> late{0};
    std::chrono::steady_clock::time_point cancelledAt;
    engine.isCancelled = [&] { return cancelled.load(); };
    engine.onProgress = [&](const Location&, qint64 done, qint64) {
        if (cancelled) {
            ++late;
        } else if (done >= qint64(size)) {
            cancelledAt = std::chrono::steady_clock::now();
            cancelled = true;
        }
    };
    engine.transfer({pair(tree.path("mnt/src"), tree.path("mnt/dst"))}, false);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelledAt).count();
    ASSERT_TRUE(cancelled);
    EXPECT_LT(seconds, 2.0);
    // At most the chunk each thread was in, and the last report.
    EXPECT_LE(late.load(), 2 * threads + 2);
    EXPECT_LT(engine.bytesDone, qint64(6 * size));
    EXPECT_THAT(partialsBelow(tree.path("mnt")), IsEmpty());
    EXPECT_THAT(engine.errors, IsEmpty());
}

// Conflicts met by several threads at once are asked one at a time, and
// an answer holds for the threads that wait their turn.
TEST(ParallelTransfer, ConflictQuestionsComeOneAtATime) {
    TempTree tree;
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        tree.create({"src/d" + n + "/f=new", "src/d" + n + "/g#3000", "dst/d" + n + "/f=old"});
    }
    TransferEngine engine;
    engine.threads = 4;
    std::mutex mutex;
    std::condition_variable arrived;
    int inside = 0;
    bool overlapped = false;
    int asked = 0;
    engine.onConflict = [&](const Location&, const Location&) {
        std::unique_lock lock(mutex);
        ++asked;
        if (++inside > 1)
            overlapped = true;
        arrived.notify_all();
        // Holds the question open a while: a second one asked meanwhile
        // would be seen here.
        arrived.wait_for(lock, std::chrono::milliseconds(50), [&] { return inside > 1; });
        --inside;
        return Choice::skip;
    };
    engine.transfer({pair(tree.path("src"), tree.path("dst"))}, false);
    EXPECT_THAT(engine.errors, IsEmpty());
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(asked, 8);
    for (int i = 0; i < 8; ++i) {
        const QByteArray folder = "dst/d" + QByteArray::number(i);
        EXPECT_EQ(tree.read(folder + "/f"), "old");
        EXPECT_EQ(tree.read(folder + "/g"), TempTree::pattern(3000));
    }
}

// A Cancel answered on one thread stops the others unasked.
TEST(ParallelTransfer, CancelAnsweredToOneQuestionStopsTheOthers) {
    TempTree tree;
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        tree.create({"src/d" + n + "/f=new", "dst/d" + n + "/f=old"});
    }
    TransferEngine engine;
    engine.threads = 4;
    std::atomic<int> asked{0};
    engine.onConflict = [&](const Location&, const Location&) {
        ++asked;
        return Choice::cancel;
    };
    engine.transfer({pair(tree.path("src"), tree.path("dst"))}, false);
    EXPECT_EQ(asked.load(), 1);
    EXPECT_THAT(engine.errors, IsEmpty());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(tree.read("dst/d" + QByteArray::number(i) + "/f"), "old");
}

// The work runs below the caller's CPU and I/O priority.
TEST(ParallelTransfer, WorkersRunAtALowerPriority) {
    TempTree tree{"src/a=1", "src/sub/b=2"};
    const auto tidHere = [] { return id_t(::syscall(SYS_gettid)); };
    const auto niceHere = [&] { return ::getpriority(PRIO_PROCESS, tidHere()); };
    const auto ioHere = [] { return int(::syscall(SYS_ioprio_get, 1, 0)); };
    const id_t caller = tidHere();
    for (int threads : {1, 4}) {
        TransferEngine engine;
        engine.threads = threads;
        engine.reportInterval = 0;
        std::mutex mutex;
        std::vector<std::pair<int, int>> seen;
        // The caller reports once a pair is done; the rest comes from the work.
        engine.onProgress = [&](const Location&, qint64, qint64) {
            std::lock_guard lock(mutex);
            if (tidHere() != caller)
                seen.emplace_back(niceHere(), ioHere());
        };
        engine.transfer({pair(tree.path("src"), tree.path("dst") + QByteArray::number(threads))},
                        false);
        ASSERT_FALSE(seen.empty());
        const int callerNice = niceHere();
        for (const auto& [nice, io] : seen) {
            EXPECT_EQ(nice, std::min(19, callerNice + 10));
            EXPECT_EQ(io, (2 << 13) | 7) << "best effort, lowest level";
        }
    }
}

// Folders emptied by other threads go only once those are done in them:
// nothing is left and nothing fails.
TEST(ParallelRemoval, RemovesAWholeTreeOnFourThreads) {
    TempTree tree{"mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=256m");
    REQUIRE_MOUNT(mount);
    for (int round = 0; round < 3; ++round) {
        const QByteArray source = tree.path("mnt/src");
        makeTree(source);
        TransferEngine engine;
        engine.threads = 4;
        engine.remove({Location::local(source)}, false);
        EXPECT_THAT(engine.errors, IsEmpty());
        EXPECT_FALSE(pathExists(source));
    }
}

// A cancel stops the removal on every thread; what is left is whole folders
// and files, never a failure line.
TEST(ParallelRemoval, CancelStopsEveryThread) {
    TempTree tree{"mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=256m");
    REQUIRE_MOUNT(mount);
    const QByteArray source = tree.path("mnt/src");
    makeTree(source);
    TransferEngine engine;
    engine.threads = 4;
    std::atomic<int> asked{0};
    // Cancelled after a few folders have been entered.
    engine.isCancelled = [&] { return ++asked > 6; };
    engine.remove({Location::local(source)}, false);
    EXPECT_THAT(engine.errors, IsEmpty());
    EXPECT_TRUE(pathExists(source));
}

// The thread count follows the cores this process may run on, under the
// setting's cap, and is never below one.
TEST(EngineThreads, FollowTheAllowedCoresUnderTheCap) {
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int cores = CPU_COUNT(&allowed);
    EXPECT_EQ(EngineThreads::available(), cores);
    EXPECT_EQ(EngineThreads::forSetting(0), cores);
    EXPECT_EQ(EngineThreads::forSetting(-3), cores);
    EXPECT_EQ(EngineThreads::forSetting(1), 1);
    EXPECT_EQ(EngineThreads::forSetting(100000), cores);
    // A thread narrowed to one core (as taskset does to a process) gets one.
    std::thread narrowed([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        cpu_set_t now;
        ASSERT_EQ(::sched_getaffinity(0, sizeof now, &now), 0);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &now)) {
                CPU_SET(cpu, &one);
                break;
            }
        ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(EngineThreads::available(), 1);
        EXPECT_EQ(EngineThreads::forSetting(0), 1);
        EXPECT_EQ(EngineThreads::forSetting(8), 1);
    });
    narrowed.join();
}
