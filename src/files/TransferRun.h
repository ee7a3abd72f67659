#pragma once

#include "files/BranchBudget.h"
#include "files/FolderChain.h"
#include "files/LowPriority.h"
#include "files/TransferEngine.h"
#include "tasks/WorkPool.h"

#include <atomic>
#include <cstddef>
#include <mutex>

// What the threads of one transfer share.
struct TransferEngine::Run {
    Run(int threadCount, qint64 total)
        : workers(threadCount, LowPriority::applyToThisThread)
        , budget(BranchBudget::of(threadCount, 2 * FolderChain::shareOfLimit(), 2, 4))
        , bytesTotal(total) {}

    // Whether a branch may be made now: a thread to take it soon and
    // descriptors to spare.
    bool roomForBranch() const {
        return branches.load() < budget.maxBranches && workers.queued() < workers.threads();
    }

    WorkPool workers;
    // Each branch: two folder chains, and a file open on each side.
    const BranchBudget budget;
    std::atomic<int> branches{0};
    // A cancel answered to a question, or seen by any thread: all stop.
    std::atomic<bool> stopped{false};
    std::atomic<qint64> bytes{0};
    const qint64 bytesTotal;
    // Progress, error lines and kept attributes.
    std::mutex lock;
    // One question at a time.
    std::mutex asking;
};
