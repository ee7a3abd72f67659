#include "search/FileSearch.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/FolderChain.h"
#include "files/HandedFolder.h"
#include "files/LowPriority.h"
#include "files/WalkPlan.h"
#include "search/NeedleFinder.h"
#include "tasks/WorkPool.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One listing buffer serves the whole walk: every folder is read to its end
// before anything below it is entered.
constexpr std::size_t listingBufferSize = 64 * 1024;

// Reasons to pass an entry over in silence: this user may not read it, or it
// is gone or no longer what the listing said (a folder replaced by a file or
// a link since) — nothing that is there now was missed.
bool passedOver(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENXIO:
        return true;
    default:
        return false;
    }
}

// Reads files for the needle with one buffer reused for every file of a run.
class ContentScan {
public:
    enum class Outcome { absent, present, failed };

    ContentScan(const QByteArray& needle, bool caseSensitive)
        : m_finder(needle, caseSensitive)
        , m_bufferSize(std::size_t(FileSearch::chunkSize) + m_finder.size()) {}

    // `expected` is the file's size when it was opened: once that much has
    // been read the end-of-file read is skipped (0 means unknown, as for
    // files the kernel makes up on the fly). A read error is `failed`, with
    // errno set.
    Outcome contains(int fd, qint64 expected, const FileSearch::IsCancelled& isCancelled) {
        if (isCancelled())
            return Outcome::absent;
        const std::size_t needleSize = m_finder.size();
        const std::size_t keep = needleSize > 0 ? needleSize - 1 : 0;
        // Made on first use, by the thread that reads: a walk's threads
        // that never read a file never pay for it.
        if (!m_buffer)
            m_buffer = std::make_unique_for_overwrite<char[]>(m_bufferSize);
        char* const buffer = m_buffer.get();
        std::size_t carry = 0;
        qint64 total = 0;
        for (;;) {
            ssize_t n;
            do
                n = ::read(fd, buffer + carry, std::size_t(FileSearch::chunkSize));
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return Outcome::failed;
            if (n == 0)
                return Outcome::absent;
            const std::size_t size = carry + std::size_t(n);
            if (m_finder.foundIn(buffer, size))
                return Outcome::present;
            total += n;
            if (expected > 0 && total >= expected)
                return Outcome::absent;
            // The tail that a needle straddling this read and the next would start in.
            const std::size_t tail = size < keep ? size : keep;
            std::memmove(buffer, buffer + size - tail, tail);
            carry = tail;
            if (isCancelled())
                return Outcome::absent;
        }
    }

private:
    NeedleFinder m_finder;
    std::size_t m_bufferSize;
    std::unique_ptr<char[]> m_buffer;
};

// The walk keeps its own stack: a folder's listing is read whole into
// `m_names`/`m_entries` (after those of the folders above it), then its
// entries are handled one by one, a subfolder's listing being pushed on top
// when it is entered and dropped when it is done. The descriptors live in a
// FolderChain, so no depth exhausts the thread's stack, the memory or the
// process's descriptors.
class Walk {
public:
    // With a pool, subfolders go to `take` while the pool wants work.
    using Take = std::function<void(HandedFolder&&)>;

