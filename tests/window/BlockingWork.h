#pragma once

#include "jobs/Job.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// Job work that runs until `release` is set or the job is cancelled; `release`
// is shared, so the work may outlive the test's scope safely.
inline Job::Work blockingWork(std::shared_ptr<std::atomic<bool>> release) {
    return [release](TaskContext& context) -> QStringList {
        while (!*release) {
            context.checkCancelled();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    };
}

// Work that runs until the job is cancelled.
inline Job::Work untilCancelled() {
    return blockingWork(std::make_shared<std::atomic<bool>>(false));
}
