#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <vector>

// Reads one open folder in bulk: each getdents64 call fills the whole buffer,
// so a folder of thousands of entries costs a handful of system calls. The
// names point into the buffer and stay valid until the next call to next().
// "." and ".." are left out.
class DirectoryReader {
public:
    struct Entry {
        const char* name;
        std::size_t nameLength;
        std::uint64_t inode;
        unsigned char type; // DT_* from the folder; DT_UNKNOWN on some file systems
    };

    static constexpr std::size_t defaultBufferSize = 256 * 1024;

    // Does not take ownership of `fd`.
    explicit DirectoryReader(int fd, std::size_t bufferSize = defaultBufferSize);
    // Borrows a buffer the caller reuses across folders.
    DirectoryReader(int fd, std::vector<char>& buffer);

    // False at the end of the folder. Throws Error on a read failure.
    bool next(Entry& entry);

    QByteArray name(const Entry& entry) const { return QByteArray(entry.name, entry.nameLength); }

private:
    bool fill();

    int m_fd;
    std::vector<char> m_own;
    std::vector<char>* m_buffer;
    std::size_t m_used = 0;
    std::size_t m_offset = 0;
};

// Every name in a folder, in the file system's order; throws Error.
QList<QByteArray> readDirectoryNames(int fd);
// The same in inode order, the order that reads or removes the entries of a
// large folder fastest on ext4 and its kind (the table of inodes is visited
// front to back instead of at random).
QList<QByteArray> readDirectoryNamesByInode(int fd);
