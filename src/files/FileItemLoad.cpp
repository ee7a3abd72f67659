#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/FileItem.h"

#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The names a folder's ".hidden" file lists, one per line (the desktop
// convention for hiding entries without renaming them). A missing or
// unreadable file hides nothing.
QSet<QByteArray> hiddenNames(int dirFd) {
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

QDateTime modificationTime(const struct stat& st) {
    // UTC: converting every entry to local time here would dominate a listing
    // of a large folder; whoever shows the date converts it.
    return QDateTime::fromMSecsSinceEpoch(
        qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}
} // namespace

QList<FileItem> FileItem::load(const QByteArray& directory) {
    // Following a link to a folder is intended: a panel opens such a link.
    UniqueFd dirFd(::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid())
        throw Error::posix(errno);

    const QSet<QByteArray> hidden = hiddenNames(dirFd.get());
    const Location folder = Location::local(directory);
    QList<FileItem> items;
    DirectoryReader reader(dirFd.get());
    DirectoryReader::Entry entry;
    while (reader.next(entry)) {
        FileItem item;
        item.name = reader.name(entry);
        item.url = folder.appending(item.name);
        item.isHidden = entry.name[0] == '.' || hidden.contains(item.name);
        struct stat st;
        if (::fstatat(dirFd.get(), entry.name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            item.isSymlink = S_ISLNK(st.st_mode);
            item.isDirectory = S_ISDIR(st.st_mode);
            item.size = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? qint64(st.st_size) : 0;
            item.modified = modificationTime(st);
            struct stat target;
            if (item.isSymlink && ::fstatat(dirFd.get(), entry.name, &target, 0) == 0)
                item.isDirectory = S_ISDIR(target.st_mode);
        }
        items.append(std::move(item));
    }
    return items;
}
