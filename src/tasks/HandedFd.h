#pragma once

#include "base/UniqueFd.h"
#include "tasks/FdTable.h"

#include <memory>

#include <sys/types.h>

// An open folder one thread hands to another, whose descriptor table may be
// a different one (FdTable). The number is never exposed: the thread that
// takes the folder gets a descriptor of its own table (the same number when
// the tables are the same, otherwise the very folder reopened through the
// giver's /proc entry and checked to be the one given), and the number goes
// back to the giver's table, to be closed there. Dropped untaken, it goes
// back the same way, whatever thread drops it.
class HandedFd {
public:
    HandedFd() = default;
    // Takes `folder`, open on the calling thread. Closes what was given back
    // to this thread's table first, so a thread that hands folders out all
    // along holds no more of them open than are waiting to be taken.
    explicit HandedFd(UniqueFd folder);
    ~HandedFd() { reset(); }
    HandedFd(HandedFd&& other) noexcept;
    HandedFd& operator=(HandedFd&& other) noexcept;
    HandedFd(const HandedFd&) = delete;
    HandedFd& operator=(const HandedFd&) = delete;

    bool valid() const { return m_number >= 0; }
    // The folder as a descriptor of the calling thread's table; invalid,
    // with errno set, when it cannot be had (ESTALE: not the folder given).
    // Empties this.
    UniqueFd take();
    // The same, leaving this as it is, for several threads to open one
    // folder given once.
    UniqueFd open() const;

private:
    void reset();

    std::shared_ptr<FdTable> m_table;
    int m_number = -1;
    pid_t m_thread = 0; // the giver, whose /proc entry reopens the folder
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
