#include "files/TreeRemoval.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/BranchBudget.h"
#include "files/DirectoryReader.h"
#include "files/FolderChain.h"
#include "files/HandedFolder.h"
#include "files/LowPriority.h"
#include "tasks/WorkPool.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// What the threads of one removal share.
struct Removal {
    Removal(const std::function<bool()>& cancelled, int threads)
        : isCancelled(cancelled)
        // Each branch: one folder chain.
        , budget(BranchBudget::of(threads, FolderChain::shareOfLimit(), 1, 0)) {
        // 0: on the calling thread, as callers other than the engine want.
        if (threads > 0)
            workers = std::make_unique<WorkPool>(threads, LowPriority::applyToThisThread);
    }

    bool roomForBranch() const {
        return workers && branches.load() < budget.maxBranches &&
               workers->queued() < workers->threads();
    }
    bool cancelled() const { return stopped.load() || (isCancelled && isCancelled()); }
    void note(int err) {
        int none = 0;
        firstError.compare_exchange_strong(none, err);
    }

    const std::function<bool()>& isCancelled;
    const BranchBudget budget;
    std::atomic<int> branches{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> firstError{0};
    // Last, so its threads end before what they share goes.
    std::unique_ptr<WorkPool> workers;
};

class Remover {
public:
    // `folder` is the open folder holding what is to go.
    Remover(UniqueFd folder, Removal& removal, std::size_t maxOpen)
        : m_removal(removal)
        , m_chain(maxOpen) {
        if (!m_chain.start(std::move(folder)))
            throw Error::posix(errno);
    }

    // Removes `name` in the folder the walk is in, whatever it is.
    void remove(const QByteArray& name, unsigned char type) {
        if (!removeNonFolder(name, type))
            return;
        enter(name);
        while (!m_folders.empty()) {
            Folder& folder = m_folders.back();
            if (folder.next < folder.children.size()) {
                const Child& child = folder.children[folder.next++];
                // A copy: entering adds a folder, which may move this one.
                const QByteArray childName = child.name;
                if (removeNonFolder(childName, child.type))
                    enter(childName);
                continue;
            }
            if (m_removal.workers)
                m_removal.workers->waitFor(folder.handedOver);
            const QByteArray done = std::move(folder.name);
            m_folders.pop_back();
            // Without its parent the walk cannot go on: fd() throws, which ends it.
            m_chain.pop();
            if (::unlinkat(m_chain.fd(), done.constData(), AT_REMOVEDIR) != 0)
                note(errno);
        }
    }

    // Waits for the branches this walk handed over, however it ended.
    void waitForBranches() {
        if (m_removal.workers)
            m_removal.workers->waitFor(m_branches);
    }

private:
    struct Child {
        std::uint64_t inode;
        unsigned char type;
        QByteArray name;
    };
    struct Folder {
        QByteArray name;
        std::vector<Child> children;
        std::size_t next = 0;
        // Its subfolders being removed by other threads.
        WorkPool::Counter handedOver;
    };

    // Unlinks `name` unless it is a folder; true when it is one (to be entered).
    bool removeNonFolder(const QByteArray& name, unsigned char type) {
        if (type == DT_DIR)
            return true;
        if (::unlinkat(m_chain.fd(), name.constData(), 0) == 0)
            return false;
        // EISDIR: the entry turned out to be a folder (DT_UNKNOWN, or a race).
        if (errno != EISDIR && errno != EPERM) {
            note(errno);
            return false;
        }
        struct stat st;
        if (::fstatat(m_chain.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode)) {
            note(EPERM);
            return false;
        }
        return true;
    }

    // Reads the folder's entries whole before removing any, so removing
    // never disturbs the reading.
    void enter(const QByteArray& name) {
        if (m_removal.cancelled())
            throw Cancelled();
        // Deep down, a tree is a chain with little beside it to share, and
        // every branch carries the folders above it: nothing is handed over.
        if (!m_folders.empty() && m_depthAbove + m_chain.size() < HandedFolder::deepest &&
            m_removal.roomForBranch() && handOver(name))
            return;
        // A folder the walk is already inside (a bind mount of one above)
        // is not walked again.
        if (const int result = m_chain.push(name.constData())) {
            note(result == FolderChain::cycle ? ELOOP : result);
            return;
        }
        Folder folder{name, {}, 0, WorkPool::counter()};
        try {
            DirectoryReader reader(m_chain.fd(), m_buffer);
            DirectoryReader::Entry entry;
            while (reader.next(entry))
                folder.children.push_back({entry.inode, entry.type, reader.name(entry)});
        } catch (const Error& e) {
            note(e.code());
        }
        // Removed in inode order: on ext4 and similar file systems that
        // walks the inode table instead of jumping about in it, which makes
        // removing a large folder several times faster.
        std::sort(folder.children.begin(), folder.children.end(),
                  [](const Child& a, const Child& b) { return a.inode < b.inode; });
        m_folders.push_back(std::move(folder));
    }

