#include "files/FolderChain.h"

#include "base/Error.h"
#include "files/DirectoryReader.h"

#include <algorithm>
#include <bit>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// O_NONBLOCK: opening must never wait, whatever has taken the name's place.
constexpr int folderFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

std::pair<quint64, quint64> identity(dev_t device, ino_t inode) {
    return {quint64(device), quint64(inode)};
}

Error replaced() {
    return Error::wexlo(Error::folderReplaced,
                        QStringLiteral("the folder was moved or replaced while it was read"));
}

unsigned char typeOf(int folderFd, const QByteArray& name, unsigned char reported) {
    if (reported != DT_UNKNOWN)
        return reported;
    struct stat st;
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
}
} // namespace

void FolderChain::walk(int topFd, const QByteArrayList& names, const Visit& visit,
                       std::size_t maxOpen) {
    struct Item {
        QByteArray name;
        unsigned char type;
    };
    // The items of one folder of the chain, read whole when it is entered,
    // so a folder whose descriptor is given up needs no reading again.
    struct Level {
        QByteArray path; // relative to the top; empty for the top itself
        std::vector<Item> items;
        std::size_t next = 0;
    };

    FolderChain chain(maxOpen);
    UniqueFd top(::fcntl(topFd, F_DUPFD_CLOEXEC, 0));
    if (!top.valid() || !chain.start(std::move(top)))
        throw Error::posix(errno);
    std::vector<char> buffer(64 * 1024);
    std::vector<Level> levels(1);
    for (const QByteArray& name : names)
        levels.back().items.push_back({name, DT_UNKNOWN});

    while (!levels.empty()) {
        // Asked first also when the level is done: coming back up checks
        // that the folder is still the one that was entered.
        const int fd = chain.fd();
        Level& level = levels.back();
        if (level.next == level.items.size()) {
            levels.pop_back();
            chain.pop();
            continue;
        }
        const Item item = level.items[level.next++];
        const QByteArray path = level.path.isEmpty() ? item.name : level.path + '/' + item.name;
        const unsigned char type = typeOf(fd, item.name, item.type);
        visit(Entry{fd, item.name, path, type});
        if (type != DT_DIR || chain.push(item.name.constData()) != 0)
            continue;
        Level child;
        child.path = path;
        DirectoryReader reader(chain.fd(), buffer);
        DirectoryReader::Entry entry;
        while (reader.next(entry))
            child.items.push_back({reader.name(entry), entry.type});
        levels.push_back(std::move(child));
    }
}

FolderChain::FolderChain(std::size_t maxOpen, int access)
    : m_maxOpen(std::max<std::size_t>(maxOpen, 2))
    , m_folderFlags(access | folderFlags) {}

std::size_t FolderChain::shareOfLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return defaultMaxOpen;
    // A quarter each: two chains leave half the limit to the rest of the process.
    return std::clamp<std::size_t>(std::size_t(limit.rlim_cur / 4), 3, defaultMaxOpen);
}

bool FolderChain::start(UniqueFd folder) {
    clear();
    struct stat st;
    if (::fstat(folder.get(), &st) != 0)
        return false;
    m_inside.insert(identity(st.st_dev, st.st_ino));
    m_frames.push_back({QByteArray(), st.st_dev, st.st_ino, std::move(folder)});
    return true;
}

void FolderChain::clear() {
    m_frames.clear();
    m_open.clear();
    m_inside.clear();
    m_enclosed.clear();
}

FolderChain::Identities FolderChain::insideUpTo(std::size_t index) const {
    Identities inside = m_enclosed;
    for (std::size_t i = 0; i <= index && i < m_frames.size(); ++i)
        inside.insert(identity(m_frames[i].device, m_frames[i].inode));
    return inside;
}

void FolderChain::enclose(const Identities& folders) {
    m_enclosed.unite(folders);
    m_inside.unite(folders);
}

int FolderChain::openEntryAt(std::size_t index, const char* name, int flags) {
    if (!m_frames[index].fd.valid())
        reopen(index);
    return openBelow(index, name, flags);
}

