#include "files/FolderSizer.h"

#include "base/Error.h"
#include "base/FileStatus.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/HardLinkSet.h"
#include "files/LowPriority.h"
#include "files/WalkPlan.h"
#include "tasks/WorkPool.h"

#include <QHashFunctions>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How many entries of one folder pass between two cancel checks, so that a
// cancel also lands inside a folder of millions of entries.
constexpr int cancelCheckEvery = 4096;
} // namespace

// Both parts count, because an inode number is unique only within its device.
size_t qHash(const FolderSizer::FileID& id, size_t seed) {
    return qHashMulti(seed, id.device, id.inode);
}

FolderSizer::FolderSizer(bool dedupeHardLinks, CancelQuery isCancelled, std::size_t maxOpen)
    : m_chain(maxOpen)
    , m_dedupeHardLinks(dedupeHardLinks)
    , m_isCancelled(std::move(isCancelled)) {}

FolderSize FolderSizer::measure(const Location& location, bool dedupeHardLinks,
                                const CancelQuery& isCancelled, int threads) {
    const WalkPlan plan = WalkPlan::make(threads, 0);
    if (plan.threads == 1) {
        FolderSizer sizer(dedupeHardLinks, isCancelled);
        return sizer.measure(location.path());
    }
    WorkPool pool(plan.threads, LowPriority::applyToThisThread, plan.tables);
    HardLinkSet links;
    const CancelQuery cancelled = pool.cancelQuery(isCancelled);
    std::vector<std::unique_ptr<FolderSizer>> sizers;
    for (int i = 0; i < plan.threads; ++i)
        sizers.push_back(std::make_unique<FolderSizer>(dedupeHardLinks, cancelled, plan.maxOpen));
    const Take take = [&pool, &sizers](HandedFolder&& handed) {
        // The task owns the descriptor until a worker walks it, or is dropped.
        auto held = std::make_shared<HandedFolder>(std::move(handed));
        pool.add([&pool, &sizers, held] {
            sizers[std::size_t(pool.currentWorker())]->measureHanded(std::move(*held));
        });
    };
    for (const auto& sizer : sizers)
        sizer->share(&links, &pool, take);
    // Whichever worker takes the start walks it with its own sizer.
    pool.add([&] { sizers[std::size_t(pool.currentWorker())]->measure(location.path()); });
    pool.run();
    FolderSize total;
    for (std::size_t i = 0; i < sizers.size(); ++i) {
        const FolderSize& part = sizers[i]->result();
        total.logical += part.logical;
        total.allocated += part.allocated;
        total.files += part.files;
        total.folders += part.folders;
        total.unreadable += part.unreadable;
        total.errors += part.errors;
    }
    // The threads' lines in an order that does not depend on which took what.
    std::sort(total.errors.begin(), total.errors.end());
    return total;
}

void FolderSizer::share(HardLinkSet* links, WorkPool* pool, Take take) {
    m_links = links;
    m_pool = pool;
    m_take = std::move(take);
}

FolderSize FolderSizer::measure(const QByteArray& path) {
    // A sizer that shares its work keeps what the handed folders added.
    if (!m_pool)
        m_result = {};
    m_seen.clear();
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return m_result;
    if (S_ISDIR(st.st_mode)) {
        scan(path, false);
    } else if (S_ISLNK(st.st_mode)) {
        if (FileStatus::isFolder(path))
            scan(path, true);
    } else {
        m_result.files = 1;
        m_result.logical = st.st_size;
        m_result.allocated = qint64(st.st_blocks) * 512;
    }
    return m_result;
}

