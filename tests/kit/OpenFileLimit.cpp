/*
 * Lowers the soft limit of open files and puts the saved limits back on destruction if the change
 * succeeded; the hard limit stays as it was, so restoring needs no privilege.
 */
#include "kit/OpenFileLimit.h"

#include <fcntl.h>
#include <unistd.h>

OpenFileLimit::OpenFileLimit(rlim_t limit) {
    if (::getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
        return;
    rlimit lowered = m_saved;
    lowered.rlim_cur = limit;
    m_ok = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
}

OpenFileLimit::~OpenFileLimit() {
    if (m_ok)
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
}

int OpenFileLimit::lowestFree() {
    // open() hands out the lowest free number.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd;
}
