#pragma once

#include <cstddef>
#include <memory>

// Reads the entries of one open folder straight from getdents64, in the
// order the file system hands them out. Names are the raw bytes, NUL
// terminated; no stat call is made. Owns and closes the descriptor.
class DirectoryReader {
public:
    struct Entry {
        const char* name;
        unsigned char type; // DT_DIR, DT_REG, DT_LNK, ... or DT_UNKNOWN
    };

    explicit DirectoryReader(int fd);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    int fd() const { return m_fd; }
    // The next entry, "." and ".." included. False at the end, and on a read
    // error, which ends the listing of this folder like its end would.
    bool next(Entry& entry);

private:
    int m_fd;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_filled = 0;
    std::size_t m_offset = 0;
    bool m_done = false;
};
