/*
 * Finds files whose contents differ by hashing both copies of each path and comparing the two
 * sums. differing gives the pool one checksum task per path and side, and compares the results
 * after the pool's run has returned. The tasks share a vector of sums, in which each writes its
 * own slot, and an atomic byte count that feeds the progress.
 */
#include "sync/ContentCheck.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/LowPriority.h"
#include "sync/LocalTree.h"
#include "tasks/TaskContext.h"
#include "tasks/WorkPool.h"

#include <QCryptographicHash>
#include <QString>

#include <atomic>
#include <cerrno>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace ContentCheck {

QByteArray checksum(const QByteArray& root, const QByteArray& path,
                    const std::function<bool()>& isCancelled,
                    const std::function<void(qint64)>& onBytes) {
    const UniqueFd file(LocalTree::openBelow(root, path, O_RDONLY));
    if (!file.valid())
        throw Error::posix(errno, QString::fromUtf8(root + '/' + path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // 1 << 18 is 262144 bytes, the most one read takes between two looks at isCancelled, so a
    // cancel need not wait for the end of a large file.
    std::vector<char> buffer(1 << 18);
    for (;;) {
        if (isCancelled())
            throw Cancelled();
        const ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error::posix(errno, QString::fromUtf8(root + '/' + path));
        }
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.data(), n));
        onBytes(n);
    }
    return hash.result();
}

QSet<QByteArray> differing(const QByteArray& leftRoot, const QByteArray& rightRoot,
                           const QByteArrayList& paths, TaskContext& context, int threads) {
    const qsizetype count = paths.size();
    // Path i has its left sum at 2 * i and its right one at 2 * i + 1: path 3 uses slots 6 and 7.
    // The vector gets its full size before the tasks run, as growing it would move slots that
    // threads write to.
    std::vector<QByteArray> sums(std::size_t(count) * 2);
    std::atomic<qint64> bytes{0};
    WorkPool pool(threads > 0 ? threads : WorkPool::threadCount(), LowPriority::applyToThisThread);
    const std::function<bool()> cancelled =
        pool.cancelQuery([&context] { return context.checkpoint(); });
    const auto onBytes = [&](qint64 n) { context.progress.setBytesDone(bytes += n); };
    for (qsizetype i = 0; i < count; ++i) {
        for (int side = 0; side < 2; ++side) {
            pool.add([&, i, side] {
                sums[std::size_t(i) * 2 + std::size_t(side)] =
                    checksum(side == 0 ? leftRoot : rightRoot, paths[i], cancelled, onBytes);
            });
        }
    }
    pool.run();
    // A cancelled run can leave slots unfilled, so this test must come before the sums are
    // compared.
    if (context.isCancelled())
        throw Cancelled();
    QSet<QByteArray> result;
    for (qsizetype i = 0; i < count; ++i) {
        if (sums[std::size_t(i) * 2] != sums[std::size_t(i) * 2 + 1])
            result.insert(paths[i]);
    }
    return result;
}

} // namespace ContentCheck
