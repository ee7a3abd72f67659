#pragma once

#include "tasks/WorkPool.h"

#include <cstddef>

// How one walk spreads over threads within the descriptor limit: each
// thread walks with a chain of its own, and a folder handed from one thread
// to another waits with its descriptor open in the giver's table.
//
// The limit (RLIMIT_NOFILE) bounds the descriptors of each table, not of the
// process. With a table per thread (Tables::own), each thread's walk keeps
// to half of it in its own table: its chain, the files it has open and the
// folders it has handed out that are still to be taken and closed (fewer than
// there are threads, as a folder is handed only to a thread that waits for
// one); worker 0 shares its table with the rest of the process, which keeps
// the other half. Without, the threads together keep to half of the one
// table.
struct WalkPlan {
    int threads = 1;
    // The bound of each thread's chain.
    std::size_t maxOpen = 2;
    WorkPool::Tables tables = WorkPool::Tables::shared;

    // For `wanted` threads (0: WorkPool::threadCount()), each opening
    // `perThread` descriptors besides its chain (a file it reads). Fewer
    // threads when the descriptor limit leaves too little room for them.
    static WalkPlan make(int wanted, std::size_t perThread);
};
