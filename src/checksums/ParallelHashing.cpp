/*
 * Queues one task per index on a WorkPool and runs them, sharing a single byte counter among the
 * threads and passing it on to the progress.
 */
#include "checksums/ParallelHashing.h"

#include "base/Error.h"
#include "files/LowPriority.h"
#include "tasks/TaskContext.h"
#include "tasks/WorkPool.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ParallelHashing {

void run(int count, int threads, TaskContext& context, const HashOne& hashOne) {
    if (count <= 0)
        return;
    const int wanted = threads > 0 ? threads : WorkPool::threadCount();
    // No more threads than tasks: 8 wanted for 3 files gives 3.
    WorkPool pool(std::min(wanted, count));
    std::atomic<qint64> done{0};
    // Asking for a cancel also publishes the bytes so far, so the progress moves as often as the
    // hashers ask.
    const std::function<bool()> cancelled = pool.cancelQuery([&context, &done] {
        context.progress.setBytesDone(done.load(std::memory_order_relaxed));
        return context.checkpoint();
    });
    std::vector<std::unique_ptr<FileHasher>> hashers(std::size_t(pool.threads()));
    for (int index = 0; index < count; ++index)
        pool.add([&, index] {
            const int worker = pool.currentWorker();
            // The worker number picks the slot, so each thread keeps to its own hasher and no lock
            // is needed.
            auto& hasher = hashers[std::size_t(worker)];
            if (!hasher) {
                // Each worker's first task: the pool's threads (and the job's
                // own, worker 0) live only for this run, so lowering them
                // once leaves nothing else behind slower.
                LowPriority::applyToThisThread();
                hasher = std::make_unique<FileHasher>();
            }
            if (cancelled())
                throw Cancelled();
            hashOne(index, *hasher, cancelled, done);
        });
    pool.run();
    if (cancelled())
        throw Cancelled();
    // Bytes read after the last query have not been published yet.
    context.progress.setBytesDone(done.load());
}

} // namespace ParallelHashing
