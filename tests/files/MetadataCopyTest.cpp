#include "EngineThreadsParam.h"
#include "FsConditions.h"
#include "files/TransferEngine.h"
#include "files/UnkeptAttributes.h"
#include "kit/TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

using testing::EndsWith;
using testing::IsEmpty;
using testing::StartsWith;

namespace {
TransferEngine::Pair pair(const QByteArray& source, const QByteArray& destination) {
    return {Location::local(source), Location::local(destination)};
}

struct stat statOf(const QByteArray& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.constData(), &st), 0) << path.constData();
    return st;
}

// An access list granting one more user read access.
const unsigned char accessList[] = {
    2, 0,    0,    0,    1,    0,    6,    0, 0xff, 0xff, 0xff, 0xff, 2,    0,    4,
    0, 0xd2, 4,    0,    0,    4,    0,    4, 0,    0xff, 0xff, 0xff, 0xff, 0x10, 0,
    4, 0,    0xff, 0xff, 0xff, 0xff, 0x20, 0, 0,    0,    0xff, 0xff, 0xff, 0xff};
using MetadataCopyEngine = EngineThreadsParam;
} // namespace

QUORVANE_ENGINE_THREADS(MetadataCopyEngine);

TEST(UnkeptAttributes, OneLineNamesTheFirstItemAndCountsTheOthers) {
    const Location stick = Location::local("/media/stick");
    struct Row {
        int items;
        const char* line;
    };
    const Row rows[] = {
        {0, nullptr},
        {1, "photo.jpg: attributes could not be kept on “/media/stick”: Operation not supported"},
        {2, "photo.jpg and 1 other item: attributes could not be kept on “/media/stick”: "
            "Operation not supported"},
        {3, "photo.jpg and 2 other items: attributes could not be kept on “/media/stick”: "
            "Operation not supported"},
    };
    for (const Row& row : rows) {
        UnkeptAttributes unkept;
        for (int i = 0; i < row.items; ++i)
            unkept.note(i == 0 ? "photo.jpg" : "other", i == 0 ? stick : Location::local("/x"));
        EXPECT_EQ(unkept.lines(),
                  row.line ? QStringList{QString::fromUtf8(row.line)} : QStringList{})
            << row.items;
    }
}

// The data and whatever metadata the volume has room for arrive; what it has
// no room for is one warning for the run, never a failed item. Files unpacked
// by the program carry their origin in a user attribute, so this is what an
// unpacked file copied to a USB stick meets.
TEST_P(MetadataCopyEngine, AVolumeWithoutExtendedAttributesStillGetsTheData) {
    for (const char* type : {"ramfs", "vfat"}) {
        SCOPED_TRACE(type);
        TempTree tree{"tagged=keep me", "listed=access list", "plain=fine", "folder/inner=x",
                      "mnt/"};
        std::unique_ptr<ScopedMount> ramfs;
        std::unique_ptr<LoopMount> vfat;
        if (std::string(type) == "ramfs") {
            ramfs = std::make_unique<ScopedMount>(tree.path("mnt"), "", "ramfs");
            REQUIRE_MOUNT(*ramfs);
        } else {
            vfat = std::make_unique<LoopMount>(tree.path("stick.img"), tree.path("mnt"), "vfat");
            REQUIRE_MOUNT(*vfat);
        }
        const QByteArray origin = "sftp://files.example/archive.zip";
        ASSERT_EQ(::setxattr(tree.path("tagged").constData(), "user.xdg.origin.url",
                             origin.constData(), size_t(origin.size()), 0),
                  0);
        ASSERT_EQ(::setxattr(tree.path("folder").constData(), "user.note", "x", 1, 0), 0);
        const bool hasAcl = ::setxattr(tree.path("listed").constData(), "system.posix_acl_access",
                                       accessList, sizeof accessList, 0) == 0;
        ASSERT_EQ(::chmod(tree.path("tagged").constData(), 0640), 0);
        const struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("tagged").constData(), times, 0), 0);

        TransferEngine engine;
        engine.threads = GetParam();
        engine.transfer({pair(tree.path("tagged"), tree.path("mnt/tagged")),
                         pair(tree.path("listed"), tree.path("mnt/listed")),
                         pair(tree.path("plain"), tree.path("mnt/plain")),
                         pair(tree.path("folder"), tree.path("mnt/folder"))},
                        true);
        EXPECT_THAT(engine.errors, IsEmpty());
        ASSERT_EQ(engine.warnings().size(), 1);
        const std::string warning = engine.warnings()[0].toStdString();
        const std::string onTheVolume = ": attributes could not be kept on “" +
                                        tree.path("mnt").toStdString() +
                                        "”: Operation not supported";
        if (vfat) {
            // FAT keeps no owners and modes either; how many items lose
            // something depends on the driver.
            EXPECT_THAT(warning, StartsWith("tagged and "));
            EXPECT_THAT(warning, EndsWith(onTheVolume));
        } else {
            EXPECT_EQ(warning, (hasAcl ? "tagged and 2 other items" : "tagged and 1 other item") +
                                   onTheVolume);
        }

        EXPECT_EQ(readFile(tree.path("mnt/tagged")), "keep me");
        EXPECT_EQ(readFile(tree.path("mnt/listed")), "access list");
        EXPECT_EQ(readFile(tree.path("mnt/plain")), "fine");
        EXPECT_EQ(readFile(tree.path("mnt/folder/inner")), "x");
        // Moved: each source went once its copy was complete.
        for (const char* name : {"tagged", "listed", "plain", "folder"})
            EXPECT_FALSE(pathExists(tree.path(name))) << name;
        EXPECT_THAT(partialsBelow(tree.path("mnt")), IsEmpty());

        // What the volume does hold is kept (on FAT that depends on the
        // driver: the FUSE one stamps a file with the time it was closed).
        if (ramfs) {
            const struct stat copy = statOf(tree.path("mnt/tagged"));
            EXPECT_EQ(copy.st_mode & 07777, 0640u);
            EXPECT_EQ(copy.st_mtim.tv_sec, 1200000000);
        }
    }
}

