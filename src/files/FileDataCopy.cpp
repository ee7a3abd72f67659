#include "files/FileDataCopy.h"

#include "base/Error.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 toTheEnd = std::numeric_limits<qint64>::max();

// Whether the kernel cannot do this copy in place, as opposed to failing it.
bool isUnsupportedCopy(int err) {
    return err == EXDEV || err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP ||
           err == EBADF || err == ETXTBSY || err == EPERM || err == ENOTTY;
}

// Whether the destination's file system cannot clone any file (an error of
// one file or of two mounts, EINVAL and EXDEV, may go with the next one).
bool isUnsupportedClone(int err) {
    return err == ENOTTY || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS;
}

// Whether the file system cannot tell data from holes; all of the file is
// data then.
bool cannotFindData(int err) {
    return err == EINVAL || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS;
}

// Writes all of `data` at `offset`, or at the file position when `offset` is
// negative.
void writeAll(int out, const char* data, std::size_t size, qint64 offset) {
    for (std::size_t written = 0; written < size;) {
        const ssize_t n = offset < 0 ? ::write(out, data + written, size - written)
                                     : ::pwrite(out, data + written, size - written,
                                                off_t(offset + qint64(written)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error::posix(errno);
        }
        written += std::size_t(n);
    }
}
} // namespace

void FileDataCopy::copy(int in, int out, const struct stat& source, const Progress& progress) {
    const qint64 size = source.st_size;
    cloningUnsupported = false;
    if (useCloning && size > 0 && !checksum) {
        if (!progress(0))
            throw Cancelled();
        if (::ioctl(out, FICLONE, in) == 0)
            return;
        cloningUnsupported = isUnsupportedClone(errno);
    }
    m_inKernel = size > 0 && !checksum;
    m_kernelCopied = false;
    m_chunk = chunkSize;
    m_examined = size;
    // Files that report no size are read to the end the ordinary way: the
    // kernel's copy and the data map would see nothing to copy, and some of
    // them can only be read in order.
    if (size <= 0) {
        copyToTheEnd(in, out, progress);
        return;
    }
    // A file with a block for every byte has no hole to keep (the blocks of
    // its extent map or attributes may even hide a small one, which then
    // costs its few bytes in the copy): the data map's three calls per file
    // would only tell us so, and a tree of small files spends its time on
    // such calls.
    if (qint64(source.st_blocks) * 512 >= size) {
        const qint64 reached = copyRange(in, out, 0, toTheEnd, progress);
        if (!progress(reached))
            throw Cancelled();
        return;
    }

    // Everything before `position` is copied or a hole; the destination is
    // `length` bytes long.
    qint64 position = 0;
    qint64 length = 0;
    bool noMoreData = false;
    for (;;) {
        qint64 start = ::lseek(in, off_t(position), SEEK_DATA);
        qint64 end = toTheEnd;
        if (start < 0) {
            if (errno == ENXIO) {
                // No data after `position`: the rest is a hole.
                noMoreData = true;
                break;
            }
            if (!cannotFindData(errno))
                throw Error::posix(errno);
            start = position;
        } else {
            end = ::lseek(in, off_t(start), SEEK_HOLE);
            if (end < 0) {
                if (!cannotFindData(errno))
                    throw Error::posix(errno);
                end = toTheEnd;
            }
        }
        if (start > position && !progress(start))
            throw Cancelled();
        const qint64 reached = copyRange(in, out, start, end, progress);
        if (reached > start)
            length = reached;
        position = reached;
        // The end of the file came first (it may have shrunk meanwhile).
        if (reached < end)
            break;
    }
    if (noMoreData) {
        // A hole at the end is written as the file's length alone, read now
        // as the data map was, not when the copy began.
        struct stat st;
        if (::fstat(in, &st) != 0)
            throw Error::posix(errno);
        if (length < st.st_size && ::ftruncate(out, st.st_size) != 0)
            throw Error::posix(errno);
        position = std::max(position, qint64(st.st_size));
    }
    if (checksum) {
        struct stat written;
        if (::fstat(out, &written) != 0)
            throw Error::posix(errno);
        checksum->addZeros(qint64(written.st_size) - checksum->length());
    }
    if (!progress(position))
        throw Cancelled();
}

void FileDataCopy::sum(int out, const char* data, std::size_t size, qint64 offset) {
    if (!checksum)
        return;
    checksum->addZeros(offset - checksum->length());
    checksum->add(data, size);
    // The read back must wait for the data to be on the disk: writing it out
    // starts now, while the copy goes on, rather than all at the end.
    (void)::sync_file_range(out, offset, qint64(size), SYNC_FILE_RANGE_WRITE);
}

qint64 FileDataCopy::copyRange(int in, int out, qint64 offset, qint64 end,
                               const Progress& progress) {
    while (m_inKernel && offset < end) {
        const auto started = std::chrono::steady_clock::now();
        loff_t from = offset;
        loff_t to = offset;
        const std::size_t wanted = std::size_t(std::min(qint64(m_chunk), end - offset));
        const ssize_t n = ::copy_file_range(in, &from, out, &to, wanted, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (!m_kernelCopied && isUnsupportedCopy(errno)) {
                m_inKernel = false;
                break;
            }
            throw Error::posix(errno);
        }
        if (n == 0)
            return offset;
        m_kernelCopied = true;
        offset += n;
        if (!progress(offset))
            throw Cancelled();
        if (std::size_t(n) < wanted && offset >= m_examined)
            return offset;
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (took < chunkSeconds / 4 && m_chunk < largestChunk && std::size_t(n) == m_chunk)
            m_chunk *= 2;
        else if (took > chunkSeconds && m_chunk > smallestChunk)
            m_chunk /= 2;
    }
    if (m_buffer.empty())
        m_buffer.resize(chunkSize);
    while (offset < end) {
        const std::size_t wanted = std::size_t(std::min(qint64(m_buffer.size()), end - offset));
        const ssize_t n = ::pread(in, m_buffer.data(), wanted, off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error::posix(errno);
        }
        if (n == 0)
            return offset;
        writeAll(out, m_buffer.data(), std::size_t(n), offset);
        sum(out, m_buffer.data(), std::size_t(n), offset);
        offset += n;
        if (!progress(offset))
            throw Cancelled();
        if (std::size_t(n) < wanted && offset >= m_examined)
            return offset;
    }
    return offset;
}

void FileDataCopy::copyToTheEnd(int in, int out, const Progress& progress) {
    if (m_buffer.empty())
        m_buffer.resize(chunkSize);
    qint64 copied = 0;
    for (;;) {
        const ssize_t n = ::read(in, m_buffer.data(), m_buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error::posix(errno);
        }
        if (n == 0)
            return;
        writeAll(out, m_buffer.data(), std::size_t(n), -1);
        sum(out, m_buffer.data(), std::size_t(n), copied);
        copied += n;
        if (!progress(copied))
            throw Cancelled();
    }
}
