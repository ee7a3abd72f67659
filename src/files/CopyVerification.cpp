/*
 * Sums bytes piece by piece with XXH3 and compares a finished copy with the sum of its source. The
 * copying code feeds one Checksum as it reads the source; readBack then fills a second one from
 * the new file and compares the two. Both must take the bytes in file order from offset 0, because
 * the digest depends on their order but not on how they were cut into pieces.
 */
#include "files/CopyVerification.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <unistd.h>
#include <xxhash.h>

namespace {
constexpr std::size_t readChunk = 1024 * 1024;
} // namespace

CopyVerification::Checksum::Checksum()
    : m_state(XXH3_createState()) {
    if (!m_state)
        throw std::bad_alloc();
    XXH3_128bits_reset(m_state.get());
}

CopyVerification::Checksum::~Checksum() = default;

void CopyVerification::Checksum::StateFree::operator()(XXH3_state_s* state) const {
    XXH3_freeState(state);
}

void CopyVerification::Checksum::add(const char* data, std::size_t size) {
    XXH3_128bits_update(m_state.get(), data, size);
    m_length += qint64(size);
}

// A count of zero or less adds nothing, so callers may pass the gap up to an offset unchecked. A
// hole of 2.5 MiB goes in as 1, 1 and 0.5 MiB from one shared buffer.
void CopyVerification::Checksum::addZeros(qint64 count) {
    static const std::vector<char> zeros(readChunk, 0);
    while (count > 0) {
        const std::size_t n = std::size_t(std::min(count, qint64(zeros.size())));
        add(zeros.data(), n);
        count -= qint64(n);
    }
}

QByteArray CopyVerification::Checksum::digest() const {
    XXH128_canonical_t canonical;
    // The canonical form fixes the byte order, so equal sums give equal bytes on any processor.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(m_state.get()));
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof(canonical.digest));
}

CopyVerification::Differs::Differs(const QByteArray& keptAs)
    : Error(Error::wexlo(Error::copyDiffers,
                         QStringLiteral("differs from its source after copying (kept as ") +
                             QString::fromUtf8(keptAs) + QStringLiteral(")"))) {}

void CopyVerification::readBack(int fd, const QByteArray& name, const Checksum& source,
                                const std::function<bool()>& stillWanted) {
    if (auto* hook = beforeReadBack.load())
        hook(fd);
    // Dirty pages cannot be dropped: they go to the disk first (the copy
    // started that). A file that cannot be written out this way (some FUSE
    // file systems) is read back from memory.
    if (::sync_file_range(fd, 0, 0,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                              SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
        errno != EINVAL && errno != ENOSYS && errno != ESPIPE)
        throw Error::posix(errno);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    Checksum written;
    std::vector<char> buffer(readChunk);
    for (qint64 offset = 0;;) {
        // Reads by offset because the copy may have left the descriptor's own position at the end
        // of the file.
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error::posix(errno);
        }
        if (n == 0)
            break;
        written.add(buffer.data(), std::size_t(n));
        offset += n;
        if (!stillWanted())
            throw Cancelled();
        // Longer than the source: no need to read the rest.
        if (offset > source.length())
            break;
    }
    // A file of the right length ends the loop only when a further read returns 0, so extra bytes
    // at the end show up here as a greater length. Digests are computed only when the lengths
    // match.
    if (written.length() != source.length() || written.digest() != source.digest())
        throw Differs(name);
}
