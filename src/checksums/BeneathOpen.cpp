/*
 * Opens a path below a folder descriptor, leaving the checks to the kernel through openat2 where
 * that call exists. Otherwise it walks the folders itself, holding each one open while looking up
 * the next, so that a renamed folder cannot redirect the walk. The root descriptor stays the
 * caller's and is not closed here.
 */
#include "checksums/BeneathOpen.h"

#include "base/UniqueFd.h"

#include <QList>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Kernels before 5.6 have no openat2: one component at a time, each
// refused when it is a link, each checked to be on the root's device.
int openByComponents(int root, const QByteArray& relative, int flags) {
    struct stat rootStatus;
    if (::fstat(root, &rootStatus) != 0)
        return -1;
    const QList<QByteArray> parts = relative.split('/');
    UniqueFd current;
    int at = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i].isEmpty() || parts[i] == ".")
            continue;
        // Refused even where it would stay inside the root, as in "a/../b", because this walk does
        // not track its depth.
        if (parts[i] == "..") {
            errno = EXDEV;
            return -1;
        }
        UniqueFd next(
            ::openat(at, parts[i].constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid())
            return -1;
        struct stat st;
        if (::fstat(next.get(), &st) != 0)
            return -1;
        if (st.st_dev != rootStatus.st_dev) {
            errno = EXDEV;
            return -1;
        }
        // Ownership must outlive this pass of the loop, since the next openat starts from this
        // folder.
        current = std::move(next);
        at = current.get();
    }
    if (parts.last() == "..") {
        errno = EXDEV;
        return -1;
    }
    return ::openat(at, parts.last().constData(), flags | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

int openBeneath(int root, const QByteArray& relative, int flags) {
    open_how how{};
    how.flags = std::uint64_t(flags | O_NOFOLLOW | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
    const long fd = ::syscall(SYS_openat2, root, relative.constData(), &how, sizeof how);
    // Only ENOSYS leads to the fallback. Any other error is the kernel's answer and must stand, or
    // a refused path would get a second try.
    if (fd >= 0 || errno != ENOSYS)
        return int(fd);
    return openByComponents(root, relative, flags);
}
