#include "files/ItemCopy.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/CopyVerification.h"
#include "files/MetadataCopy.h"

#include <optional>

#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/statfs.h>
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

// Local disk and memory file systems have nothing to write out when a file
// is closed: every error they can report has come from a write by then.
// Network and FUSE volumes may report one only at the close.
bool closeCannotFail(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}
} // namespace

bool ItemCopy::closeMayFailOn(int fd, dev_t device) {
    if (!m_closeKnown || m_closeDevice != device) {
        m_closeKnown = true;
        m_closeDevice = device;
        m_closeMayFail = !closeCannotFail(fd);
    }
    return m_closeMayFail;
}

ItemCopy::Made ItemCopy::copy(int sourceFolder, const QByteArray& name, const struct stat& st,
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
            throw Refused(errno);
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

ItemCopy::Made ItemCopy::copyRegular(int sourceFolder, const QByteArray& name,
                                     int destinationFolder, const QByteArray& destinationName,
                                     const Progress& progress) {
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
    // A copy to be verified is read back through the descriptor it was
    // written through, not through a name someone could swap.
    UniqueFd out(::openat(destinationFolder, destinationName.constData(),
                          (verify ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC |
                              O_NOCTTY,
                          (st.st_mode & 0777) | 0600));
    if (!out.valid())
        throw Refused(errno);
    // A file system without locks still gets its copy.
    ::flock(out.get(), LOCK_EX);
    CreatedEntry created(destinationFolder, destinationName);
    // As created: the owner and mode the metadata is compared with, and the
    // device for the choices below. Writing the data changes neither.
    struct stat made;
    if (::fstat(out.get(), &made) != 0)
        throw Error::posix(errno);
    // Where closing may report a late write error, the file is closed before
    // it is renamed into place, and a second descriptor of the same open file
    // carries the lock past the close.
    const bool closeMayFail = closeMayFailOn(out.get(), made.st_dev);
    Made result;
    if (closeMayFail) {
        result.lock = UniqueFd(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));
        if (!result.lock.valid())
            throw Error::posix(errno);
    }
    const bool knownUncloned =
        m_cloningUnsupported && m_unclonedFrom == st.st_dev && m_unclonedTo == made.st_dev;

    m_data.useCloning = useCloning && !knownUncloned;
    m_data.chunkSeconds = chunkSeconds;
    std::optional<CopyVerification::Checksum> checksum;
    if (verify)
        checksum.emplace();
    m_data.checksum = checksum ? &*checksum : nullptr;
    qint64 reached = 0;
    m_data.copy(in.get(), out.get(), st, [&](qint64 done) {
        reached = done;
        return progress(done);
    });
    if (m_data.cloningUnsupported) {
        m_cloningUnsupported = true;
        m_unclonedFrom = st.st_dev;
        m_unclonedTo = made.st_dev;
    }
    // Before the times are set: reading the copy may change its access time.
    if (checksum) {
        try {
            CopyVerification::readBack(out.get(), destinationName, *checksum,
                                       [&] { return progress(reached); });
        } catch (const CopyVerification::Differs&) {
            created.keep();
            throw;
        }
    }
    result.allKept = MetadataCopy::copy(in.get(), st, out.get(), made);
    if (!closeMayFail)
        result.lock = std::move(out);
    else if (::close(out.release()) != 0)
        throw Error::posix(errno);
    created.keep();
    return result;
}
