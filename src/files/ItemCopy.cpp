#include "files/ItemCopy.h"

#include "tasks/Error.h"
#include "tasks/UniqueFd.h"

#include <QByteArrayList>

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
// Removes a half-made destination unless dismissed.
class CreatedEntry {
public:
    CreatedEntry(int folder, const QByteArray& name)
        : m_folder(folder)
        , m_name(name) {}
    ~CreatedEntry() {
        if (!m_kept)
            ::unlinkat(m_folder, m_name.constData(), 0);
    }
    void keep() { m_kept = true; }

private:
    int m_folder;
    const QByteArray& m_name;
    bool m_kept = false;
};

// Namespaces whose attributes belong to the machine's security policy or
// need privileges we do not ask for; a destination that refuses them is fine.
bool isPolicyAttribute(const char* name) {
    return qstrncmp(name, "security.", 9) == 0 || qstrncmp(name, "trusted.", 8) == 0;
}

bool isNotSupported(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP;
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

void copyAttributes(int in, int out) {
    const QByteArray names = readAttributeNames(in);
    if (names.isEmpty())
        return;
    QByteArray value;
    for (const char* name = names.constData(); name < names.constData() + names.size();
         name += qstrlen(name) + 1) {
        ssize_t size = ::fgetxattr(in, name, nullptr, 0);
        if (size < 0)
            continue; // removed meanwhile
        value.resize(size);
        size = ::fgetxattr(in, name, value.data(), size_t(value.size()));
        if (size < 0)
            continue;
        if (::fsetxattr(out, name, value.constData(), size_t(size), 0) != 0) {
            if (isPolicyAttribute(name) && (isNotSupported(errno) || errno == EPERM))
                continue;
            throw Error::posix(errno);
        }
    }
}

// Whether the kernel cannot do this copy in place, as opposed to failing it.
bool isUnsupportedCopy(int err) {
    return err == EXDEV || err == EINVAL || err == ENOSYS || isNotSupported(err) || err == EBADF ||
           err == ETXTBSY || err == EPERM || err == ENOTTY;
}
} // namespace

void ItemCopy::copyMetadata(int sourceFd, const struct stat& st, int destinationFd) {
    mode_t mode = st.st_mode & 07777;
    // Owner and mode are set only where they differ: each change is a
    // journalled inode update, which counts when a tree of small files is
    // copied.
    struct stat now;
    if (::fstat(destinationFd, &now) != 0)
        throw Error::posix(errno);
    // Giving files away needs privileges; without them the copy is ours, and
    // set-id bits must not be carried over to a file of another owner.
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        ::fchown(destinationFd, st.st_uid, st.st_gid) != 0) {
        if (errno != EPERM && errno != EINVAL)
            throw Error::posix(errno);
        mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    if ((now.st_mode & 07777) != mode && ::fchmod(destinationFd, mode) != 0)
        throw Error::posix(errno);
    // After the mode: an access control list refines the mode bits.
    copyAttributes(sourceFd, destinationFd);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(destinationFd, times) != 0)
        throw Error::posix(errno);
}

UniqueFd ItemCopy::copy(int sourceFolder, const QByteArray& name, const struct stat& st,
                        int destinationFolder, const QByteArray& destinationName,
                        const Progress& progress) {
    if (S_ISREG(st.st_mode))
        return copyRegular(sourceFolder, name, destinationFolder, destinationName, progress);
    if (S_ISSOCK(st.st_mode))
        throw Error::wexlo(Error::refused, QStringLiteral("a socket cannot be copied"));
    const char* made = destinationName.constData();
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size + 1 : 4096), Qt::Uninitialized);
        ssize_t n;
        while ((n = ::readlinkat(sourceFolder, name.constData(), target.data(),
                                 size_t(target.size()))) == ssize_t(target.size()))
            target.resize(target.size() * 2);
        if (n < 0)
            throw Error::posix(errno);
        target.truncate(n);
        if (::symlinkat(target.constData(), destinationFolder, made) != 0)
            throw Error::posix(errno);
    } else {
        // FIFOs and device nodes are made anew; devices need privileges.
        if (::mknodat(destinationFolder, made, st.st_mode & (S_IFMT | 0700), st.st_rdev) != 0)
            throw Error::posix(errno);
    }
    CreatedEntry created(destinationFolder, destinationName);
    if (::fchownat(destinationFolder, made, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno != EPERM && errno != EINVAL)
        throw Error::posix(errno);
    // Not following a link swapped in meanwhile (the C library does this
    // through the item's O_PATH descriptor).
    if (!S_ISLNK(st.st_mode) &&
        ::fchmodat(destinationFolder, made, st.st_mode & 07777, AT_SYMLINK_NOFOLLOW) != 0)
        throw Error::posix(errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(destinationFolder, made, times, AT_SYMLINK_NOFOLLOW) != 0)
        throw Error::posix(errno);
    created.keep();
    return {};
}

