#include "files/WalkPlan.h"

#include "files/FolderChain.h"
#include "tasks/FdTable.h"

#include <algorithm>

#include <sys/resource.h>

namespace {
constexpr std::size_t shortestChain = 16;
} // namespace

WalkPlan WalkPlan::make(int wanted, std::size_t perThread) {
    WalkPlan plan;
    plan.threads = std::max(1, wanted > 0 ? wanted : WorkPool::threadCount());
    plan.maxOpen = FolderChain::defaultMaxOpen;
    if (plan.threads == 1)
        return plan;
    struct rlimit limit;
    const bool limited = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    const std::size_t room = limited ? std::size_t(limit.rlim_cur / 2) : 0;
    // A thread needs a chain of at least 16, its own descriptors and one for
    // a folder handed to it. A shorter chain reopens its folders from the
    // nearest one still open at every step back up, which on a deep tree
    // costs more than the other threads win (30,000 levels under a limit of
    // 64 took minutes on five threads with chains of 4): one thread then.
    // So many threads at most with tables of their own too: under a limit
    // that tight a walk is seldom wide enough to share.
    const std::size_t least = shortestChain + perThread + 1;
    if (limited)
        plan.threads = int(std::min<std::size_t>(std::size_t(plan.threads), room / least));
    if (plan.threads <= 1) {
        plan.threads = 1;
        return plan;
    }
    // Asked only once more than one thread is to run: the first answer
    // starts a thread to find out.
    if (FdTable::privateTablesWork())
        plan.tables = WorkPool::Tables::own;
    if (!limited)
        return plan;
    // Each table holds, besides the chain, the thread's own descriptors and
    // the folders it handed out and has not closed yet: about one per
    // thread at most, since a folder is handed only to a thread that waits
    // for one and each hand-over first closes those taken since the last.
    const std::size_t each = plan.tables == WorkPool::Tables::own
                                 ? room - perThread - std::size_t(plan.threads)
                                 : room / std::size_t(plan.threads) - perThread - 1;
    plan.maxOpen = std::clamp<std::size_t>(each, shortestChain, FolderChain::defaultMaxOpen);
    return plan;
}
