#include "tasks/FdTable.h"

#include "base/UniqueFd.h"

#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

namespace {
std::shared_ptr<FdTable> processTable() {
    static const auto table = std::make_shared<FdTable>(false);
    return table;
}

thread_local std::shared_ptr<FdTable> currentTable;
} // namespace

std::shared_ptr<FdTable> FdTable::current() {
    return currentTable ? currentTable : (currentTable = processTable());
}

// Without a copy of the pointer: every pool thread asks before each task,
// and a copy would count on the one process table's counter from all of them.
FdTable& FdTable::here() {
    return currentTable ? *currentTable : *(currentTable = processTable());
}

void FdTable::inherit(std::shared_ptr<FdTable> from) {
    currentTable = std::move(from);
}

bool FdTable::makePrivate() {
    // One call unshares and leaves out everything from 3 up: the kernel
    // copies only the standard descriptors, however many the process has.
    if (::close_range(3, ~0U, CLOSE_RANGE_UNSHARE) != 0)
        return false;
    currentTable = std::make_shared<FdTable>(true);
    return true;
}

bool FdTable::privateTablesWork() {
    static const bool works = [] {
        bool ok = false;
        std::thread probe([&ok] {
            if (!makePrivate())
                return;
            // A folder reopened through the thread's own /proc entry, as
            // another thread would: /proc may be missing or hide it.
            const UniqueFd root(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!root.valid())
                return;
            char path[64];
            std::snprintf(path, sizeof path, "/proc/self/task/%d/fd/%d", int(::gettid()),
                          root.get());
            ok = UniqueFd(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)).valid();
        });
        probe.join();
        return ok;
    }();
    return works;
}

void FdTable::giveBack(int number) {
    if (&here() == this) {
        ::close(number);
        return;
    }
    std::lock_guard guard(m_lock);
    m_givenBack.push_back(number);
    m_anyGivenBack.store(true, std::memory_order_release);
}

void FdTable::closeGivenBack() {
    here().closeQueued();
}

void FdTable::closeQueued() {
    if (!m_anyGivenBack.load(std::memory_order_acquire))
        return;
    std::vector<int> numbers;
    {
        std::lock_guard guard(m_lock);
        numbers.swap(m_givenBack);
        m_anyGivenBack.store(false, std::memory_order_relaxed);
    }
    for (const int number : numbers)
        ::close(number);
}
