#include "files/FileDataCopy.h"
#include "FsConditions.h"
#include "files/CopyVerification.h"
#include "files/TransferEngine.h"
#include "kit/TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::IsEmpty;

namespace {
constexpr qint64 MiB = 1024 * 1024;
constexpr qint64 GiB = 1024 * MiB;

// A file of `size` bytes that holds `data` pieces and holes elsewhere.
struct SparseFile {
    const char* name;
    qint64 size;
    std::vector<std::pair<qint64, qint64>> data; // offset, length
};

const SparseFile sparseFiles[] = {
    // As big as a disk image, with one block used at its start and one in its middle.
    {"image", 20 * GiB, {{0, 4096}, {10 * GiB, 4096}}},
    // Holes at both ends, a piece not aligned to any block, and a hole at the end
    // that only the file's length can carry over.
    {"holes around", 40 * MiB, {{8 * MiB, MiB}, {20 * MiB + 5000, 3000}}},
    {"data at both ends", 40 * MiB, {{0, 4113}, {40 * MiB - 100, 100}}},
    {"only a hole", 40 * MiB, {}},
};

void makeSparse(const QByteArray& path, const SparseFile& file) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    for (const auto& [offset, length] : file.data) {
        const std::string bytes = TempTree::pattern(std::size_t(length));
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), ssize_t(length));
    }
    ASSERT_EQ(::ftruncate(fd, file.size), 0);
    ::close(fd);
}

// Where the file holds data, as the file system maps it.
std::vector<std::pair<qint64, qint64>> dataRanges(int fd) {
    std::vector<std::pair<qint64, qint64>> ranges;
    for (off_t at = 0;;) {
        const off_t start = ::lseek(fd, at, SEEK_DATA);
        if (start < 0)
            return ranges;
        const off_t end = ::lseek(fd, start, SEEK_HOLE);
        ranges.emplace_back(start, end);
        at = end;
    }
}

std::string readAt(int fd, qint64 offset, qint64 length) {
    std::string bytes(std::size_t(length), '\0');
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), offset);
    bytes.resize(n < 0 ? 0 : std::size_t(n));
    return bytes;
}

// Both files read the same from end to end. Only the data of each is read:
// a byte outside the data of both is a hole in both, which reads as zero.
::testing::AssertionResult sameContent(const QByteArray& a, const QByteArray& b) {
    const int fa = ::open(a.constData(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(b.constData(), O_RDONLY | O_CLOEXEC);
    auto result = ::testing::AssertionSuccess();
    if (fa < 0 || fb < 0)
        result = ::testing::AssertionFailure() << "cannot open";
    for (const auto& [first, second] : {std::pair{fa, fb}, std::pair{fb, fa}}) {
        if (!result)
            break;
        for (const auto& [start, end] : dataRanges(first))
            for (qint64 at = start; at < end && result; at += 4 * MiB) {
                const qint64 length = std::min(end - at, 4 * MiB);
                if (readAt(first, at, length) != readAt(second, at, length))
                    result = ::testing::AssertionFailure() << "differ in " << at << "+" << length;
            }
    }
    ::close(fa);
    ::close(fb);
    return result;
}

qint64 allocated(const QByteArray& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.constData(), &st), 0) << path.constData();
    return qint64(st.st_blocks) * 512;
}

qint64 sizeOf(const QByteArray& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.constData(), &st), 0) << path.constData();
    return st.st_size;
}

TransferEngine::Pair pair(const QByteArray& source, const QByteArray& destination) {
    return {Location::local(source), Location::local(destination)};
}
} // namespace

TEST(SparseCopies, HolesStayHolesOnTmpfsAndExt4) {
    // The tmpfs is far smaller than the files: filled in, they would not fit.
    TempTree tree{"tmp/", "ext4/"};
    ScopedMount tmpfs(tree.path("tmp"), "size=64m");
    REQUIRE_MOUNT(tmpfs);
    LoopMount ext4(tree.path("ext4.img"), tree.path("ext4"), "ext4");
    REQUIRE_MOUNT(ext4);
    for (const char* volume : {"tmp", "ext4"}) {
        ASSERT_EQ(::mkdir(tree.path(QByteArray(volume) + "/src").constData(), 0755), 0);
        for (const SparseFile& file : sparseFiles)
            makeSparse(tree.path(QByteArray(volume) + "/src/" + file.name), file);
    }

    // On one file system the kernel copies the data ranges; across two it
    // refuses and they are read and written.
    const std::pair<const char*, const char*> rows[] = {
        {"tmp", "tmp"}, {"ext4", "ext4"}, {"tmp", "ext4"}, {"ext4", "tmp"}};
    for (const auto& [from, to] : rows) {
        const QByteArray source = tree.path(QByteArray(from) + "/src");
        const QByteArray destination = tree.path(QByteArray(to) + "/copy");
        SCOPED_TRACE(std::string(from) + " to " + to);
        TransferEngine engine;
        engine.transfer({pair(source, destination)}, false);
        EXPECT_THAT(engine.errors, IsEmpty());
        qint64 total = 0;
        for (const SparseFile& file : sparseFiles) {
            SCOPED_TRACE(file.name);
            const QByteArray original = source + "/" + file.name;
            const QByteArray copy = destination + "/" + file.name;
            total += file.size;
            ASSERT_EQ(sizeOf(copy), file.size);
            // Blocks are allocated as the destination likes (ext4 here has
            // 1 KiB blocks and adds a block of extent map now and then).
            EXPECT_LE(allocated(copy), allocated(original) + 64 * 1024);
            EXPECT_TRUE(sameContent(original, copy));
        }
        EXPECT_EQ(engine.bytesTotal, total);
        EXPECT_EQ(engine.bytesDone, total);
        removeTree(destination);
    }
}

