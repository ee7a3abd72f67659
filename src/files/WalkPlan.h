#pragma once

#include <cstddef>

// How one walk spreads over threads within the process's descriptors: each
// thread walks with a chain of its own, and a folder handed from one thread
// to another waits with its descriptor open.
struct WalkPlan {
    int threads = 1;
    // The bound of each thread's chain.
    std::size_t maxOpen = 2;

    // For `wanted` threads (0: WorkPool::threadCount()), each opening
    // `perThread` descriptors besides its chain (a file it reads). Fewer
    // threads when the descriptor limit leaves too little room for them:
    // together they keep to half of it, the rest being the process's.
    static WalkPlan make(int wanted, std::size_t perThread);
};
