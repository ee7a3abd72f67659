/*
 * Checks how descriptors move between threads that may each have a descriptor table of their own,
 * as Linux allows. TableThread runs single steps on a chosen thread, so a test can open a folder
 * in one table, pass it through a HandedFd and take or drop it in another. Folders are told apart
 * by device and inode, since the same number can name different things in two tables. The last
 * test looks at the tables WorkPool gives its workers, using a pipe opened beforehand as the
 * probe.
 */
#include "tasks/HandedFd.h"
#include "kit/TempTree.h"
#include "tasks/FdTable.h"
#include "tasks/WorkPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A thread that runs what it is given one call at a time, on a descriptor
// table of its own when `own`, so a test can interleave the steps of two
// threads whose tables differ.
class TableThread {
public:
    // The init capture runs FdTable::current() on the creating thread; called inside the lambda
    // body it would ask the new thread instead.
    explicit TableThread(bool own)
        : m_thread([this, own, from = FdTable::current()] {
            FdTable::inherit(from);
            if (own)
                m_private = FdTable::makePrivate();
            serve();
        }) {
        // An empty step that returns only once the new thread has reached serve(), so m_private is
        // settled before isPrivate() can read it.
        call([] {});
    }
    // An empty function is the end mark. It queues behind earlier steps, so those still run before
    // the join.
    ~TableThread() {
        post({});
        m_thread.join();
    }
    TableThread(const TableThread&) = delete;
    TableThread& operator=(const TableThread&) = delete;

