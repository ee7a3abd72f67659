#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The descriptor table a thread opens and closes descriptors in. A thread
// shares the process's table until it takes one of its own (makePrivate), so
// that its opens and closes no longer wait on the lock of the table every
// other thread uses. A descriptor number then means something only in the
// table it was opened in: one handed to a thread on another table is
// reopened there (HandedFd), and the number goes back to its own table to be
// closed by a thread on it, never closed where it names something else.
//
// Code running on a thread with a table of its own reaches none of the
// process's descriptors: it passes results on through memory, not through
// a pipe, a file or a Qt event posted to another thread (whose wake-up
// writes to a descriptor of the process). fcntl record locks belong to a
// table too; flock and open-file-description locks do not.
class FdTable {
public:
    // The calling thread's table.
    static std::shared_ptr<FdTable> current();

    // Records that the calling thread, just started, shares `from`, the
    // table of the thread that started it (a thread starts on its maker's
    // table, private or not). Pool threads do it first thing; a thread
    // started otherwise from one with a table of its own shares that table
    // without knowing it, and must not take or give a HandedFd.
    static void inherit(std::shared_ptr<FdTable> from);
    // Gives the calling thread a table of its own holding only the standard
    // descriptors (0 to 2): none of the process's other descriptors is kept
    // open by it, so a pipe closed or a device unmounted elsewhere is not
    // held by a walk. Should the kernel refuse, the thread stays on the
    // table it had. Returns whether the table is now private.
    static bool makePrivate();

    // Whether threads here can take private tables and reopen each other's
    // descriptors (checked once, on a thread started for it).
    static bool privateTablesWork();

    // Closes `number` if the calling thread is on this table; otherwise
    // queues it for a thread on this table (closeGivenBack).
    void giveBack(int number);
    // Closes what was given back to the calling thread's table.
    static void closeGivenBack();

    bool isPrivate() const { return m_private; }

    explicit FdTable(bool isPrivate)
        : m_private(isPrivate) {}
    FdTable(const FdTable&) = delete;
    FdTable& operator=(const FdTable&) = delete;

private:
    static FdTable& here();
    void closeQueued();

    const bool m_private;
    std::atomic<bool> m_anyGivenBack{false};
    std::mutex m_lock;
    std::vector<int> m_givenBack;
};
