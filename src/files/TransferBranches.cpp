// Handing parts of a walk over to the engine's other threads.
#include "files/TransferEngine.h"

#include "base/UniqueFd.h"
#include "files/TransferRun.h"
#include "files/TransferWalk.h"

#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>

std::shared_ptr<TransferEngine::Walk> TransferEngine::branch(Walk& walk) {
    if (!m_run->roomForBranch())
        return nullptr;
    UniqueFd source(::fcntl(walk.sources.fd(), F_DUPFD_CLOEXEC, 0));
    UniqueFd destination(::fcntl(walk.destinations.fd(), F_DUPFD_CLOEXEC, 0));
    // Short of descriptors: this thread goes on with the work itself.
    if (!source.valid() || !destination.valid())
        return nullptr;
    return std::make_shared<Walk>(walk, std::move(source), std::move(destination),
                                  m_run->budget.chainOpen);
}

// The branch counts for the folder the walk is in (which is left only once
// it has ended) and for the walk (which ends only once it has).
void TransferEngine::handOver(Walk& walk, std::function<void()> work) {
    std::vector<WorkPool::Counter> counters{walk.branches};
    if (!walk.folders.empty())
        counters.push_back(walk.folders.back().handedOver);
    ++m_run->branches;
    m_run->workers.add(
        [this, work = std::move(work)] {
            work();
            --m_run->branches;
        },
        std::move(counters));
}

void TransferEngine::runBranch(Walk& branch, const QByteArray& name,
                               const std::function<void()>& work) {
    try {
        checkCancelled();
        work();
    } catch (const Cancelled&) {
        m_run->stopped = true;
    } catch (const Error& e) {
        addError(name, e.description());
    }
    m_run->workers.waitFor(branch.branches);
}

void TransferEngine::enterOrHandOver(Walk& walk, const QByteArray& name,
                                     const QByteArray& destinationName, const struct stat& seen,
                                     const struct stat* mergeInto) {
    const std::shared_ptr<Walk> other = branch(walk);
    if (!other) {
        enterFolders(walk, name, destinationName, seen, mergeInto);
        return;
    }
    const std::optional<struct stat> merge =
        mergeInto ? std::optional<struct stat>(*mergeInto) : std::nullopt;
    handOver(walk, [this, other, name, destinationName, seen, merge] {
        runBranch(*other, name, [&] {
            enterFolders(*other, name, destinationName, seen, merge ? &*merge : nullptr);
            // Ends by leaving the folder, whose failure is thrown: the
            // branch's own line, as for any entry.
            walkFolders(*other);
        });
    });
}

void TransferEngine::fileOrHandOver(Walk& walk, const QByteArray& name, const struct stat& st,
                                    const QByteArray& destinationName, bool replacingFolder,
                                    bool destinationMissing) {
    std::shared_ptr<Walk> other;
    if (S_ISREG(st.st_mode) && st.st_size >= largeFile)
        other = branch(walk);
    if (!other) {
        transferFile(walk, name, st, destinationName, replacingFolder, destinationMissing);
        return;
    }
    handOver(walk, [=, this] {
        runBranch(*other, name, [&] {
            transferFile(*other, name, st, destinationName, replacingFolder, destinationMissing);
        });
    });
}