    Walk(const FileSearch& search, const FileSearch::IsCancelled& isCancelled,
         const FileSearch::Visit& visiting, const FileSearch::Visit& found,
         std::size_t maxOpen = FolderChain::defaultMaxOpen, WorkPool* pool = nullptr,
         Take take = {})
        : m_search(search)
        , m_isCancelled(isCancelled)
        , m_visiting(visiting)
        , m_found(found)
        , m_scan(FileSearch::fold(search.text.toUtf8(), search.caseSensitive), search.caseSensitive)
        , m_chain(maxOpen)
        , m_pool(pool)
        , m_take(std::move(take)) {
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

    QStringList start() {
        QByteArray root = m_search.folder.path();
        UniqueFd fd(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
        if (!fd.valid() || !m_chain.start(std::move(fd))) {
            const int err = errno;
            if (!passedOver(err))
                fail(root, Error::posix(err).description());
            return m_errors;
        }
        while (root.size() > 1 && root.endsWith('/'))
            root.chop(1);
        if (root == "/")
            root.clear();
        m_path = root;
        walk();
        return m_errors;
    }

    // Searches below a subfolder another thread opened.
    void startHanded(HandedFolder&& handed) {
        if (m_isCancelled())
            return;
        m_path = handed.path;
        UniqueFd fd = handed.fd.take();
        if (!fd.valid()) {
            // Reopened on this thread's table: it may have become
            // unreadable, or gone, since it was opened.
            const int err = errno;
            if (!passedOver(err))
                fail(m_path, Error::posix(err).description());
            return;
        }
        if (!m_chain.start(std::move(fd))) {
            fail(m_path, Error::posix(errno).description());
            return;
        }
        m_chain.enclose(handed.inside);
        walk();
    }

    const QStringList& errors() const { return m_errors; }

private:
    void walk() {
        m_shareFrom = 0;
        m_levels.clear();
        m_entries.clear();
        m_names.clear();
        enter();
        while (!m_levels.empty()) {
            if (m_pool && !m_isCancelled())
                shareWork();
            Level& level = m_levels.back();
            if (level.next == level.end) {
                leave();
                continue;
            }
            const Listed listed = m_entries[level.next++];
            if (m_isCancelled())
                break;
            try {
                handle(listed);
            } catch (const Error& e) {
                // The folder could not be opened again to go on with it.
                Level& failed = m_levels.back();
                m_path.truncate(failed.pathLength);
                fail(m_path, e.description());
                failed.next = failed.end;
            }
        }
        m_chain.clear();
    }

    struct Listed {
        std::size_t name; // offset in m_names
        unsigned char type;
    };
    struct Level {
        std::size_t next;  // the next entry to handle, in m_entries
        std::size_t end;   // one past the folder's last entry
        std::size_t names; // where the folder's names start in m_names
        qsizetype pathLength;
        // Before it, from `next` on, only entries that are not folders (as
        // far as the listing says): where shareWork looks on from.
        std::size_t unshared;
    };

    // While the pool wants work, hands it subfolders still to handle of the
    // shallowest folder that has any: the largest parts of the tree. Each
    // is visited (and matched by name) here, before it is handed, so a
    // folder still comes before its contents.
    void shareWork() {
        // Levels above m_shareFrom have nothing left to hand; none deeper
        // than HandedFolder::deepest is looked at, so a chain of folders
        // costs no walk down its whole depth per step.
        const std::size_t levels = std::min(m_levels.size(), HandedFolder::deepest);
        std::size_t& index = m_shareFrom;
        while (m_pool->wantsWork()) {
            std::size_t at = 0;
            for (; index < levels; ++index) {
                Level& level = m_levels[index];
                at = std::max(level.next, level.unshared);
                while (at < level.end && m_entries[at].type != DT_DIR)
                    ++at;
                level.unshared = at;
                if (at < level.end)
                    break;
            }
            if (index == levels)
                return;
            // The folder's entry takes the place of the next one, which
            // moves to where the folder was, among those still to handle.
            Level& level = m_levels[index];
            std::swap(m_entries[at], m_entries[level.next]);
            level.unshared = at + 1;
            const char* name = m_names.data() + m_entries[level.next++].name;
            const QByteArray folder = m_path.left(level.pathLength);
            const QByteArray path = folder + '/' + name;
            m_visiting(Location::local(path));
            if (!m_needsAttributes && nameMatches(name))
                m_found(Location::local(path));
            HandedFolder handed;
            int result;
            try {
                result = HandedFolder::open(m_chain, index, name, folder, handed);
            } catch (const Error& e) {
                // The folder holding the rest of these entries is gone.
                fail(folder, e.description());
                level.next = level.end;
                continue;
            }
            if (result == 0)
                m_take(std::move(handed));
            else if (result == FolderChain::cycle)
                fail(path, QStringLiteral("a mount here leads back to a folder above it"));
            else if (!passedOver(result))
                fail(path, Error::posix(result).description());
        }
    }

    bool nameMatches(const char* name) const {
        for (const QByteArray& pattern : m_patterns)
            if (::fnmatch(pattern.constData(), name, FNM_CASEFOLD) == 0)
                return true;
        return false;
    }

    void fail(const QByteArray& path, const QString& description) {
        m_errors.append(Location::local(path).displayPath() + QStringLiteral(": ") + description);
    }

    // Reads the chain's deepest folder, whose path m_path now is, onto the stack.
    void enter() {
        Level level{m_entries.size(), 0, m_names.size(), m_path.size(), m_entries.size()};
        try {
            // Made by the thread that reads, when it first does.
            if (m_buffer.empty())
                m_buffer.resize(listingBufferSize);
            DirectoryReader reader(m_chain.fd(), m_buffer);
            DirectoryReader::Entry entry;
            while (reader.next(entry)) {
                if (entry.name[0] == '.' && !m_search.includeHidden)
                    continue;
                m_entries.push_back({m_names.size(), entry.type});
                m_names.insert(m_names.end(), entry.name, entry.name + entry.nameLength + 1);
            }
        } catch (const Error& e) {
            // What was read before the failure is still searched.
            if (!e.isPosix(EACCES) && !e.isPosix(EPERM))
                fail(m_path, e.description());
        }
        level.end = m_entries.size();
        m_levels.push_back(level);
    }

    void leave() {
        const Level level = m_levels.back();
        m_levels.pop_back();
        m_shareFrom = std::min(m_shareFrom, m_levels.size());
        // The folder's entries follow those of the folder holding it.
        m_entries.resize(m_levels.empty() ? 0 : m_levels.back().end);
        m_names.resize(level.names);
        m_chain.pop();
        if (!m_levels.empty())
            m_path.truncate(m_levels.back().pathLength);
    }

    bool attributesMatch(const char* name, struct stat& st, bool haveStat) {
        // A content-only search needs no stat of its own: the folder said
        // "regular file", and the open file is examined below anyway.
        if (m_filtersByAttributes || !m_hasNeedle) {
            if (!haveStat && ::fstatat(m_chain.fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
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
        UniqueFd fd(
            m_chain.openEntry(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!fd.valid()) {
            const int err = errno;
            if (!passedOver(err))
                fail(m_path + '/' + name, Error::posix(err).description());
            return false;
        }
        struct stat opened;
        if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
            return false;
        switch (m_scan.contains(fd.get(), opened.st_size, m_isCancelled)) {
        case ContentScan::Outcome::present:
            return true;
        case ContentScan::Outcome::failed: {
            const int err = errno;
            fail(m_path + '/' + name, Error::posix(err).description());
            return false;
        }
        case ContentScan::Outcome::absent:
            break;
        }
        return false;
    }

    void handle(const Listed& listed) {
        // The name lives in m_names, which entering a folder may move: it is
        // not used after that.
        const char* name = m_names.data() + listed.name;
        struct stat st;
        bool haveStat = false;
        unsigned char type = listed.type;
        if (type == DT_UNKNOWN) {
            if (::fstatat(m_chain.fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return;
            haveStat = true;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        const bool isDir = type == DT_DIR;
        const qsizetype folderLength = m_path.size();
        const auto extendPath = [&] {
            if (m_path.size() == folderLength)
                m_path.append('/').append(name);
        };
        if (isDir) {
            extendPath();
            m_visiting(Location::local(m_path));
        }
        if (nameMatches(name)) {
            const bool match =
                !m_needsAttributes || (type == DT_REG && attributesMatch(name, st, haveStat));
            if (match) {
                extendPath();
                m_found(Location::local(m_path));
            }
        }
        if (isDir && m_search.subfolders) {
            const int result = m_chain.push(name);
            if (result == 0) {
                enter();
                return;
            }
            if (result == FolderChain::cycle)
                fail(m_path, QStringLiteral("a mount here leads back to a folder above it"));
            else if (!passedOver(result))
                fail(m_path, Error::posix(result).description());
        }
        m_path.truncate(folderLength);
    }

    const FileSearch& m_search;
    const FileSearch::IsCancelled& m_isCancelled;
    const FileSearch::Visit& m_visiting;
    const FileSearch::Visit& m_found;
    ContentScan m_scan;
    std::vector<QByteArray> m_patterns;
    std::vector<char> m_buffer;
    FolderChain m_chain;
    std::vector<char> m_names;
    std::vector<Listed> m_entries;
    std::vector<Level> m_levels;
    std::size_t m_shareFrom = 0; // see shareWork
    QByteArray m_path;
    QStringList m_errors;
    WorkPool* m_pool;
    Take m_take;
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
    return ContentScan(needle, caseSensitive).contains(fd, 0, isCancelled) ==
           ContentScan::Outcome::present;
}

QStringList FileSearch::run(const IsCancelled& isCancelled, const Visit& visiting,
                            const Visit& found) const {
    const WalkPlan plan = WalkPlan::make(threads, 1);
    if (plan.threads == 1 || !subfolders)
        return Walk(*this, isCancelled, visiting, found).start();

    WorkPool pool(plan.threads, LowPriority::applyToThisThread, plan.tables);
    const IsCancelled cancelled = pool.cancelQuery(isCancelled);
    // One call at a time; none once the search is cancelled, so a caller
    // that cancels on a match gets no other after it.
    std::mutex calls;
    // A name search's matches wait in their worker's batch and go to `found`
    // a batch at a time, before the worker's next folder is reported and at
    // the end of each task: with many threads and many matches, one lock
    // per match was most of the search. A content search, slow per file
    // anyway, passes each match on at once.
    const bool batched = text.isEmpty();
    constexpr std::size_t batchSize = 64;
    std::vector<std::vector<Location>> batches(std::size_t(plan.threads));
    const auto batchHere = [&]() -> std::vector<Location>& {
        return batches[std::size_t(pool.currentWorker())];
    };
    // With `calls` held.
    const auto deliver = [&](std::vector<Location>& batch) {
        for (const Location& match : batch) {
            if (cancelled())
                break;
            found(match);
        }
        batch.clear();
    };
    const auto flush = [&] {
        std::vector<Location>& batch = batchHere();
        if (batch.empty())
            return;
        std::lock_guard guard(calls);
        deliver(batch);
    };
    const Visit visitingOne = [&](const Location& entered) {
        std::lock_guard guard(calls);
        deliver(batchHere());
        if (!cancelled())
            visiting(entered);
    };
    const Visit foundOne = [&](const Location& match) {
        if (!batched) {
            std::lock_guard guard(calls);
            if (!cancelled())
                found(match);
            return;
        }
        std::vector<Location>& batch = batchHere();
        batch.push_back(match);
        if (batch.size() >= batchSize) {
            std::lock_guard guard(calls);
            deliver(batch);
        }
    };
    std::vector<std::unique_ptr<Walk>> walks;
    const Walk::Take take = [&pool, &walks, &flush](HandedFolder&& handed) {
        // The task owns the descriptor until a worker walks it, or is dropped.
        auto held = std::make_shared<HandedFolder>(std::move(handed));
        pool.add([&pool, &walks, &flush, held] {
            walks[std::size_t(pool.currentWorker())]->startHanded(std::move(*held));
            flush();
        });
    };
    for (int i = 0; i < plan.threads; ++i)
        walks.push_back(std::make_unique<Walk>(*this, cancelled, visitingOne, foundOne,
                                               plan.maxOpen, &pool, take));
    QStringList errors;
    pool.add([&] {
        errors = walks[std::size_t(pool.currentWorker())]->start();
        flush();
    });
    pool.run();
    // start() returned its walk's lines so far; the handed folders add theirs.
    errors.clear();
    for (const auto& walk : walks)
        errors += walk->errors();
    // In an order that does not depend on which thread took what.
    std::sort(errors.begin(), errors.end());
    return errors;
}
