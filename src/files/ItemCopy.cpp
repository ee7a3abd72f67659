#include "files/ItemCopy.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/MetadataCopy.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Removes a half-made destination unless dismissed.
class CreatedPath {
public:
    explicit CreatedPath(const QByteArray& path)
        : m_path(path) {}
    ~CreatedPath() {
        if (!m_kept)
            ::unlink(m_path.constData());
    }
    void keep() { m_kept = true; }

private:
    const QByteArray& m_path;
    bool m_kept = false;
};
} // namespace

bool ItemCopy::copy(const QByteArray& source, const struct stat& st, const QByteArray& destination,
                    const Progress& progress) {
    if (S_ISREG(st.st_mode))
        return copyRegular(source, destination, progress);
    if (S_ISSOCK(st.st_mode))
        throw Error::wexlo(Error::refused, QStringLiteral("a socket cannot be copied"));
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size + 1 : 4096), Qt::Uninitialized);
        ssize_t n;
        while ((n = ::readlink(source.constData(), target.data(), size_t(target.size()))) ==
               ssize_t(target.size()))
            target.resize(target.size() * 2);
        if (n < 0)
            throw Error::posix(errno);
        target.truncate(n);
        if (::symlink(target.constData(), destination.constData()) != 0)
            throw Error::posix(errno);
    } else {
        // FIFOs and device nodes are made anew; devices need privileges.
        if (::mknod(destination.constData(), st.st_mode & (S_IFMT | 0700), st.st_rdev) != 0)
            throw Error::posix(errno);
    }
    CreatedPath created(destination);
    if (::lchown(destination.constData(), st.st_uid, st.st_gid) != 0 && errno != EPERM &&
        errno != EINVAL)
        throw Error::posix(errno);
    if (!S_ISLNK(st.st_mode) && ::chmod(destination.constData(), st.st_mode & 07777) != 0)
        throw Error::posix(errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(AT_FDCWD, destination.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw Error::posix(errno);
    created.keep();
    return true;
}

bool ItemCopy::copyRegular(const QByteArray& source, const QByteArray& destination,
                           const Progress& progress) {
    // O_NOFOLLOW: the source was seen as a file; a link swapped in since must
    // not make us copy what it points to. O_NONBLOCK: nor may a named pipe
    // swapped in make us wait for a writer.
    UniqueFd in(
        ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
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
    UniqueFd out(::open(destination.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                        (st.st_mode & 0777) | 0600));
    if (!out.valid())
        throw Error::posix(errno);
    CreatedPath created(destination);

    m_data.useCloning = useCloning;
    m_data.chunkSeconds = chunkSeconds;
    m_data.copy(in.get(), out.get(), st.st_size, progress);
    const bool allKept = MetadataCopy::copy(in.get(), st, out.get());
    // Some file systems report write errors only when the file is closed.
    if (::close(out.release()) != 0)
        throw Error::posix(errno);
    created.keep();
    return allKept;
}
