#include "search/FileSearch.h"

#include "base/Error.h"
#include "files/DirectoryReader.h"

#include <QRegularExpression>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t listingBufferSize = 64 * 1024;

// Reads files for the needle with one buffer reused for every file of a run.
class ContentScan {
public:
    ContentScan(QByteArray needle, bool caseSensitive)
        : m_needle(std::move(needle))
        , m_caseSensitive(caseSensitive)
        , m_buffer(std::size_t(FileSearch::chunkSize + m_needle.size())) {}

    // `expected` is the file's size when it was opened: once that much has
    // been read the end-of-file read is skipped (0 means unknown, as for
    // files the kernel makes up on the fly).
    bool contains(int fd, qint64 expected, const FileSearch::IsCancelled& isCancelled) {
        if (isCancelled())
            return false;
        const std::size_t needleSize = std::size_t(m_needle.size());
        const std::size_t keep = needleSize > 0 ? needleSize - 1 : 0;
        char* const buffer = m_buffer.data();
        std::size_t carry = 0;
        qint64 total = 0;
        for (;;) {
            ssize_t n;
            do
                n = ::read(fd, buffer + carry, std::size_t(FileSearch::chunkSize));
            while (n < 0 && errno == EINTR);
            if (n <= 0)
                return false;
            FileSearch::fold(buffer + carry, n, m_caseSensitive);
            const std::size_t size = carry + std::size_t(n);
            if (size >= needleSize && ::memmem(buffer, size, m_needle.constData(), needleSize))
                return true;
            total += n;
            if (expected > 0 && total >= expected)
                return false;
            // The tail that a needle straddling this read and the next would start in.
            const std::size_t tail = size < keep ? size : keep;
            std::memmove(buffer, buffer + size - tail, tail);
            carry = tail;
            if (isCancelled())
                return false;
        }
    }

private:
    QByteArray m_needle;
    bool m_caseSensitive;
    std::vector<char> m_buffer;
};

class Walk {
public:
    Walk(const FileSearch& search, const FileSearch::IsCancelled& isCancelled,
         const FileSearch::Visit& visiting, const FileSearch::Visit& found)
        : m_search(search)
        , m_isCancelled(isCancelled)
        , m_visiting(visiting)
        , m_found(found)
        , m_scan(FileSearch::fold(search.text.toUtf8(), search.caseSensitive),
                 search.caseSensitive) {
        const QStringList patterns =
            search.patterns.isEmpty() ? QStringList{QStringLiteral("*")} : search.patterns;
        for (const QString& pattern : patterns) {
            const bool wild = pattern.contains(QLatin1Char('*')) ||
                              pattern.contains(QLatin1Char('?')) ||
                              pattern.contains(QLatin1Char('['));
            m_patterns.push_back(wild ? pattern.toUtf8() : '*' + pattern.toUtf8() + '*');
        }
        m_needsAttributes =
            search.minSize || search.maxSize || search.modifiedAfter || !search.text.isEmpty();
        m_hasNeedle = !search.text.isEmpty();
        m_filtersByAttributes = search.minSize || search.maxSize || search.modifiedAfter;
        if (search.modifiedAfter)
            m_after = search.modifiedAfter->toMSecsSinceEpoch() * 1'000'000;
    }

    void start() {
        QByteArray root = m_search.folder.path();
        const int fd = ::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        while (root.size() > 1 && root.endsWith('/'))
            root.chop(1);
        if (root == "/")
            root.clear();
        walk(fd, root);
    }

private:
    bool nameMatches(const char* name) const {
        for (const QByteArray& pattern : m_patterns)
            if (::fnmatch(pattern.constData(), name, FNM_CASEFOLD) == 0)
                return true;
        return false;
    }

