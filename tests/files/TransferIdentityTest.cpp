// A second path to the same file (a bind mount, a hard link) must not get past
// the refusals that keep a transfer from destroying its own source.
#include "EngineThreadsParam.h"
#include "FsConditions.h"
#include "files/TransferEngine.h"
#include "kit/TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <unistd.h>

using testing::IsEmpty;

namespace {
// Every path below `root` with its file's bytes, to tell that nothing changed.
std::set<std::pair<std::string, std::string>> contentsBelow(const QByteArray& root) {
    // The set sorts its entries, so two snapshots compare equal whatever order the directory
    // iterator walks in. Folders are recorded with "/" in place of bytes, so an added or lost
    // empty folder shows up too.
    std::set<std::pair<std::string, std::string>> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.toStdString()))
        found.emplace(entry.path().string(), entry.is_regular_file()
                                                 ? readFile(QByteArray::fromStdString(entry.path()))
                                                 : std::string("/"));
    return found;
}
using TransferIdentity = EngineThreadsParam;
} // namespace

QUORVANE_ENGINE_THREADS(TransferIdentity);

TEST_P(TransferIdentity, ASecondPathToTheSameItemIsRefusedBeforeAnythingIsWritten) {
    TempTree tree{"x/f=data", "x/d/g=inside", "x/d/sub/h=deep", "bx/"};
    // Both names now share one inode, so truncating x/twin to write a copy would empty x/f as
    // well. The link is made before the snapshot, which therefore includes it.
    ASSERT_EQ(::link(tree.path("x/f").constData(), tree.path("x/twin").constData()), 0);
    // From here bx/f and x/f are one file although their path strings differ. Being declared after
    // the tree, the mount guard is destroyed before it.
    ScopedBindMount bind(tree.path("x"), tree.path("bx"));
    REQUIRE_MOUNT(bind);
    const auto before = contentsBelow(tree.path("x"));

    struct Row {
        const char* name;
        QByteArray source;
        QByteArray destination;
        QString message;
    };
    // The two "into itself" destinations do not exist yet, so the match has to be found among
    // their parents: bx/d/copy would land in bx/d, which is x/d, the source. In the last row the
    // destination is the source's parent, and replacing it would take x/d/sub along.
    const Row rows[] = {
        {"a file onto itself through a bind mount", "x/f", "bx/f",
         QStringLiteral("f: source and destination are the same")},
        {"a folder onto itself through a bind mount", "x/d", "bx/d",
         QStringLiteral("d: source and destination are the same")},
        {"a file onto another hard link of it", "x/f", "x/twin",
         QStringLiteral("f: source and destination are the same")},
        {"a folder into its own subfolder through a bind mount", "x/d", "bx/d/sub/d",
         QStringLiteral("d: cannot copy a folder into itself")},
        {"a folder into itself under a new name through a bind mount", "x/d", "bx/d/copy",
         QStringLiteral("d: cannot copy a folder into itself")},
        {"onto a folder holding it through a bind mount", "x/d/sub", "bx/d",
         QStringLiteral("sub: destination contains the source")},
    };
    // All twelve runs share one tree with no reset, so a run that changes something can make later
    // ones fail too.
    for (bool move : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (move ? " (move)" : " (copy)"));
            TransferEngine engine;
            engine.threads = GetParam();
            // Any conflict question is answered with overwrite, so a refusal cannot come from the
            // answer given here.
            engine.onConflict = [](const Location&, const Location&) {
                return TransferEngine::ConflictChoice::overwrite;
            };
            engine.transfer({{Location::local(tree.path(row.source)),
                              Location::local(tree.path(row.destination))}},
                            move);
            EXPECT_EQ(engine.errors, QStringList{row.message});
            const auto after = contentsBelow(tree.path("x"));
            // The size is checked separately because the comparison below reports only true or
            // false.
            EXPECT_EQ(after.size(), before.size());
            EXPECT_TRUE(after == before);
        }
    }
    // This runs after the loops, so a failure here does not name the row that left the partial.
    EXPECT_THAT(partialsBelow(tree.path()), IsEmpty());
}

TEST_P(TransferIdentity, ADifferentNameOnTheSameMountIsAnOrdinaryCopy) {
    // The bind mount is one file system: a copy into it under another name is
    // no refusal, and a move there carries the item over.
    TempTree tree{"x/d/g=inside", "bx/"};
    ScopedBindMount bind(tree.path("x"), tree.path("bx"));
    REQUIRE_MOUNT(bind);
    TransferEngine copier;
    copier.threads = GetParam();
    copier.transfer({{Location::local(tree.path("x/d")), Location::local(tree.path("bx/e"))}},
                    false);
    EXPECT_THAT(copier.errors, IsEmpty());
    EXPECT_EQ(tree.read("x/e/g"), "inside");
    TransferEngine mover;
    mover.threads = GetParam();
    // The source is the copy made above, and reading the result under x/ shows that writes through
    // bx/ reached the same folder.
    mover.transfer({{Location::local(tree.path("x/e")), Location::local(tree.path("bx/moved"))}},
                   true);
    EXPECT_THAT(mover.errors, IsEmpty());
    EXPECT_EQ(tree.read("x/moved/g"), "inside");
    EXPECT_FALSE(tree.exists("x/e"));
    EXPECT_EQ(tree.read("x/d/g"), "inside");
}
