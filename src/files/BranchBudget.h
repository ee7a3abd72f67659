#pragma once

#include <cstddef>

// How many walks a tree operation may hand to other threads at once, and how
// many folders each may hold open, so that together they stay within half of
// the descriptors the process may open besides those of the first walk
// (`trunk`). Each branch holds `chains` folder chains and `extra` more
// descriptors (the files it copies). Fewer branches rather than short
// chains: a chain of few descriptors reopens its folders again and again on
// a deep tree. No branches at all on one thread or when nothing is to spare.
struct BranchBudget {
    int maxBranches = 0;
    std::size_t chainOpen = 8;

    static BranchBudget of(int threads, std::size_t trunk, std::size_t chains, std::size_t extra);
};