void FolderSizer::scan(const QByteArray& start, bool followLink) {
    if (cancelled())
        return;
    ++m_result.folders;
    m_start = start;
    m_chain.clear();
    UniqueFd fd(::open(start.constData(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
    if (!fd.valid() || !m_chain.start(std::move(fd))) {
        const int err = errno;
        if (err == EACCES || err == EPERM)
            ++m_result.unreadable;
        else
            fail({}, Error::posix(err).description());
        return;
    }
    walk();
}

void FolderSizer::measureHanded(HandedFolder&& handed) {
    if (cancelled())
        return;
    m_start = handed.path;
    UniqueFd fd = handed.fd.take();
    if (!fd.valid()) {
        // Reopened on this thread's table: it may have become unreadable,
        // or gone, since it was opened.
        const int err = errno;
        if (err == ENOENT)
            return;
        ++m_result.folders;
        if (err == EACCES || err == EPERM)
            ++m_result.unreadable;
        else
            fail({}, Error::posix(err).description());
        return;
    }
    if (!m_chain.start(std::move(fd))) {
        fail({}, Error::posix(errno).description());
        return;
    }
    m_chain.enclose(handed.inside);
    // Counted here, as the thread that opened it would have on entering it.
    ++m_result.folders;
    walk();
}

void FolderSizer::shareWork() {
    // Levels above m_shareFrom have nothing left to hand; none deeper than
    // HandedFolder::deepest is looked at, so a chain of folders costs no
    // walk down its whole depth per step.
    const std::size_t levels = std::min(m_levels.size(), HandedFolder::deepest);
    std::size_t& index = m_shareFrom;
    while (m_pool->wantsWork()) {
        while (index < levels && m_levels[index].next == m_levels[index].end)
            ++index;
        if (index == levels)
            return;
        Level& level = m_levels[index];
        const QByteArray name(m_names.data() + m_pending[level.next++]);
        const QByteArray below = m_chain.relativePath(index);
        QByteArray folder = m_start;
        if (!below.isEmpty()) {
            if (!folder.endsWith('/'))
                folder += '/';
            folder += below;
        }
        HandedFolder handed;
        int result;
        try {
            result = HandedFolder::open(m_chain, index, name.constData(), folder, handed);
        } catch (const Error& e) {
            // The folder holding the rest of these subfolders is gone.
            failAt(index, {}, e.description());
            level.next = level.end;
            continue;
        }
        if (result == 0)
            m_take(std::move(handed));
        else
            notEntered(result, name, index);
    }
}

void FolderSizer::notEntered(int result, const QByteArray& name, std::size_t index) {
    switch (result) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        // No longer a folder (gone, or swapped for a link): nothing to count.
        break;
    case EACCES:
    case EPERM:
        ++m_result.folders;
        ++m_result.unreadable;
        break;
    case FolderChain::cycle:
        failAt(index, name, QStringLiteral("a mount here leads back to a folder above it"));
        break;
    default:
        ++m_result.folders;
        failAt(index, name, Error::posix(result).description());
        break;
    }
}

void FolderSizer::walk() {
    m_shareFrom = 0;
    m_levels.clear();
    m_pending.clear();
    m_names.clear();
    readFolder();
    while (!m_levels.empty()) {
        if (m_pool && !cancelled())
            shareWork();
        Level& level = m_levels.back();
        if (level.next == level.end) {
            leave();
            continue;
        }
        if (cancelled())
            break;
        // Entering a folder may move m_names: the name is copied first.
        const QByteArray name(m_names.data() + m_pending[level.next++]);
        int result = 0;
        try {
            result = m_chain.push(name.constData());
        } catch (const Error& e) {
            // The folder holding the rest of these subfolders is gone.
            fail({}, e.description());
            m_levels.back().next = m_levels.back().end;
            continue;
        }
        if (result == 0) {
            ++m_result.folders;
            readFolder();
        } else {
            notEntered(result, name, m_chain.size() - 1);
        }
    }
    m_chain.clear();
}

void FolderSizer::readFolder() {
    const int fd = m_chain.fd();
    const dev_t device = m_chain.device();
    Level level{m_pending.size(), 0, m_names.size()};
    // Made by the thread that reads, when it first does.
    if (m_buffer.empty())
        m_buffer.resize(DirectoryReader::defaultBufferSize);
    DirectoryReader reader(fd, m_buffer);
    DirectoryReader::Entry entry;
    int sinceCheck = 0;
    try {
        while (reader.next(entry)) {
            if (++sinceCheck == cancelCheckEvery) {
                sinceCheck = 0;
                if (cancelled())
                    break;
            }
            struct stat st;
            if (::fstatat(fd, entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // An entry that vanished since the folder was read adds nothing.
                const int err = errno;
                if (err != ENOENT)
                    fail(QByteArray(entry.name), Error::posix(err).description());
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                // A different device means a mount point: not entered.
                if (st.st_dev == device) {
                    m_pending.push_back(m_names.size());
                    m_names.insert(m_names.end(), entry.name, entry.name + entry.nameLength + 1);
                }
                continue;
            }
            ++m_result.files;
            if (S_ISLNK(st.st_mode))
                continue;
            if (m_dedupeHardLinks && st.st_nlink > 1) {
                const FileID id{std::int32_t(st.st_dev), std::uint64_t(st.st_ino)};
                const bool first = m_links ? m_links->insert(std::uint64_t(st.st_dev), id.inode)
                                           : !m_seen.contains(id);
                if (!first) {
                    --m_result.files;
                    continue;
                }
                if (!m_links)
                    m_seen.insert(id);
            }
            m_result.logical += st.st_size;
            m_result.allocated += qint64(st.st_blocks) * 512;
        }
    } catch (const Error& e) {
        if (e.isPosix(EACCES) || e.isPosix(EPERM))
            ++m_result.unreadable;
        else
            fail({}, e.description());
    }
    level.end = m_pending.size();
    m_levels.push_back(level);
}

void FolderSizer::leave() {
    const Level level = m_levels.back();
    m_levels.pop_back();
    m_shareFrom = std::min(m_shareFrom, m_levels.size());
    // A folder's subfolders follow those of the folder holding it.
    m_pending.resize(m_levels.empty() ? 0 : m_levels.back().end);
    m_names.resize(level.names);
    m_chain.pop();
}

// The line names the chain's deepest folder, or its entry `name`.
void FolderSizer::fail(const QByteArray& name, const QString& description) {
    failAt(m_chain.empty() ? 0 : m_chain.size() - 1, name, description);
}

void FolderSizer::failAt(std::size_t index, const QByteArray& name, const QString& description) {
    QByteArray path = m_start;
    const QByteArray below = m_chain.empty() ? QByteArray() : m_chain.relativePath(index);
    for (const QByteArray& part : {below, name}) {
        if (part.isEmpty())
            continue;
        if (!path.endsWith('/'))
            path += '/';
        path += part;
    }
    m_result.errors.append(Location::local(path).displayPath() + QStringLiteral(": ") +
                           description);
}
