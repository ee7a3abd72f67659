#include "files/LowPriority.h"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// From the kernel's ioprio interface, which glibc does not wrap.
constexpr int ioprioWhoProcess = 1;
constexpr int ioprioClassShift = 13;
constexpr int ioprioClassBestEffort = 2;
constexpr int lowestBestEffortLevel = 7;
constexpr int niceIncrement = 10;
} // namespace

void LowPriority::applyToThisThread() {
    const pid_t tid = pid_t(::syscall(SYS_gettid));
    // On Linux a thread id names the one thread for both calls. Failures
    // leave the thread as it was: a slower window is no reason to stop.
    // Relative to the main thread's (the window's) value, not this thread's:
    // a thread started by an engine thread inherits its lowered value, and
    // lowering that again would leave it below the others.
    errno = 0;
    const int window = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, id_t(tid), std::min(19, window + niceIncrement));
    ::syscall(SYS_ioprio_set, ioprioWhoProcess, tid,
              (ioprioClassBestEffort << ioprioClassShift) | lowestBestEffortLevel);
}