UniqueFd ItemCopy::copyRegular(int sourceFolder, const QByteArray& name, int destinationFolder,
                               const QByteArray& destinationName, const Progress& progress) {
    // O_NOFOLLOW: the source was seen as a file; a link swapped in since must
    // not make us copy what it points to. O_NONBLOCK: nor may a named pipe
    // swapped in make us wait for a writer.
    UniqueFd in(::openat(sourceFolder, name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!in.valid())
        throw Error::posix(errno);
    struct stat st;
    if (::fstat(in.get(), &st) != 0)
        throw Error::posix(errno);
    if (!S_ISREG(st.st_mode))
        throw Error::posix(EINVAL);
    // Exclusive and not following links: whatever sits at this name already,
    // it is not ours to write through.
    // Created with the source's permission bits (never more, and the umask
    // may take some away), so that usually no change of mode is needed later.
    UniqueFd out(::openat(destinationFolder, destinationName.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                          (st.st_mode & 0777) | 0600));
    if (!out.valid())
        throw Error::posix(errno);
    // A second descriptor of the same open file carries the lock past the
    // close below, which must come before the rename to catch late write
    // errors. A file system without locks still gets its copy.
    ::flock(out.get(), LOCK_EX);
    UniqueFd lock(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));
    CreatedEntry created(destinationFolder, destinationName);
    if (!lock.valid())
        throw Error::posix(errno);

    bool cloned = false;
    if (useCloning && st.st_size > 0) {
        if (!progress(0))
            throw Cancelled();
        cloned = ::ioctl(out.get(), FICLONE, in.get()) == 0;
    }
    if (!cloned)
        copyContents(in.get(), out.get(), st.st_size, progress);
    copyMetadata(in.get(), st, out.get());
    // Some file systems report write errors only when the file is closed.
    if (::close(out.release()) != 0)
        throw Error::posix(errno);
    created.keep();
    return lock;
}

void ItemCopy::copyContents(int in, int out, qint64 expected, const Progress& progress) {
    qint64 copied = 0;
    // Files that report no size (those of /proc and /sys) are read to the end
    // the ordinary way; the kernel's in-place copy would see nothing to copy.
    bool inKernel = expected > 0;
    std::size_t chunk = chunkSize;
    while (inKernel) {
        const auto started = std::chrono::steady_clock::now();
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (copied == 0 && isUnsupportedCopy(errno)) {
                inKernel = false;
                break;
            }
            throw Error::posix(errno);
        }
        if (n == 0)
            return;
        copied += n;
        if (!progress(copied))
            throw Cancelled();
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (took < chunkSeconds / 4 && chunk < largestChunk && std::size_t(n) == chunk)
            chunk *= 2;
        else if (took > chunkSeconds && chunk > smallestChunk)
            chunk /= 2;
    }
    if (m_buffer.empty())
        m_buffer.resize(chunkSize);
    for (;;) {
        const ssize_t n = ::read(in, m_buffer.data(), m_buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error::posix(errno);
        }
        if (n == 0)
            return;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::write(out, m_buffer.data() + written, size_t(n - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                throw Error::posix(errno);
            }
            written += w;
        }
        copied += n;
        if (!progress(copied))
            throw Cancelled();
    }
}
