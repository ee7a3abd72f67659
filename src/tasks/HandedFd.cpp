#include "tasks/HandedFd.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

HandedFd::HandedFd(UniqueFd folder) {
    FdTable::closeGivenBack();
    struct stat st;
    if (!folder.valid() || ::fstat(folder.get(), &st) != 0)
        return;
    m_table = FdTable::current();
    m_thread = ::gettid();
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_number = folder.release();
}

HandedFd::HandedFd(HandedFd&& other) noexcept
    : m_table(std::move(other.m_table))
    , m_number(std::exchange(other.m_number, -1))
    , m_thread(other.m_thread)
    , m_device(other.m_device)
    , m_inode(other.m_inode) {}

HandedFd& HandedFd::operator=(HandedFd&& other) noexcept {
    if (this != &other) {
        reset();
        m_table = std::move(other.m_table);
        m_number = std::exchange(other.m_number, -1);
        m_thread = other.m_thread;
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

void HandedFd::reset() {
    if (m_number >= 0)
        m_table->giveBack(std::exchange(m_number, -1));
    m_table.reset();
}

UniqueFd HandedFd::take() {
    if (valid() && FdTable::current() == m_table) {
        m_table.reset();
        return UniqueFd(std::exchange(m_number, -1));
    }
    UniqueFd fd = open();
    const int err = errno;
    reset();
    errno = err;
    return fd;
}

UniqueFd HandedFd::open() const {
    if (!valid()) {
        errno = EBADF;
        return {};
    }
    if (FdTable::current() == m_table)
        return UniqueFd(::fcntl(m_number, F_DUPFD_CLOEXEC, 0));
    // The entry is the kernel's link to the very folder given, not a name
    // looked up again (hence no O_NOFOLLOW): what has taken the folder's
    // name since does not matter. The giver holds the number open until it
    // is given back, so it names nothing else meanwhile; the identity is
    // checked all the same.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/fd/%d", int(m_thread), m_number);
    UniqueFd fd(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return fd;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        const int err = errno;
        fd.reset();
        errno = err;
        return fd;
    }
    if (st.st_dev != m_device || st.st_ino != m_inode) {
        fd.reset();
        errno = ESTALE;
    }
    return fd;
}