TEST_P(MetadataCopyEngine, AnAttributeRefusedForAnotherReasonStillFailsTheItem) {
    TempTree tree{"big=data", "plain=fine", "ext4/"};
    LoopMount ext4(tree.path("ext4.img"), tree.path("ext4"), "ext4");
    REQUIRE_MOUNT(ext4);
    // More than one of the volume's blocks: it takes extended attributes, but
    // not one this large ("No space left on device").
    struct statvfs volume;
    ASSERT_EQ(::statvfs(tree.path("ext4").constData(), &volume), 0);
    const std::string value(volume.f_bsize + 1000, 'v');
    ASSERT_EQ(::setxattr(tree.path("big").constData(), "user.big", value.data(), value.size(), 0),
              0);

    TransferEngine engine;
    engine.threads = GetParam();
    engine.transfer({pair(tree.path("big"), tree.path("ext4/big")),
                     pair(tree.path("plain"), tree.path("ext4/plain"))},
                    true);
    EXPECT_EQ(engine.errors, QStringList{QStringLiteral("big: No space left on device")});
    EXPECT_THAT(engine.warnings(), IsEmpty());
    EXPECT_EQ(readFile(tree.path("big")), "data");
    EXPECT_FALSE(pathExists(tree.path("ext4/big")));
    EXPECT_EQ(readFile(tree.path("ext4/plain")), "fine");
    EXPECT_THAT(partialsBelow(tree.path("ext4")), IsEmpty());
}

// A new file is made with what the umask and the creating user allow; the
// source's mode and owner are given to it afterwards wherever they differ.
TEST(MetadataCopies, ModesAndOwnersTheNewFileIsNotMadeWithAreSetAfterwards) {
    struct Row {
        const char* name;
        mode_t mode;
        bool givenAway; // owned by another user, which needs root to copy
    };
    const Row rows[] = {
        {"read-only", 0400, false},       {"open to all", 0666, false},
        {"runnable by all", 0777, false}, {"set-group-id", 02755, false},
        {"another owner's", 0644, true},  {"another owner's set-user-id", 04750, true},
    };
    const bool root = ::geteuid() == 0;
    const mode_t umaskBefore = ::umask(022);
    TempTree tree{"src/", "dst/"};
    for (const Row& row : rows) {
        const QByteArray file = tree.path("src/") + row.name;
        writeFile(file, row.name);
        if (row.givenAway && root) {
            ASSERT_EQ(::chown(file.constData(), 1234, 4321), 0);
        }
        ASSERT_EQ(::chmod(file.constData(), row.mode), 0);
    }
    TransferEngine engine;
    engine.transfer({pair(tree.path("src"), tree.path("dst/src"))}, false);
    ::umask(umaskBefore);
    EXPECT_THAT(engine.errors, IsEmpty());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const struct stat source = statOf(tree.path("src/") + row.name);
        const struct stat copy = statOf(tree.path("dst/src/") + row.name);
        if (!row.givenAway || root) {
            EXPECT_EQ(copy.st_mode & 07777, row.mode);
            EXPECT_EQ(copy.st_uid, source.st_uid);
            EXPECT_EQ(copy.st_gid, source.st_gid);
        } else {
            // Ours, and without the set-id bits of someone else's file.
            EXPECT_EQ(copy.st_uid, ::geteuid());
            EXPECT_EQ(copy.st_mode & 07777, row.mode & 0777);
        }
    }
}

// Values are read into a buffer that grows for the long ones.
TEST(MetadataCopies, AttributeValuesOfEverySizeArriveWhole) {
    TempTree tree{"src/f=data", "dst/"};
    const QByteArray file = tree.path("src/f");
    const std::size_t sizes[] = {0, 1, 511, 512, 513, 2000};
    for (const std::size_t size : sizes) {
        const std::string name = "user.size" + std::to_string(size);
        const std::string value = TempTree::pattern(size);
        ASSERT_EQ(::setxattr(file.constData(), name.c_str(), value.data(), size, 0), 0);
    }
    TransferEngine engine;
    engine.transfer({pair(file, tree.path("dst/f"))}, false);
    EXPECT_THAT(engine.errors, IsEmpty());
    for (const std::size_t size : sizes) {
        const std::string name = "user.size" + std::to_string(size);
        SCOPED_TRACE(name);
        std::string copied(4096, '\0');
        const ssize_t n =
            ::getxattr(tree.path("dst/f").constData(), name.c_str(), copied.data(), copied.size());
        ASSERT_EQ(n, ssize_t(size));
        copied.resize(size);
        EXPECT_EQ(copied, TempTree::pattern(size));
    }
}
