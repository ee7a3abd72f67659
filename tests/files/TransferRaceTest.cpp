// A hostile user who shares the folders of a transfer swaps a folder in it for
// a link to a folder of theirs while the walk runs. Nothing outside the two
// trees may then be read, written or removed.
#include "EngineThreadsParam.h"
#include "FsConditions.h"
#include "files/TransferEngine.h"
#include "kit/TempTree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <unistd.h>

using testing::IsEmpty;

namespace {
constexpr int runs = 40;
constexpr int filesPerFolder = 100;

std::string fileName(int i) {
    return "n" + std::to_string(1000 + i);
}

// Exchanges two names over and over, as fast as the kernel allows, until it goes.
class Swapper {
public:
    Swapper(const QByteArray& a, const QByteArray& b)
        : m_a(a)
        , m_b(b)
        , m_thread([this] {
            while (!m_stop)
                if (::renameat2(AT_FDCWD, m_a.constData(), AT_FDCWD, m_b.constData(),
                                RENAME_EXCHANGE) == 0)
                    ++m_swaps;
        }) {}
    ~Swapper() {
        m_stop = true;
        m_thread.join();
    }
    int swaps() const { return m_swaps; }

private:
    const QByteArray m_a;
    const QByteArray m_b;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_swaps{0};
    std::thread m_thread;
};

// Everything that happens to a folder and the files in it while watched:
// opened, read, written, changed, created, moved or removed.
class Watch {
public:
    explicit Watch(const QByteArray& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        m_ok = m_fd >= 0 && ::inotify_add_watch(m_fd, folder.constData(), IN_ALL_EVENTS) >= 0;
    }
    ~Watch() { ::close(m_fd); }
    bool ok() const { return m_ok; }

    // One line per event seen so far: mask and name.
    std::vector<std::string> events() {
        std::vector<std::string> seen;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return seen;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                seen.push_back(std::to_string(event->mask) + " " +
                               (event->len ? event->name : "(the folder)"));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    bool m_ok = false;
};

// A folder holding files n1000, n1001, ... with `content` plus the name.
void makeFolder(const QByteArray& path, const std::string& content) {
    std::filesystem::create_directories(path.toStdString());
    for (int i = 0; i < filesPerFolder; ++i)
        writeFile(path + '/' + QByteArray::fromStdString(fileName(i)), content + fileName(i));
}

// Regular files below `root` (links not followed) whose content starts with `prefix`.
int filesStartingWith(const QByteArray& root, const std::string& prefix) {
    int found = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root.toStdString(), ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && !it->is_symlink(ec) &&
            readFile(QByteArray::fromStdString(it->path())).rfind(prefix, 0) == 0)
            ++found;
    }
    return found;
}

// Two small file systems: `disk` holds the source side, the victim's folder
// (the same file names, other content) and a link to it; `other` a second
// file system for moves across file systems.
class TransferRace : public EngineThreadsParam {
protected:
    void SetUp() override {
        if (!m_disk.ok() || !m_other.ok())
            return;
        makeFolder(m_tree.path("disk/victim"), "victim's ");
        ASSERT_EQ(::symlink(m_tree.path("disk/victim").constData(),
                            m_tree.path("disk/alias").constData()),
                  0);
    }

    // Puts the trees back as each run starts, whatever the swaps left.
    void reset(const std::vector<QByteArray>& sourceFolders,
               const std::vector<QByteArray>& destinationFolders) {
        for (const char* name : {"disk/src", "disk/dst", "disk/alias", "other/dst"})
            std::filesystem::remove_all(m_tree.path(name).toStdString());
        ASSERT_EQ(::symlink(m_tree.path("disk/victim").constData(),
                            m_tree.path("disk/alias").constData()),
                  0);
        for (const QByteArray& folder : sourceFolders)
            makeFolder(m_tree.path(folder), "ours ");
        for (const QByteArray& folder : destinationFolders)
            makeFolder(m_tree.path(folder), "old ");
    }

    // Runs one transfer while `swapped` and the link change places, and
    // checks that the victim's folder saw nothing at all.
    void race(const QByteArray& swapped, const QByteArray& source, const QByteArray& destination,
              bool move) {
        Watch watch(m_tree.path("disk/victim"));
        ASSERT_TRUE(watch.ok());
        {
            Swapper swapper(m_tree.path(swapped), m_tree.path("disk/alias"));
            TransferEngine engine;
            engine.threads = GetParam();
            engine.onConflict = [](const Location&, const Location&) {
                return TransferEngine::ConflictChoice::overwrite;
            };
            engine.transfer(
                {{Location::local(m_tree.path(source)), Location::local(m_tree.path(destination))}},
                move);
            m_swaps += swapper.swaps();
        }
        EXPECT_THAT(watch.events(), IsEmpty());
        // Whatever arrived is ours: nothing of the victim's was copied.
        EXPECT_EQ(filesStartingWith(m_tree.path("disk/dst"), "victim's "), 0);
        EXPECT_EQ(filesStartingWith(m_tree.path("other/dst"), "victim's "), 0);
        EXPECT_EQ(filesStartingWith(m_tree.path("disk/victim"), "victim's "), filesPerFolder);
        EXPECT_THAT(partialsBelow(m_tree.path("disk/victim")), IsEmpty());
    }

    TempTree m_tree{"disk/", "other/"};
    ScopedMount m_disk{m_tree.path("disk"), "size=64m"};
    ScopedMount m_other{m_tree.path("other"), "size=64m"};
    int m_swaps = 0;
};
} // namespace

QUORVANE_ENGINE_THREADS(TransferRace);

TEST_P(TransferRace, CopyWithASourceFolderSwappedForALink) {
    REQUIRE_MOUNT(m_disk);
    for (int run = 0; run < runs && !HasFailure(); ++run) {
        reset({"disk/src/sub"}, {});
        std::filesystem::create_directories(m_tree.path("disk/dst").toStdString());
        race("disk/src/sub", "disk/src", "disk/dst/src", false);
    }
    EXPECT_GT(m_swaps, 0);
}

TEST_P(TransferRace, MoveAcrossFileSystemsWithASourceFolderSwappedForALink) {
    REQUIRE_MOUNT(m_disk);
    REQUIRE_MOUNT(m_other);
    for (int run = 0; run < runs && !HasFailure(); ++run) {
        reset({"disk/src/sub"}, {});
        std::filesystem::create_directories(m_tree.path("other/dst").toStdString());
        race("disk/src/sub", "disk/src", "other/dst/src", true);
    }
    EXPECT_GT(m_swaps, 0);
}

TEST_P(TransferRace, CopyWithADestinationFolderSwappedForALink) {
    REQUIRE_MOUNT(m_disk);
    for (int run = 0; run < runs && !HasFailure(); ++run) {
        reset({"disk/src/sub"}, {"disk/dst/src/sub"});
        race("disk/dst/src/sub", "disk/src", "disk/dst/src", false);
    }
    EXPECT_GT(m_swaps, 0);
}
