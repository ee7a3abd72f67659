// Copies and moves that read back what they wrote: a sound copy passes, a
// damaged one never takes its name and a moved source stays behind it.
#include "EngineThreadsParam.h"
#include "FsConditions.h"
#include "files/CopyVerification.h"
#include "files/TransferEngine.h"
#include "kit/TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

namespace {
Location at(const QByteArray& path) {
    return Location::local(path);
}

// The damage the hook does to the one file of `damagedSize` bytes, the way a
// failing disk or cable would, after the copy wrote it and before it is read.
enum class Damage { none, flippedByte, cutShort, grown };
std::atomic<int> readBacks{0};
std::atomic<Damage> damage{Damage::none};
constexpr off_t damagedSize = 300000;

void onReadBack(int fd) {
    ++readBacks;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size != damagedSize)
        return;
    char byte = 0;
    switch (damage.load()) {
    case Damage::none:
        break;
    case Damage::flippedByte:
        ASSERT_EQ(::pread(fd, &byte, 1, 123456), 1);
        byte = char(byte ^ 0x10);
        ASSERT_EQ(::pwrite(fd, &byte, 1, 123456), 1);
        break;
    case Damage::cutShort:
        ASSERT_EQ(::ftruncate(fd, damagedSize - 1), 0);
        break;
    case Damage::grown:
        ASSERT_EQ(::pwrite(fd, &byte, 1, damagedSize), 1);
        break;
    }
}

// Installs the hook for one test and takes it away again.
class ReadBackHook {
public:
    explicit ReadBackHook(Damage kind) {
        readBacks = 0;
        damage = kind;
        CopyVerification::beforeReadBack = &onReadBack;
    }
    ~ReadBackHook() { CopyVerification::beforeReadBack = nullptr; }
};

// A file of `size` bytes with holes before, between and after two runs of data.
void writeSparse(const QByteArray& path, off_t size) {
    UniqueFd fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(::ftruncate(fd.get(), size), 0);
    const std::string data = TempTree::pattern(5000);
    ASSERT_EQ(::pwrite(fd.get(), data.data(), data.size(), size / 3), ssize_t(data.size()));
    ASSERT_EQ(::pwrite(fd.get(), data.data(), data.size(), size / 2), ssize_t(data.size()));
}

// The regular files of the tree below "src", with their contents.
const std::pair<const char*, std::size_t> patterned[] = {
    {"small", 11}, {"d/mid", std::size_t(damagedSize)}, {"d/big", 3 * 1024 * 1024}};
constexpr off_t sparseSize = 5 * 1024 * 1024;
constexpr int regularFiles = 5; // the patterned ones, "empty" and "d/sparse"

void makeTree(TempTree& tree) {
    for (const auto& [name, size] : patterned)
        tree.create("src/" + std::string(name) + "#" + std::to_string(size));
    tree.create({"src/empty", "src/\xff-odd->small", "src/d/e/"});
    writeSparse(tree.path("src/d/sparse"), sparseSize);
}

std::string sparseContent() {
    std::string expected(std::size_t(sparseSize), '\0');
    const std::string data = TempTree::pattern(5000);
    expected.replace(std::size_t(sparseSize / 3), data.size(), data);
    expected.replace(std::size_t(sparseSize / 2), data.size(), data);
    return expected;
}

using VerifiedCopy = EngineThreadsParam;
} // namespace

QUORVANE_ENGINE_THREADS(VerifiedCopy);

// The destination of a move lies on another file system (a tmpfs), so that
// its files are copied and not renamed.
TEST_P(VerifiedCopy, ASoundTreeIsCopiedOrMovedWholeAndReadBackOnlyWhenAsked) {
    struct Row {
        const char* name;
        bool move;
        bool verify;
    };
    for (const Row& row : {Row{"verified copy", false, true}, Row{"verified move", true, true},
                           Row{"copy", false, false}, Row{"move", true, false}}) {
        SCOPED_TRACE(row.name);
        TempTree tree{"mnt/"};
        makeTree(tree);
        ScopedMount mount(tree.path("mnt"), "size=64m");
        REQUIRE_MOUNT(mount);
        const ReadBackHook hook(Damage::none);
        TransferEngine engine;
        engine.threads = GetParam();
        engine.verify = row.verify;
        engine.transfer({{at(tree.path("src")), at(tree.path("mnt/src"))}}, row.move);
        EXPECT_THAT(engine.errors, IsEmpty());
        EXPECT_EQ(readBacks.load(), row.verify ? regularFiles : 0);
        for (const auto& [name, size] : patterned)
            EXPECT_TRUE(readFile(tree.path("mnt/src/") + name) == TempTree::pattern(size)) << name;
        EXPECT_TRUE(readFile(tree.path("mnt/src/d/sparse")) == sparseContent());
        EXPECT_EQ(readFile(tree.path("mnt/src/empty")), "");
        EXPECT_TRUE(pathExists(tree.path("mnt/src/\xff-odd")));
        EXPECT_EQ(tree.exists("src"), !row.move);
        EXPECT_THAT(partialsBelow(tree.path()), IsEmpty());
    }
}

TEST_P(VerifiedCopy, ADamagedCopyIsAnErrorLineAndNeverTakesItsName) {
    struct Row {
        const char* name;
        bool move;
        Damage damage;
    };
    const Row rows[] = {
        {"copy, a byte flipped", false, Damage::flippedByte},
        {"move, a byte flipped", true, Damage::flippedByte},
        {"move, cut short", true, Damage::cutShort},
        {"copy, grown by a byte", false, Damage::grown},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree{"mnt/"};
        makeTree(tree);
        ScopedMount mount(tree.path("mnt"), "size=64m");
        REQUIRE_MOUNT(mount);
        const ReadBackHook hook(row.damage);
        TransferEngine engine;
        engine.threads = GetParam();
        engine.verify = true;
        engine.transfer({{at(tree.path("src")), at(tree.path("mnt/src"))}}, row.move);

        ASSERT_THAT(engine.errors, SizeIs(1));
        EXPECT_THAT(engine.errors[0].toStdString(),
                    StartsWith("mid: differs from its source after copying (kept as .mid."));
        // The damaged copy keeps the temporary name it was written under.
        EXPECT_FALSE(pathExists(tree.path("mnt/src/d/mid")));
        const std::vector<std::string> partials = partialsBelow(tree.path());
        ASSERT_THAT(partials, SizeIs(1));
        EXPECT_THAT(partials[0], HasSubstr("/mnt/src/d/.mid."));
        EXPECT_THAT(engine.errors[0].toStdString(),
                    HasSubstr(partials[0].substr(partials[0].rfind('/') + 1)));
        // The source of the damaged copy stays, and so does its folder; the rest is done.
        EXPECT_TRUE(tree.read("src/d/mid") == TempTree::pattern(std::size_t(damagedSize)));
        EXPECT_EQ(tree.exists("src/d/big"), !row.move);
        EXPECT_TRUE(readFile(tree.path("mnt/src/d/big")) == TempTree::pattern(3 * 1024 * 1024));
        EXPECT_TRUE(readFile(tree.path("mnt/src/d/sparse")) == sparseContent());
    }
}