    bool attributesMatch(int dirFd, const char* name, struct stat& st, bool haveStat) {
        // A content-only search needs no stat of its own: the folder said
        // "regular file", and the open file is examined below anyway.
        if (m_filtersByAttributes || !m_hasNeedle) {
            if (!haveStat && ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return false;
            if (!S_ISREG(st.st_mode))
                return false;
            const qint64 size = st.st_size;
            if ((m_search.minSize && size < *m_search.minSize) ||
                (m_search.maxSize && size > *m_search.maxSize))
                return false;
            if (m_search.modifiedAfter &&
                qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec < m_after)
                return false;
        }
        if (!m_hasNeedle)
            return true;
        // O_NONBLOCK: should a named pipe have taken the file's place since
        // the folder was read, opening it must not wait for a writer.
        const int fd =
            ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return false;
        struct stat opened;
        const bool found = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                           m_scan.contains(fd, opened.st_size, m_isCancelled);
        ::close(fd);
        return found;
    }

    // Returns false when the search was cancelled. Takes ownership of `fd`.
    bool walk(int fd, const QByteArray& path, std::size_t depth = 0) {
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        // One listing buffer per depth, reused for every folder at that depth.
        if (m_buffers.size() <= depth)
            m_buffers.emplace_back(listingBufferSize);
        DirectoryReader reader(fd, m_buffers[depth]);
        DirectoryReader::Entry entry;
        for (;;) {
            try {
                if (!reader.next(entry))
                    break;
            } catch (const Error&) {
                // An unreadable folder ends like an empty one; the walk goes on.
                break;
            }
            const char* name = entry.name;
            if (name[0] == '.' && !m_search.includeHidden)
                continue;
            if (m_isCancelled())
                return false;

            struct stat st;
            bool haveStat = false;
            unsigned char type = entry.type;
            if (type == DT_UNKNOWN) {
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                haveStat = true;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
            }
            const bool isDir = type == DT_DIR;
            QByteArray entryPath;
            if (isDir) {
                entryPath = path + '/' + name;
                m_visiting(Location::local(entryPath));
            }
            if (nameMatches(name)) {
                const bool match = !m_needsAttributes ||
                                   (type == DT_REG && attributesMatch(fd, name, st, haveStat));
                if (match) {
                    if (entryPath.isEmpty())
                        entryPath = path + '/' + name;
                    m_found(Location::local(entryPath));
                }
            }
            if (isDir && m_search.subfolders) {
                // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
                const int child = ::openat(
                    fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
                if (child >= 0 && !walk(child, entryPath, depth + 1))
                    return false;
            }
        }
        return true;
    }

    const FileSearch& m_search;
    const FileSearch::IsCancelled& m_isCancelled;
    const FileSearch::Visit& m_visiting;
    const FileSearch::Visit& m_found;
    ContentScan m_scan;
    std::vector<QByteArray> m_patterns;
    // A deque: adding a depth must not move the buffers readers above still use.
    std::deque<std::vector<char>> m_buffers;
    bool m_needsAttributes = false;
    bool m_hasNeedle = false;
    bool m_filtersByAttributes = false;
    qint64 m_after = 0;
};

} // namespace

QStringList FileSearch::parsePatterns(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[ ;,]"));
    return text.split(separators, Qt::SkipEmptyParts);
}

void FileSearch::fold(char* bytes, qsizetype size, bool caseSensitive) {
    if (caseSensitive)
        return;
    // Eight bytes at a time: per byte, bit 7 of (b & 0x7f) + 0x3f is set
    // from "A" up and bit 7 of (b & 0x7f) + 0x25 from "[" up; their
    // difference on bytes below 0x80 marks "A" to "Z", whose 0x20 bit is set.
    constexpr std::uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        const std::uint64_t seven = word & low7;
        const std::uint64_t fromA = seven + 0x3f3f3f3f3f3f3f3fULL;
        const std::uint64_t pastZ = seven + 0x2525252525252525ULL;
        const std::uint64_t upper = (fromA ^ pastZ) & ~word & high;
        word |= upper >> 2;
        std::memcpy(bytes + i, &word, 8);
    }
    for (; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (unsigned(c - 'A') < 26u)
            bytes[i] = char(c + 32);
    }
}

QByteArray FileSearch::fold(QByteArray bytes, bool caseSensitive) {
    if (!caseSensitive)
        fold(bytes.data(), bytes.size(), false);
    return bytes;
}

bool FileSearch::fileContains(int fd, const QByteArray& needle, bool caseSensitive,
                              const IsCancelled& isCancelled) {
    return ContentScan(needle, caseSensitive).contains(fd, 0, isCancelled);
}

void FileSearch::run(const IsCancelled& isCancelled, const Visit& visiting,
                     const Visit& found) const {
    Walk(*this, isCancelled, visiting, found).start();
}
