#include "files/FolderChain.h"
#include "base/Error.h"
#include "kit/DeepTree.h"
#include "kit/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Identity = std::pair<dev_t, ino_t>;

Identity identityOf(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    return {st.st_dev, st.st_ino};
}

// Descriptors this process holds now.
int openDescriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

UniqueFd openFolder(const QByteArray& path) {
    return UniqueFd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}
} // namespace

TEST(FolderChain, HoldsAtMostItsBoundAndReopensTheFoldersItEntered) {
    TempTree tree;
    const int depth = 300;
    DeepTree deep(tree.path(), depth,
                  [](int fd, int level) { writeFileAt(fd, "f", std::to_string(level)); });
    const int before = openDescriptors();
    constexpr std::size_t bound = 5;
    FolderChain chain(bound);
    ASSERT_TRUE(chain.start(openFolder(tree.path())));

    std::vector<Identity> entered{identityOf(chain.fd())};
    for (int level = 1; level <= depth; ++level) {
        ASSERT_EQ(chain.push("d"), 0) << level;
        entered.push_back(identityOf(chain.fd()));
        ASSERT_LE(chain.openCount(), bound) << level;
    }
    EXPECT_LE(openDescriptors() - before, int(bound));
    EXPECT_EQ(chain.push("missing"), ENOENT);
    EXPECT_EQ(chain.push("f"), ENOTDIR);
    EXPECT_EQ(chain.size(), std::size_t(depth + 1)) << "a failed push leaves the chain as it was";

    // On the way back every folder is the one entered, reopened where it
    // had been closed, and its files are reached through it.
    for (int level = depth; level >= 1; --level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(identityOf(chain.fd()), entered[std::size_t(level)]);
        const int file = chain.openEntry("f", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(file, 0);
        char text[8] = {};
        EXPECT_EQ(std::string(text, std::size_t(::read(file, text, sizeof text))),
                  std::to_string(level));
        ::close(file);
        ASSERT_LE(chain.openCount(), bound);
        ASSERT_LE(openDescriptors() - before, int(bound));
        chain.pop();
    }
    EXPECT_EQ(identityOf(chain.fd()), entered[0]);
    chain.pop();
    EXPECT_TRUE(chain.empty());
    EXPECT_EQ(openDescriptors(), before);
}

TEST(FolderChain, AFolderSwappedWhileClosedIsNeverHandedOut) {
    TempTree tree;
    const int depth = 12;
    DeepTree deep(tree.path(), depth);
    FolderChain chain(3);
    ASSERT_TRUE(chain.start(openFolder(tree.path())));
    std::vector<Identity> entered{identityOf(chain.fd())};
    for (int level = 1; level <= depth; ++level) {
        ASSERT_EQ(chain.push("d"), 0);
        entered.push_back(identityOf(chain.fd()));
    }
    // Level 3 goes away with everything below it; a look-alike chain of new
    // folders takes its place under the same names.
    const QByteArray third = deep.path(3);
    ASSERT_EQ(::rename(third.constData(), (third + ".old").constData()), 0);
    std::filesystem::create_directories(deep.path(depth).toStdString());

    int refusedAt = 0;
    for (int level = depth; level >= 1 && refusedAt == 0; --level) {
        try {
            EXPECT_EQ(identityOf(chain.fd()), entered[std::size_t(level)]) << level;
        } catch (const Error& e) {
            EXPECT_TRUE(e.isWexlo(Error::folderReplaced)) << e.what();
            refusedAt = level;
        }
        chain.pop();
    }
    // Levels 1 and 2 are where they were; from 3 down only the folders
    // that stayed open may still be handed out.
    EXPECT_GE(refusedAt, 3);
    removeDeepTree(third + ".old");
}
