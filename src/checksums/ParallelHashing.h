#pragma once

#include "checksums/FileHasher.h"

#include <functional>

class TaskContext;

// Spreads `count` hashing tasks over the engine's threads (WorkPool), each
// thread at low priority with a hasher of its own, and feeds the task's
// progress with the bytes hashed. A cancel through `context` stops every
// thread at its next read; run() then throws Cancelled. A paused context
// holds every thread at its next read.
namespace ParallelHashing {
// `hashOne(index, hasher, isCancelled, done)` runs once for every index
// from 0 to count - 1, on any thread, several at once; it catches its own
// failures. `threads` 0 means every core the setting allows.
using HashOne =
    std::function<void(int index, FileHasher& hasher, const FileHasher::CancelQuery& isCancelled,
                       std::atomic<qint64>& done)>;
void run(int count, int threads, TaskContext& context, const HashOne& hashOne);
} // namespace ParallelHashing
