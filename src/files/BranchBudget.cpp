#include "files/BranchBudget.h"

#include "files/FolderChain.h"

#include <algorithm>

#include <sys/resource.h>

BranchBudget BranchBudget::of(int threads, std::size_t trunk, std::size_t chains,
                              std::size_t extra) {
    BranchBudget budget;
    if (threads < 2)
        return budget;
    struct rlimit limit;
    std::size_t spare = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        spare = std::min<std::size_t>(limit.rlim_cur, 1 << 16);
    if (spare / 2 <= trunk)
        return budget;
    spare = spare / 2 - trunk;
    const auto cost = [&](std::size_t chain) { return chains * chain + extra; };
    const std::size_t count = std::size_t(threads);
    // A chain shorter than this reopens its folders so often on a deep tree
    // (each from the nearest one still open) that one thread is faster.
    constexpr std::size_t shortestChain = 8;
    std::size_t chain = FolderChain::defaultMaxOpen / 2;
    if (spare / cost(chain) < count)
        chain = std::max<std::size_t>((spare / count - std::min(spare / count, extra)) / chains,
                                      shortestChain);
    budget.chainOpen = chain;
    budget.maxBranches = int(std::min(count * 2, spare / cost(chain)));
    return budget;
}
