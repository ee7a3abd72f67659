/*
 * Steps through the raw records the kernel packs into a buffer, refilling it once they are used
 * up. The unread records lie between m_offset and m_used, which fill() sets and next() advances.
 * Both list functions copy each name at once, since a refill overwrites the bytes an Entry points
 * to.
 */
#include "files/DirectoryReader.h"

#include "base/Error.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// The record getdents64 writes; glibc declares no type for it.
struct LinuxDirent64 {
    std::uint64_t d_ino;
    std::int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};
} // namespace

// Reading starts at the descriptor's current position and moves it, so a second pass over the same
// `fd` needs a rewind first.
DirectoryReader::DirectoryReader(int fd, std::size_t bufferSize)
    : m_fd(fd)
    , m_own(bufferSize)
    , m_buffer(&m_own) {}

DirectoryReader::DirectoryReader(int fd, std::vector<char>& buffer)
    : m_fd(fd)
    , m_buffer(&buffer) {
    // An empty vector grows to 256 KiB in the caller's hands; one of 4096 bytes or more keeps its
    // size.
    if (m_buffer->size() < 4096)
        m_buffer->resize(defaultBufferSize);
}

bool DirectoryReader::fill() {
    for (;;) {
        const long n = ::syscall(SYS_getdents64, m_fd, m_buffer->data(), m_buffer->size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error::posix(errno);
        }
        m_used = std::size_t(n);
        m_offset = 0;
        return n > 0;
    }
}

bool DirectoryReader::next(Entry& entry) {
    for (;;) {
        if (m_offset >= m_used && !fill())
            return false;
        const auto* d = reinterpret_cast<const LinuxDirent64*>(m_buffer->data() + m_offset);
        // Records vary in length and are padded, so only d_reclen leads to the next one.
        m_offset += d->d_reclen;
        const char* name = d->d_name;
        // Only the exact names "." and ".." are skipped; ".a" and "..." are returned.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        entry.name = name;
        entry.nameLength = std::strlen(name);
        entry.inode = d->d_ino;
        entry.type = d->d_type;
        return true;
    }
}

QList<QByteArray> readDirectoryNames(int fd) {
    DirectoryReader reader(fd, 64 * 1024);
    QList<QByteArray> names;
    DirectoryReader::Entry entry;
    while (reader.next(entry))
        names.append(reader.name(entry));
    return names;
}

QList<QByteArray> readDirectoryNamesByInode(int fd) {
    DirectoryReader reader(fd, 64 * 1024);
    std::vector<std::pair<std::uint64_t, QByteArray>> entries;
    DirectoryReader::Entry entry;
    while (reader.next(entry))
        entries.emplace_back(entry.inode, reader.name(entry));
    // Names of one inode (hard links) come in no particular order among themselves.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QByteArray> names;
    names.reserve(qsizetype(entries.size()));
    for (auto& e : entries)
        names.append(std::move(e.second));
    return names;
}