    // Gives the folder `name`, in the one the walk is in, to another
    // thread; false when no descriptor is to spare for it.
    bool handOver(const QByteArray& name) {
        UniqueFd here(::fcntl(m_chain.fd(), F_DUPFD_CLOEXEC, 0));
        if (!here.valid())
            return false;
        auto branch =
            std::make_shared<Remover>(std::move(here), m_removal, m_removal.budget.chainOpen);
        // A bind mount of a folder above is not walked again there either.
        branch->m_chain.enclose(m_chain.insideUpTo(m_chain.size() - 1));
        branch->m_depthAbove = m_depthAbove + m_chain.size();
        ++m_removal.branches;
        Removal& removal = m_removal;
        removal.workers->add(
            [branch, name, &removal] {
                try {
                    branch->remove(name, DT_DIR);
                } catch (const Cancelled&) {
                    removal.stopped = true;
                } catch (const Error& e) {
                    removal.note(e.code());
                }
                branch->waitForBranches();
                --removal.branches;
            },
            {m_folders.back().handedOver, m_branches});
        return true;
    }

    void note(int err) { m_removal.note(err); }

    Removal& m_removal;
    WorkPool::Counter m_branches = WorkPool::counter();
    // The folders between the removal's start and this walk's first one.
    std::size_t m_depthAbove = 0;
    FolderChain m_chain;
    std::vector<Folder> m_folders;
    // One reading buffer for the whole walk, however deep.
    std::vector<char> m_buffer = std::vector<char>(32 * 1024);
};

void removeOn(int folderFd, const QByteArray& name, const std::function<bool()>& isCancelled,
              int threads) {
    // "a/b/.." names the folder a as the kernel resolves it: deleting it
    // would empty a and then fail on a name that is not a's own, and "/"
    // is everything. Refused as rm refuses them.
    QByteArray last = name;
    while (last.endsWith('/'))
        last.chop(1);
    last = last.mid(last.lastIndexOf('/') + 1);
    if (last.isEmpty() || last == "." || last == "..")
        throw Error::wexlo(Error::refused,
                           QStringLiteral("\"/\", \".\" and \"..\" cannot be deleted"));
    struct stat st;
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw Error::posix(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(folderFd, name.constData(), 0) != 0)
            throw Error::posix(errno);
        return;
    }
    // The chain's start is its own; the caller's descriptor stays the caller's.
    UniqueFd start(folderFd == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                        : ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!start.valid())
        throw Error::posix(errno);
    Removal removal(isCancelled, threads);
    Remover remover(std::move(start), removal, FolderChain::shareOfLimit());
    const auto run = [&] {
        try {
            remover.remove(name, DT_DIR);
        } catch (const Cancelled&) {
            removal.stopped = true;
        } catch (const Error& e) {
            removal.note(e.code());
        }
        remover.waitForBranches();
    };
    if (removal.workers) {
        // On the engine's threads at their priority, this one waiting.
        removal.workers->add(run);
        removal.workers->run(WorkPool::Caller::waits);
    } else {
        run();
    }
    if (removal.stopped)
        throw Cancelled();
    if (const int err = removal.firstError.load())
        throw Error::posix(err);
}
} // namespace

void removeTreeAt(int folderFd, const QByteArray& name, const std::function<bool()>& isCancelled) {
    removeOn(folderFd, name, isCancelled, 0);
}

void removeTree(const QByteArray& path, const std::function<bool()>& isCancelled) {
    // The path is the first name: relative to the working folder when not absolute.
    removeOn(AT_FDCWD, path, isCancelled, 0);
}

void removeTree(const QByteArray& path, const std::function<bool()>& isCancelled, int threads) {
    removeOn(AT_FDCWD, path, isCancelled, std::max(threads, 1));
}