int FolderChain::push(const char* name) {
    const std::size_t parent = m_frames.size() - 1;
    fd();
    UniqueFd child(openBelow(parent, name, m_folderFlags));
    if (!child.valid())
        return errno;
    struct stat st;
    if (::fstat(child.get(), &st) != 0)
        return errno;
    if (m_inside.contains(identity(st.st_dev, st.st_ino)))
        return cycle;
    m_inside.insert(identity(st.st_dev, st.st_ino));
    m_frames.push_back({QByteArray(name), st.st_dev, st.st_ino, std::move(child)});
    m_open.push_back(parent + 1);
    trim(parent + 1);
    return 0;
}

void FolderChain::pop() {
    const std::size_t deepest = m_frames.size() - 1;
    const Frame& frame = m_frames.back();
    m_inside.remove(identity(frame.device, frame.inode));
    if (const auto it = std::find(m_open.begin(), m_open.end(), deepest); it != m_open.end())
        m_open.erase(it);
    m_frames.pop_back();
}

int FolderChain::fd() {
    const std::size_t deepest = m_frames.size() - 1;
    if (!m_frames[deepest].fd.valid())
        reopen(deepest);
    return m_frames[deepest].fd.get();
}

int FolderChain::openEntry(const char* name, int flags) {
    fd();
    return openBelow(m_frames.size() - 1, name, flags);
}

QByteArray FolderChain::relativePath(std::size_t index) const {
    QByteArray path;
    for (std::size_t i = 1; i <= index && i < m_frames.size(); ++i) {
        if (i > 1)
            path += '/';
        path += m_frames[i].name;
    }
    return path;
}

std::size_t FolderChain::openCount() const {
    return m_open.size() + (m_frames.empty() ? 0 : 1);
}

int FolderChain::openBelow(std::size_t parent, const char* name, int flags) {
    if ((flags & O_DIRECTORY) && openCount() >= m_maxOpen)
        closeOne(parent);
    for (;;) {
        const int fd = ::openat(m_frames[parent].fd.get(), name, flags);
        if (fd >= 0)
            return fd;
        // Other code of the process may hold the rest of its descriptors:
        // the walk goes on with fewer of its own rather than fail.
        if ((errno == EMFILE || errno == ENFILE) && closeOne(parent))
            continue;
        return -1;
    }
}

// Closes the open frame whose depth has the fewest trailing zero bits (the
// shallower of equals), never the start and never `keep`. The survivors
// thin out towards the start like the marks of a ruler, so reopening a
// folder costs a few steps from a nearby open one instead of a walk down
// from the start.
void FolderChain::trim(std::size_t keep) {
    while (openCount() > m_maxOpen && closeOne(keep)) {
    }
}

bool FolderChain::closeOne(std::size_t keep) {
    auto victim = m_open.end();
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        if (*it == keep)
            continue;
        if (victim == m_open.end())
            victim = it;
        const int zeros = std::countr_zero(*it);
        const int best = std::countr_zero(*victim);
        if (zeros < best || (zeros == best && *it < *victim))
            victim = it;
    }
    if (victim == m_open.end())
        return false;
    m_frames[*victim].fd.reset();
    *victim = m_open.back();
    m_open.pop_back();
    return true;
}

void FolderChain::reopen(std::size_t index) {
    std::size_t nearest = 0;
    for (const std::size_t open : m_open)
        if (open < index && open > nearest)
            nearest = open;
    for (std::size_t i = nearest + 1; i <= index; ++i) {
        Frame& frame = m_frames[i];
        UniqueFd fd(openBelow(i - 1, frame.name.constData(), m_folderFlags));
        if (!fd.valid()) {
            if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
                throw replaced();
            throw Error::posix(errno);
        }
        struct stat st;
        if (::fstat(fd.get(), &st) != 0)
            throw Error::posix(errno);
        if (st.st_dev != frame.device || st.st_ino != frame.inode)
            throw replaced();
        frame.fd = std::move(fd);
        m_open.push_back(i);
    }
    trim(index);
}
