#include "files/MetadataCopy.h"

#include "base/Error.h"

#include <QByteArray>

#include <cerrno>

#include <sys/xattr.h>
#include <unistd.h>

namespace {
// Namespaces whose attributes belong to the machine's security policy or
// need privileges we do not ask for; a destination that refuses them is fine.
bool isPolicyAttribute(const char* name) {
    return qstrncmp(name, "security.", 9) == 0 || qstrncmp(name, "trusted.", 8) == 0;
}

// The file system has no such thing (ENOSYS is how a FUSE volume without the
// operation answers a change of mode or owner).
bool isNotSupported(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS;
}

QByteArray readAttributeNames(int fd) {
    QByteArray names(1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::flistxattr(fd, names.data(), size_t(names.size()));
        if (n >= 0) {
            names.truncate(n);
            return names;
        }
        if (errno == ERANGE) {
            const ssize_t needed = ::flistxattr(fd, nullptr, 0);
            if (needed < 0)
                throw Error::posix(errno);
            names.resize(needed + 64);
            continue;
        }
        if (isNotSupported(errno))
            return {};
        throw Error::posix(errno);
    }
}

// Returns false when the destination does not support some of them.
bool copyAttributes(int in, int out) {
    const QByteArray names = readAttributeNames(in);
    bool allKept = true;
    // Most values (access control lists among them) fit this, and are read
    // in one call rather than a call for the size and one for the value.
    QByteArray value(512, Qt::Uninitialized);
    for (const char* name = names.constData(); name < names.constData() + names.size();
         name += qstrlen(name) + 1) {
        ssize_t size = ::fgetxattr(in, name, value.data(), size_t(value.size()));
        while (size < 0 && errno == ERANGE) {
            size = ::fgetxattr(in, name, nullptr, 0);
            if (size < 0)
                break;
            value.resize(size + 64);
            size = ::fgetxattr(in, name, value.data(), size_t(value.size()));
        }
        if (size < 0)
            continue; // removed meanwhile
        if (::fsetxattr(out, name, value.constData(), size_t(size), 0) == 0)
            continue;
        if (isPolicyAttribute(name) && (isNotSupported(errno) || errno == EPERM))
            continue;
        // The next one may still be kept: some volumes take access control
        // lists but no user attributes, or the other way round.
        if (isNotSupported(errno)) {
            allKept = false;
            continue;
        }
        throw Error::posix(errno);
    }
    return allKept;
}
} // namespace

bool MetadataCopy::copy(int sourceFd, const struct stat& st, int destinationFd) {
    struct stat now;
    if (::fstat(destinationFd, &now) != 0)
        throw Error::posix(errno);
    return copy(sourceFd, st, destinationFd, now);
}

bool MetadataCopy::copy(int sourceFd, const struct stat& st, int destinationFd,
                        const struct stat& now) {
    bool allKept = true;
    mode_t mode = st.st_mode & 07777;
    // Owner and mode are set only where they differ: each change is a
    // journalled inode update, which counts when a tree of small files is
    // copied.
    // Giving files away needs privileges; without them the copy is ours, and
    // set-id bits must not be carried over to a file of another owner.
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        ::fchown(destinationFd, st.st_uid, st.st_gid) != 0) {
        if (isNotSupported(errno))
            allKept = false;
        else if (errno != EPERM && errno != EINVAL)
            throw Error::posix(errno);
        mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    if ((now.st_mode & 07777) != mode && ::fchmod(destinationFd, mode) != 0) {
        if (!isNotSupported(errno))
            throw Error::posix(errno);
        allKept = false;
    }
    // After the mode: an access control list refines the mode bits.
    if (!copyAttributes(sourceFd, destinationFd))
        allKept = false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(destinationFd, times) != 0)
        throw Error::posix(errno);
    return allKept;
}
