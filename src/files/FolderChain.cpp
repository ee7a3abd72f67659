#include "files/FolderChain.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>

FolderChain::FolderChain(int top, int openFlags, std::size_t maxOpen)
    : m_top(top)
    , m_openFlags(openFlags)
    // The folder being left and its parent are open at once while climbing.
    , m_maxOpen(std::max<std::size_t>(maxOpen, 2)) {}

FolderChain::FolderChain(UniqueFd top, int openFlags, std::size_t maxOpen)
    : FolderChain(top.get(), openFlags, maxOpen) {
    m_ownedTop = std::move(top);
}

Error FolderChain::movedFolder() {
    return Error::wexlo(Error::refused,
                        QStringLiteral("a folder was moved or replaced while it was worked on"));
}

std::size_t FolderChain::openLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 64;
    return std::clamp<std::size_t>(std::size_t(limit.rlim_cur / 16), 4, 64);
}

int FolderChain::fd() const {
    return m_frames.empty() ? m_top : m_frames.back().fd.get();
}

UniqueFd FolderChain::open(int parent, const QByteArray& name, struct stat& st) const {
    UniqueFd fd(
        ::openat(parent, name.constData(), m_openFlags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        throw Error::posix(errno);
    if (::fstat(fd.get(), &st) != 0)
        throw Error::posix(errno);
    if (!S_ISDIR(st.st_mode))
        throw Error::posix(ENOTDIR);
    return fd;
}

struct stat FolderChain::enter(const QByteArray& name) {
    // The current folder stays open: with at least two open, the highest is another.
    if (m_frames.size() - m_firstOpen >= m_maxOpen)
        m_frames[m_firstOpen++].fd.reset();
    struct stat st;
    UniqueFd opened = open(fd(), name, st);
    const FileIdentity id = FileIdentity::of(st);
    m_frames.push_back({std::move(opened), name, id});
    ++m_identities[id];
    return st;
}

void FolderChain::leave() {
    Frame child = std::move(m_frames.back());
    m_frames.pop_back();
    if (--m_identities[child.id] == 0)
        m_identities.remove(child.id);
    if (m_firstOpen > m_frames.size())
        m_firstOpen = m_frames.size();
    if (!m_frames.empty() && m_firstOpen == m_frames.size())
        reopenLast(child.fd.get());
}

void FolderChain::reopenLast(int childFd) {
    const std::size_t last = m_frames.size() - 1;
    struct stat st;
    // Usually the parent of the folder just left is the folder to return to.
    UniqueFd up(::openat(childFd, "..", m_openFlags | O_DIRECTORY | O_CLOEXEC));
    if (up.valid() && ::fstat(up.get(), &st) == 0 && FileIdentity::of(st) == m_frames[last].id) {
        m_frames[last].fd = std::move(up);
        m_firstOpen = last;
        return;
    }
    // The folder left was moved away from it: come down again by name from
    // the top, the nearest open folder, since every frame above is closed.
    // The lowest ones stay open, as many as the budget allows.
    const std::size_t keepFrom = last + 1 > m_maxOpen ? last + 1 - m_maxOpen : 0;
    UniqueFd passing;
    int at = m_top;
    for (std::size_t i = 0; i <= last; ++i) {
        UniqueFd next = open(at, m_frames[i].name, st);
        if (FileIdentity::of(st) != m_frames[i].id)
            throw movedFolder();
        if (i >= keepFrom) {
            m_frames[i].fd = std::move(next);
            at = m_frames[i].fd.get();
        } else {
            passing = std::move(next);
            at = passing.get();
        }
    }
    m_firstOpen = keepFrom;
}