TEST(SparseCopies, ProgressCountsHolesAsCopiedAndCancelStopsInsideTheFile) {
    const SparseFile& image = sparseFiles[0];
    TempTree tree{"tmp/"};
    ScopedMount tmpfs(tree.path("tmp"), "size=64m");
    REQUIRE_MOUNT(tmpfs);
    makeSparse(tree.path("tmp/image"), image);

    // Past the hole before its second block, the copy is half done: the
    // report says so before the file is finished.
    TransferEngine engine;
    engine.reportInterval = 0;
    std::vector<qint64> reports;
    engine.onProgress = [&](const Location&, qint64 done, qint64 total) {
        EXPECT_EQ(total, image.size);
        reports.push_back(done);
    };
    engine.transfer({pair(tree.path("tmp/image"), tree.path("tmp/copy"))}, false);
    EXPECT_THAT(engine.errors, IsEmpty());
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                            [&](qint64 done) { return done >= 10 * GiB && done < image.size; }));
    EXPECT_EQ(reports.back(), image.size);

    // A cancel once the copy is past the hole stops it there.
    TransferEngine cancelled;
    cancelled.reportInterval = 0;
    bool stop = false;
    cancelled.isCancelled = [&stop] { return stop; };
    cancelled.onProgress = [&stop](const Location&, qint64 done, qint64) {
        stop = stop || done >= 10 * GiB;
    };
    cancelled.transfer({pair(tree.path("tmp/image"), tree.path("tmp/stopped"))}, false);
    EXPECT_TRUE(stop);
    EXPECT_THAT(cancelled.errors, IsEmpty());
    EXPECT_FALSE(pathExists(tree.path("tmp/stopped")));
    EXPECT_THAT(partialsBelow(tree.path("tmp")), IsEmpty());
}

// The copy holds what the file holds when it is copied, not what it held when
// it was examined: a file that grew or shrank in between is neither cut short
// nor padded, whether the kernel copies it or it is read and written (as a
// verified copy is), and whether or not it has holes.
TEST(FileDataCopies, TheCopyFollowsAFileThatChangedSinceItWasExamined) {
    struct Row {
        const char* name;
        qint64 sparseFrom; // where a hole before the end begins; 0 for none
        qint64 examinedSize;
        qint64 sizeNow;
    };
    const Row rows[] = {
        {"grown by a part of a chunk", 0, 3 * MiB, 3 * MiB + 5000},
        {"grown by a whole chunk", 0, 2 * MiB, 3 * MiB},
        {"shrunk", 0, 3 * MiB, MiB + 7},
        {"grown after a hole", 1 * MiB, 8 * MiB, 8 * MiB + 4096},
    };
    for (const Row& row : rows) {
        for (const bool readAndWritten : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (readAndWritten ? ", read and written" : ""));
            TempTree tree;
            const QByteArray source = tree.path("source");
            const int fd = ::open(source.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            const std::string bytes = TempTree::pattern(std::size_t(row.examinedSize));
            const qint64 dataEnd = row.sparseFrom > 0 ? row.sparseFrom : row.examinedSize;
            ASSERT_EQ(::pwrite(fd, bytes.data(), std::size_t(dataEnd), 0), ssize_t(dataEnd));
            ASSERT_EQ(::ftruncate(fd, row.examinedSize), 0);
            struct stat examined {};
            ASSERT_EQ(::fstat(fd, &examined), 0);
            if (row.sizeNow > row.examinedSize) {
                const std::string more = TempTree::pattern(std::size_t(row.sizeNow));
                const std::size_t added = std::size_t(row.sizeNow - row.examinedSize);
                ASSERT_EQ(::pwrite(fd, more.data(), added, row.examinedSize), ssize_t(added));
            } else {
                ASSERT_EQ(::ftruncate(fd, row.sizeNow), 0);
            }
            ::close(fd);

            const QByteArray copy = tree.path("copy");
            const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
            const int out = ::open(copy.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(in, 0);
            ASSERT_GE(out, 0);
            FileDataCopy data;
            CopyVerification::Checksum checksum;
            if (readAndWritten)
                data.checksum = &checksum;
            data.copy(in, out, examined, [](qint64) { return true; });
            ::close(in);
            ::close(out);
            EXPECT_EQ(sizeOf(copy), row.sizeNow);
            EXPECT_TRUE(sameContent(source, copy));
            if (readAndWritten) {
                EXPECT_EQ(checksum.length(), row.sizeNow);
            }
        }
    }
}
