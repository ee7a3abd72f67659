#include "files/FolderSizer.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"

#include <QHashFunctions>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How many entries of one folder pass between two cancel checks, so that a
// cancel also lands inside a folder of millions of entries.
constexpr int cancelCheckEvery = 4096;
} // namespace

size_t qHash(const FolderSizer::FileID& id, size_t seed) {
    return qHashMulti(seed, id.device, id.inode);
}

FolderSizer::FolderSizer(bool dedupeHardLinks, CancelQuery isCancelled)
    : m_buffer(DirectoryReader::defaultBufferSize)
    , m_dedupeHardLinks(dedupeHardLinks)
    , m_isCancelled(std::move(isCancelled)) {}

FolderSize FolderSizer::measure(const Location& location, bool dedupeHardLinks,
                                const CancelQuery& isCancelled) {
    FolderSizer sizer(dedupeHardLinks, isCancelled);
    return sizer.measure(location.path());
}

FolderSize FolderSizer::measure(const QByteArray& path) {
    m_result = {};
    m_seen.clear();
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return m_result;
    if (S_ISDIR(st.st_mode)) {
        scan(path, false);
    } else if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (::stat(path.constData(), &target) == 0 && S_ISDIR(target.st_mode))
            scan(path, true);
    } else {
        m_result.files = 1;
        m_result.logical = st.st_size;
        m_result.allocated = qint64(st.st_blocks) * 512;
    }
    return m_result;
}

void FolderSizer::scan(const QByteArray& start, bool followLink) {
    struct Pending {
        QByteArray path;
        bool follow;
    };
    std::vector<Pending> stack{{start, followLink}};
    while (!stack.empty()) {
        const Pending folder = std::move(stack.back());
        stack.pop_back();
        if (cancelled())
            return;
        ++m_result.folders;
        UniqueFd fd(::open(folder.path.constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.follow ? 0 : O_NOFOLLOW)));
        if (!fd.valid()) {
            ++m_result.unreadable;
            continue;
        }
        struct stat self;
        const dev_t device = ::fstat(fd.get(), &self) == 0 ? self.st_dev : 0;
        const QByteArray prefix = folder.path.endsWith('/') ? folder.path : folder.path + '/';

        DirectoryReader reader(fd.get(), m_buffer);
        DirectoryReader::Entry entry;
        int sinceCheck = 0;
        try {
            while (reader.next(entry)) {
                if (++sinceCheck == cancelCheckEvery) {
                    sinceCheck = 0;
                    if (cancelled())
                        return;
                }
                struct stat st;
                // An entry that vanished since the folder was read adds nothing.
                if (::fstatat(fd.get(), entry.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISDIR(st.st_mode)) {
                    // A different device means a mount point: not entered.
                    if (st.st_dev == device)
                        stack.push_back(
                            {prefix + QByteArray(entry.name, qsizetype(entry.nameLength)), false});
                    continue;
                }
                ++m_result.files;
                if (S_ISLNK(st.st_mode))
                    continue;
                if (m_dedupeHardLinks && st.st_nlink > 1) {
                    const FileID id{std::int32_t(st.st_dev), std::uint64_t(st.st_ino)};
                    if (m_seen.contains(id)) {
                        --m_result.files;
                        continue;
                    }
                    m_seen.insert(id);
                }
                m_result.logical += st.st_size;
                m_result.allocated += qint64(st.st_blocks) * 512;
            }
        } catch (const Error&) {
            ++m_result.unreadable;
        }
    }
}
