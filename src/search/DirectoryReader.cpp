/*
 * Hands out directory entries one per call from a buffer that getdents64 fills in batches: next
 * steps m_offset through the records and asks the kernel again once m_offset reaches m_filled.
 */
#include "search/DirectoryReader.h"

#include <cerrno>
#include <cstdint>

#include <dirent.h>
#include <unistd.h>

namespace {

// Large enough that most folders come in one call.
constexpr std::size_t bufferSize = 64 * 1024;

// The kernel's record layout for getdents64.
struct LinuxDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    // The name runs past this one declared byte to its NUL, within d_reclen.
    char d_name[1];
};

} // namespace

DirectoryReader::DirectoryReader(int fd)
    : m_fd(fd)
    , m_buffer(new char[bufferSize]) {}

DirectoryReader::~DirectoryReader() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DirectoryReader::next(Entry& entry) {
    if (m_offset >= m_filled) {
        if (m_done || m_fd < 0)
            return false;
        ssize_t n;
        do
            n = ::getdents64(m_fd, m_buffer.get(), bufferSize);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            m_done = true;
            return false;
        }
        m_filled = std::size_t(n);
        m_offset = 0;
    }
    const auto* record = reinterpret_cast<const LinuxDirent64*>(m_buffer.get() + m_offset);
    m_offset += record->d_reclen;
    // Points into the buffer, so the name holds only until a later call refills it.
    entry.name = record->d_name;
    entry.type = record->d_type;
    return true;
}
