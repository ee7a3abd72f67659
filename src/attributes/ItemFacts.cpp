/*
 * Reads the facts of one item by path without following it when it is a symbolic link. read()
 * opens the parent folder, examines the name inside it and, for a link, fetches the target through
 * the same folder descriptor. The type queries afterwards work from the stored mode alone and
 * touch no file.
 */
#include "attributes/ItemFacts.h"

#include "base/Error.h"
#include "base/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Cuts to whole milliseconds: 12 s and 3,999,999 ns give 12003.
QDateTime timeOf(const struct statx_timestamp& stamp) {
    return QDateTime::fromMSecsSinceEpoch(stamp.tv_sec * 1000 + stamp.tv_nsec / 1000000);
}

QByteArray linkTargetOf(int folderFd, const QByteArray& name, qint64 size) {
    // The size a link reports may be 0 (some file systems) or stale: grow.
    std::vector<char> buffer(std::size_t(std::max<qint64>(size, 255) + 1));
    for (;;) {
        const ssize_t got = ::readlinkat(folderFd, name.constData(), buffer.data(), buffer.size());
        if (got < 0)
            return {};
        // readlinkat cuts a long target without an error, so a completely filled buffer may hold
        // only part of it. The first buffer has at least 256 bytes and accepts up to 255; beyond
        // that it doubles and reads again.
        if (std::size_t(got) < buffer.size())
            return QByteArray(buffer.data(), got);
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace

bool ItemFacts::isFolder() const {
    return S_ISDIR(mode);
}

bool ItemFacts::isLink() const {
    return S_ISLNK(mode);
}

QString ItemFacts::typeText() const {
    if (S_ISDIR(mode))
        return QStringLiteral("Folder");
    if (S_ISLNK(mode))
        return QStringLiteral("Symbolic link");
    if (S_ISFIFO(mode))
        return QStringLiteral("Named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("Socket");
    if (S_ISCHR(mode))
        return QStringLiteral("Character device");
    if (S_ISBLK(mode))
        return QStringLiteral("Block device");
    return QStringLiteral("File");
}

ItemFacts ItemFacts::read(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray("/");
    const QByteArray name = path.mid(slash + 1);
    // "/" and paths ending in a slash leave no name to look up.
    if (name.isEmpty())
        throw Error::posix(EINVAL, QString::fromUtf8(path));
    // O_PATH needs no read permission on the folder itself.
    const UniqueFd folderFd(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct statx st;
    if (!folderFd.valid() ||
        ::statx(folderFd.get(), name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        throw Error::posix(errno, QString::fromUtf8(path));
    ItemFacts facts;
    facts.path = path;
    facts.mode = st.stx_mode;
    facts.owner = st.stx_uid;
    facts.group = st.stx_gid;
    facts.size = qint64(st.stx_size);
    facts.modified = timeOf(st.stx_mtime);
    facts.accessed = timeOf(st.stx_atime);
    facts.statusChanged = timeOf(st.stx_ctime);
    // The mask tells whether the file system supplied a creation time; otherwise the field stays
    // empty.
    if (st.stx_mask & STATX_BTIME)
        facts.created = timeOf(st.stx_btime);
    if (S_ISLNK(st.stx_mode))
        facts.linkTarget = linkTargetOf(folderFd.get(), name, facts.size);
    return facts;
}
