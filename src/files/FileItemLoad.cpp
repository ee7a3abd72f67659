#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/FileItem.h"
#include "files/FolderListing.h"
#include "tasks/FdTable.h"
#include "tasks/HandedFd.h"
#include "tasks/WorkPool.h"

#include <QSet>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QDateTime modificationTime(const struct stat& st) {
    // UTC: converting every entry to local time here would dominate a listing
    // of a large folder; whoever shows the date converts it.
    return QDateTime::fromMSecsSinceEpoch(
        qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}
} // namespace

QSet<QByteArray> FolderListing::hiddenNames(int dirFd) {
    QSet<QByteArray> names;
    UniqueFd fd(::openat(dirFd, ".hidden", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid())
        return names;
    struct stat st;
    // A FIFO or a huge file under that name must not stall or flood a listing.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 1024 * 1024)
        return names;
    QByteArray text(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, size_t(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    text.truncate(got);
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            names.insert(line);
    return names;
}

void FolderListing::describe(FileItem& item, const struct stat& st, int dirFd, const char* name) {
    item.isSymlink = S_ISLNK(st.st_mode);
    item.isDirectory = S_ISDIR(st.st_mode);
    item.size = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? qint64(st.st_size) : 0;
    item.modified = modificationTime(st);
    struct stat target;
    if (item.isSymlink && ::fstatat(dirFd, name, &target, 0) == 0)
        item.isDirectory = S_ISDIR(target.st_mode);
}

FolderListing::FolderListing(const QByteArray& directory)
    : m_fd(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , m_folder(Location::local(directory))
    , m_reader(m_fd.get()) {
    if (!m_fd.valid())
        throw Error::posix(errno);
    m_hidden = hiddenNames(m_fd.get());
}

void FolderListing::fill(int dirFd, FileItem* items, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i) {
        FileItem& item = items[i];
        struct stat st;
        if (::fstatat(dirFd, item.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            describe(item, st, dirFd, item.name.constData());
    }
}

bool FolderListing::read(QList<FileItem>& items, qsizetype limit) {
    const qsizetype first = items.size();
    DirectoryReader::Entry entry;
    bool more = true;
    while (items.size() - first < limit) {
        if (m_atEnd || !m_reader.next(entry)) {
            m_atEnd = true;
            more = false;
            break;
        }
        FileItem item;
        item.name = m_reader.name(entry);
        item.url = m_folder.appending(item.name);
        item.isHidden = item.name.startsWith('.') || m_hidden.contains(item.name);
        items.append(std::move(item));
    }
    const qsizetype count = items.size() - first;
    FileItem* const start = items.data() + first;
    // The names come from one reader; their attributes, one fstatat or two
    // each on the open folder, are independent, and on a large folder they
    // are most of the listing's time, so a large part is split across cores.
    // Only the system calls: the names and paths are allocated above, on
    // this thread, since memory taken from the malloc arenas of many threads
    // made the whole listing slower than on one.
    const int threads = int(std::min<qsizetype>(WorkPool::threadCount(), count / entriesPerThread));
    if (threads < 2) {
        fill(m_fd.get(), start, count);
        return more;
    }
    // Each thread looks the names up in the folder opened in its own table,
    // which it alone uses.
    const bool own = FdTable::privateTablesWork();
    WorkPool pool(threads, {}, own ? WorkPool::Tables::own : WorkPool::Tables::shared);
    const HandedFd folder(UniqueFd(::fcntl(m_fd.get(), F_DUPFD_CLOEXEC, 0)));
    if (!folder.valid())
        throw Error::posix(errno);
    const qsizetype share = (count + threads - 1) / threads;
    for (qsizetype from = 0; from < count; from += share)
        pool.add([&folder, start, from, n = std::min(share, count - from)] {
            const UniqueFd fd = folder.open();
            if (!fd.valid())
                throw Error::posix(errno);
            fill(fd.get(), start + from, n);
        });
    pool.run();
    return more;
}

QList<FileItem> FileItem::load(const QByteArray& directory) {
    FolderListing listing(directory);
    QList<FileItem> items;
    while (listing.read(items, 16 * FolderListing::entriesPerThread)) {
    }
    return items;
}
