// The temporary ".NAME.XXXXXXXX.partial" file a copy is written to: made only
// where nothing is, and locked for as long as the copy is at work on it.
#include "EngineThreadsParam.h"
#include "FsConditions.h"
#include "base/Error.h"
#include "files/ItemCopy.h"
#include "files/TransferEngine.h"
#include "kit/TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* partialName = ".f.0A1B2C3D.partial";

UniqueFd openFolder(const QByteArray& path) {
    return UniqueFd(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

struct stat statOf(const QByteArray& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.constData(), &st), 0) << path.constData();
    return st;
}

// Whether someone holds an flock on the file at `path`.
bool isLocked(const QByteArray& path) {
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(fd.valid()) << path.constData();
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
        return false;
    EXPECT_EQ(errno, EWOULDBLOCK);
    return true;
}
using PartialFileEngine = EngineThreadsParam;
} // namespace

QUORVANE_ENGINE_THREADS(PartialFileEngine);

TEST(PartialFile, ACopyNeverWritesThroughWhatSitsAtItsName) {
    struct Row {
        const char* name;
        std::function<void(const TempTree&, const QByteArray& at)> plant;
    };
    const Row rows[] = {
        {"a link to someone else's file",
         [](const TempTree& tree, const QByteArray& at) {
             ASSERT_EQ(::symlink(tree.path("victim").constData(), at.constData()), 0);
         }},
        {"a link to a name nobody has made yet",
         [](const TempTree& tree, const QByteArray& at) {
             ASSERT_EQ(::symlink(tree.path("planted").constData(), at.constData()), 0);
         }},
        {"someone else's file",
         [](const TempTree&, const QByteArray& at) { writeFile(at, "theirs"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree{"src/f=new content", "dst/", "victim=precious"};
        const QByteArray at = tree.path("dst/") + partialName;
        row.plant(tree, at);
        const struct stat planted = statOf(at);
        const UniqueFd source = openFolder(tree.path("src"));
        const UniqueFd destination = openFolder(tree.path("dst"));
        ItemCopy copier;
        try {
            (void)copier.copy(source.get(), "f", statOf(tree.path("src/f")), destination.get(),
                              partialName, [](qint64) { return true; });
            ADD_FAILURE() << "copied onto what was there";
        } catch (const Error& e) {
            // EEXIST is what tells the engine to draw another name.
            EXPECT_TRUE(e.isPosix(EEXIST)) << e.description().toStdString();
        }
        EXPECT_EQ(tree.read("victim"), "precious");
        EXPECT_FALSE(tree.exists("planted"));
        // What was planted is left as it was, not taken for our own leftover.
        const struct stat after = statOf(at);
        EXPECT_EQ(after.st_ino, planted.st_ino);
        EXPECT_EQ(after.st_size, planted.st_size);
        if (S_ISREG(after.st_mode)) {
            EXPECT_EQ(readFile(at), "theirs");
        }
    }
}

// On a file system whose close cannot fail the lock stays on the descriptor
// the copy was written through; elsewhere that one is closed before the
// rename, to hear of a late write error, and a second one carries the lock.
TEST(PartialFile, TheCopyIsLockedUntilItsDescriptorGoes) {
    for (const char* type : {"tmpfs", "ramfs"}) {
        SCOPED_TRACE(type);
        TempTree tree{"volume/"};
        ScopedMount volume(tree.path("volume"), "", type);
        REQUIRE_MOUNT(volume);
        writeFile(tree.path("volume/f"), TempTree::pattern(100000));
        ASSERT_EQ(::mkdir(tree.path("volume/dst").constData(), 0755), 0);
        const UniqueFd source = openFolder(tree.path("volume"));
        const UniqueFd destination = openFolder(tree.path("volume/dst"));
        ItemCopy copier;
        UniqueFd lock = copier
                            .copy(source.get(), "f", statOf(tree.path("volume/f")),
                                  destination.get(), partialName, [](qint64) { return true; })
                            .lock;
        ASSERT_TRUE(lock.valid());
        const QByteArray made = tree.path("volume/dst/") + partialName;
        EXPECT_EQ(readFile(made), TempTree::pattern(100000));
        EXPECT_TRUE(isLocked(made));
        lock.reset();
        EXPECT_FALSE(isLocked(made));
    }
}

TEST_P(PartialFileEngine, TheEngineHoldsTheLockWhileItCopiesAndNotAfter) {
    const std::size_t size = 3 * 1024 * 1024;
    TempTree tree{"big#" + std::to_string(size), "dst/"};
    TransferEngine engine;
    engine.threads = GetParam();
    engine.useCloning = false;
    engine.reportInterval = 0;
    int seenLocked = 0;
    engine.onProgress = [&](const Location&, qint64 done, qint64 total) {
        if (done <= 0 || done >= total)
            return;
        const std::vector<std::string> partials = partialsBelow(tree.path("dst"));
        ASSERT_EQ(partials.size(), 1u);
        if (isLocked(QByteArray::fromStdString(partials[0])))
            ++seenLocked;
    };
    engine.transfer({{Location::local(tree.path("big")), Location::local(tree.path("dst/big"))}},
                    false);
    EXPECT_THAT(engine.errors, testing::IsEmpty());
    EXPECT_GT(seenLocked, 0);
    EXPECT_FALSE(isLocked(tree.path("dst/big")));
}
