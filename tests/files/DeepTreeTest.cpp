// Trees far deeper than the longest path: removing and copying them must
// neither exhaust the thread's stack nor the process's descriptors, and must
// say where they stop.
#include "EngineThreadsParam.h"
#include "FsConditions.h"
#include "files/TransferEngine.h"
#include "kit/TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

using testing::IsEmpty;

namespace {
constexpr int depth = 30000;
constexpr int fileEvery = 1000;

// Lowers the limit of open descriptors while it lives.
class OpenFileLimit {
public:
    explicit OpenFileLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit lower = m_saved;
        lower.rlim_cur = limit;
        m_ok = ::setrlimit(RLIMIT_NOFILE, &lower) == 0;
    }
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool ok() const { return m_ok; }

private:
    struct rlimit m_saved {};
    bool m_ok = false;
};

// Runs `work` on a thread with a 1 MiB stack, smaller than a worker thread's
// usual one, so that a walk recursing once per folder overflows it for sure.
void onSmallStack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const int err = pthread_create(&thread, &attributes, run,
                                   const_cast<void*>(static_cast<const void*>(&work)));
    pthread_attr_destroy(&attributes);
    if (err != 0)
        throw std::runtime_error("cannot start a thread");
    pthread_join(thread, nullptr);
}

// `levels` nested folders "d" in a new folder `root`, with a file "f" every
// `fileEvery` levels, made by descriptors: their paths are far longer than
// the kernel takes.
void makeDeepTree(const QByteArray& root, int levels) {
    if (::mkdir(root.constData(), 0755) != 0)
        throw std::runtime_error("mkdir");
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= levels && fd >= 0; ++level) {
        if (::mkdirat(fd, "d", 0755) != 0)
            throw std::runtime_error("mkdirat");
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        if (fd >= 0 && level % fileEvery == 0) {
            const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (file < 0 || ::write(file, "here", 4) != 4)
                throw std::runtime_error("file");
            ::close(file);
        }
    }
    if (fd < 0)
        throw std::runtime_error("openat");
    ::close(fd);
}

struct Shape {
    int folders = 0;
    int files = 0;
};

// How far the chain of folders "d" below `root` goes, and how many of them
// hold a file "f" with its content.
Shape shapeBelow(const QByteArray& root) {
    Shape shape;
    int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0) {
        const int file = ::openat(fd, "f", O_RDONLY | O_CLOEXEC);
        if (file >= 0) {
            char content[8] = {};
            if (::read(file, content, sizeof content) == 4 && std::string(content) == "here")
                ++shape.files;
            ::close(file);
        }
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        if (fd >= 0)
            ++shape.folders;
    }
    return shape;
}
using DeepTreeEngine = EngineThreadsParam;
} // namespace

QUORVANE_ENGINE_THREADS(DeepTreeEngine);

// The trees live on a tmpfs of their own, which goes with them in one unmount.

TEST_P(DeepTreeEngine, RemoveTakesATreeDeeperThanAnyPathWithFewDescriptors) {
    TempTree tree{"mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=256m");
    REQUIRE_MOUNT(mount);
    makeDeepTree(tree.path("mnt/deep"), depth);
    TransferEngine engine;
    engine.threads = GetParam();
    {
        OpenFileLimit limit(64);
        ASSERT_TRUE(limit.ok());
        onSmallStack([&] { engine.remove({Location::local(tree.path("mnt/deep"))}, false); });
    }
    EXPECT_THAT(engine.errors, IsEmpty());
    EXPECT_FALSE(pathExists(tree.path("mnt/deep")));
}

TEST_P(DeepTreeEngine, CopyGoesDownToThePathLimitAndSaysSoOnce) {
    TempTree tree{"mnt/"};
    ScopedMount mount(tree.path("mnt"), "size=256m");
    REQUIRE_MOUNT(mount);
    makeDeepTree(tree.path("mnt/src"), depth);
    const QByteArray destination = tree.path("mnt/dst");
    TransferEngine engine;
    engine.threads = GetParam();
    {
        OpenFileLimit limit(64);
        ASSERT_TRUE(limit.ok());
        onSmallStack([&] {
            engine.transfer({{Location::local(tree.path("mnt/src")), Location::local(destination)}},
                            false);
        });
    }
    EXPECT_EQ(engine.errors,
              QStringList{QStringLiteral("d: File name too long (the path would exceed %1 bytes)")
                              .arg(PATH_MAX - 1)});
    // Every level whose path fits is there, with its file: no gap above the limit.
    const int fitting = int((PATH_MAX - 1 - destination.size()) / 2);
    const Shape copied = shapeBelow(destination);
    EXPECT_EQ(copied.folders, fitting);
    EXPECT_EQ(copied.files, fitting / fileEvery);
    EXPECT_EQ(shapeBelow(tree.path("mnt/src")).folders, depth);
}