    bool isPrivate() const { return m_private; }
    // Runs `step` on the thread and blocks until it has finished. That is why steps may capture
    // the caller's locals by reference, and why writes made in a step are visible to the caller
    // afterwards.
    void call(const std::function<void()>& step) {
        std::mutex doneLock;
        std::condition_variable doneSignal;
        bool done = false;
        post([&] {
            step();
            std::lock_guard guard(doneLock);
            done = true;
            // Signalled with doneLock still held: the caller cannot leave wait(), and so destroy
            // the lock and the condition variable, until this step lets go of them.
            doneSignal.notify_one();
        });
        std::unique_lock guard(doneLock);
        doneSignal.wait(guard, [&] { return done; });
    }

private:
    void post(std::function<void()> step) {
        std::lock_guard guard(m_lock);
        m_steps.push_back(std::move(step));
        m_posted.notify_one();
    }
    void serve() {
        for (;;) {
            std::function<void()> step;
            {
                std::unique_lock guard(m_lock);
                m_posted.wait(guard, [&] { return !m_steps.empty(); });
                step = std::move(m_steps.front());
                m_steps.pop_front();
            }
            if (!step)
                return;
            // Run with m_lock released, so post() is not blocked while a step is busy.
            step();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_steps;
    bool m_private = false;
    // Declared last because members are initialised in order: the thread uses the lock, the queue
    // and m_private as soon as it starts.
    std::thread m_thread;
};

// Device and inode together name one file whatever descriptor leads to it. All zero means that the
// number was not open.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

Identity identityOf(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

class HandedFdTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp keeps the test body from running, so the tests below can count on
        // private tables.
        if (!FdTable::privateTablesWork())
            GTEST_SKIP() << "threads cannot have descriptor tables of their own here";
    }
    UniqueFd openFolder(const char* name) const {
        return UniqueFd(::open(m_tree.path(name).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    Identity identityOf(const char* name) const {
        struct stat st;
        ::stat(m_tree.path(name).constData(), &st);
        return {st.st_dev, st.st_ino};
    }

    TempTree m_tree{"a/", "b/"};
};
} // namespace

// Each row hands folder "a" from giver to taker, then checks three things: the taker gets the same
// folder, the taker's own descriptor of that number survives, and the giver's number is closed
// once the giver's thread asks for it.
TEST_F(HandedFdTest, AFolderHandedAcrossTablesIsTheFolderGivenAndClosedOnlyWhereItWasOpened) {
    struct Row {
        const char* name;
        bool giverOwn;
        bool takerOwn;
        bool taken;
    };
    const Row rows[] = {
        {"own table to the process's, taken", true, false, true},
        {"own table to the process's, dropped", true, false, false},
        {"process's table to an own one, taken", false, true, true},
        {"process's table to an own one, dropped", false, true, false},
        {"own table to another own one, taken", true, true, true},
        {"own table to another own one, dropped", true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TableThread giver(row.giverOwn);
        TableThread taker(row.takerOwn);
        ASSERT_EQ(giver.isPrivate(), row.giverOwn);
        ASSERT_EQ(taker.isPrivate(), row.takerOwn);
        HandedFd handed;
        int number = -1;
        giver.call([&] {
            UniqueFd fd = openFolder("a");
            number = fd.get();
            handed = HandedFd(std::move(fd));
        });
        ASSERT_GE(number, 0);
        // The same number in the taker's table names something else, which
        // a close of the giver's number there would take from it.
        UniqueFd decoy;
        Identity before;
        taker.call([&] {
            // When the number is free in the taker's table, folder "b" is placed there.
            // F_DUPFD_CLOEXEC picks the lowest free number from `number` up, which is `number`
            // itself. When it is already in use, whatever it names serves as the decoy.
            if (::fcntl(number, F_GETFD) < 0) {
                UniqueFd other = openFolder("b");
                decoy = other.get() == number
                            ? std::move(other)
                            : UniqueFd(::fcntl(other.get(), F_DUPFD_CLOEXEC, number));
            }
            before = ::identityOf(number);
        });
        // Without an open descriptor at that number the "untouched" check below would compare
        // nothing with nothing.
        ASSERT_NE(before, Identity{});
        taker.call([&] {
            if (row.taken) {
                const UniqueFd fd = handed.take();
                ASSERT_TRUE(fd.valid()) << std::strerror(errno);
                EXPECT_EQ(::identityOf(fd.get()), identityOf("a"));
            } else {
                // Assigning an empty HandedFd drops the folder without taking it, on a thread that
                // does not share the giver's table.
                handed = HandedFd();
            }
            EXPECT_FALSE(handed.valid());
            EXPECT_EQ(::identityOf(number), before) << "the taker's own descriptor is untouched";
        });
        // The close has to happen on the giver's thread, since a number means something only
        // within its table. EBADF confirms that it is gone there.
        giver.call([&] {
            FdTable::closeGivenBack();
            EXPECT_EQ(::fcntl(number, F_GETFD), -1) << "closed in the giver's table";
            EXPECT_EQ(errno, EBADF);
        });
        // The decoy's number belongs to the taker's table, so it is closed on that thread.
        taker.call([&] { decoy.reset(); });
    }
}

TEST_F(HandedFdTest, ANumberThatNoLongerNamesTheFolderGivenIsNotOpened) {
    TableThread giver(true);
    HandedFd handed;
    giver.call([&] {
        UniqueFd fd = openFolder("a");
        const int number = fd.get();
        handed = HandedFd(std::move(fd));
        // Behind the hand-over's back, the number now names another folder.
        const UniqueFd other = openFolder("b");
        // dup2 closes what `number` named and puts folder "b" there, so the number stays open but
        // its identity changes.
        ASSERT_EQ(::dup2(other.get(), number), number);
    });
    // Cleared so that the ESTALE below can only come from take().
    errno = 0;
    const UniqueFd fd = handed.take();
    EXPECT_FALSE(fd.valid()) << "opened the folder that took the number's place";
    EXPECT_EQ(errno, ESTALE);
}

TEST(WorkPoolTables, ThreadsThePoolStartsHaveTablesOfTheirOwnAndWorkerZeroKeepsTheCallers) {
    // Four tasks held until all four run side by side, so four workers run them.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const UniqueFd readEnd(fds[0]);
    const UniqueFd writeEnd(fds[1]);
    for (const WorkPool::Tables tables : {WorkPool::Tables::own, WorkPool::Tables::shared}) {
        const bool own = tables == WorkPool::Tables::own;
        SCOPED_TRACE(own ? "own tables" : "shared table");
        constexpr int count = 4;
        WorkPool pool(count, {}, tables);
        std::mutex lock;
        std::condition_variable allIn;
        int started = 0;
        std::set<int> privateWorkers;
        std::set<int> pipeSeenBy;
        for (int i = 0; i < count; ++i)
            pool.add([&] {
                // Looked at first, before the task opens anything of its own.
                const bool seesPipe = ::fcntl(writeEnd.get(), F_GETFD) >= 0;
                // Guards the two sets and the counter, which all four workers write.
                std::unique_lock guard(lock);
                const int worker = pool.currentWorker();
                if (FdTable::current()->isPrivate())
                    privateWorkers.insert(worker);
                if (seesPipe)
                    pipeSeenBy.insert(worker);
                ++started;
                allIn.notify_all();
                // Waiting releases the lock so the others can enter. No worker can come back for a
                // second task before all four have started; the 20 s limit turns a missing worker
                // into a failed check instead of a hang.
                allIn.wait_for(guard, std::chrono::seconds(20), [&] { return started == count; });
            });
        pool.run();
        // Where private tables do not work, a pool asked for them is expected to behave like the
        // shared case: no private worker, and the pipe visible to all four.
        if (own && FdTable::privateTablesWork()) {
            EXPECT_EQ(privateWorkers, (std::set<int>{1, 2, 3}));
            // A pipe the program holds is not held open by the walk's threads.
            EXPECT_EQ(pipeSeenBy, std::set<int>{0});
        } else {
            EXPECT_EQ(privateWorkers, std::set<int>{});
            EXPECT_EQ(pipeSeenBy, (std::set<int>{0, 1, 2, 3}));
        }
    }
}
