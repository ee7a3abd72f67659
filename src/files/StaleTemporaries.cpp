#include "files/StaleTemporaries.h"

#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/FolderChain.h"
#include "files/TreeRemoval.h"

#include <QSet>

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <exception>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView partialSuffix = ".partial";
constexpr QByteArrayView stagingPrefix = ".unpack-";
constexpr qsizetype tagLength = 8;

bool isTag(QByteArrayView text) {
    if (text.size() != tagLength)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool sameItem(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

timespec measureProcessStart() {
    timespec realNow{};
    timespec bootNow{};
    ::clock_gettime(CLOCK_REALTIME, &realNow);
    ::clock_gettime(CLOCK_BOOTTIME, &bootNow);
    // Field 22 of /proc/self/stat: the start in clock ticks after boot. The
    // command name (field 2) may hold spaces and parentheses, so the count
    // starts after its last ')'.
    QByteArray stat;
    if (FILE* file = std::fopen("/proc/self/stat", "re")) {
        char buffer[1024];
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
        stat = QByteArray(buffer, qsizetype(n));
    }
    const qsizetype close = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    bool ok = false;
    const qint64 ticks = fields.size() > 19 ? fields[19].toLongLong(&ok) : 0;
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (close < 0 || !ok || perSecond <= 0)
        return realNow; // unknown: only what is older than now qualifies
    const qint64 nanosecond = 1000000000;
    const qint64 startBoot = ticks * (nanosecond / perSecond);
    const qint64 sinceStart = qint64(bootNow.tv_sec) * nanosecond + bootNow.tv_nsec - startBoot;
    const qint64 start = qint64(realNow.tv_sec) * nanosecond + realNow.tv_nsec - sinceStart;
    return timespec{time_t(start / nanosecond), long(start % nanosecond)};
}

// Removes `name` from `folderFd` when it is stale (see the header).
bool removeIfStale(int folderFd, const QByteArray& name) {
    const bool partial = StaleTemporaries::isPartialName(name);
    if (!partial && !StaleTemporaries::isStagingName(name))
        return false;
    struct stat st;
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (st.st_uid != ::geteuid() || S_ISDIR(st.st_mode) == partial)
        return false;
    if (!before(st.st_mtim, StaleTemporaries::processStart()))
        return false;
    if (partial && !S_ISREG(st.st_mode))
        return ::unlinkat(folderFd, name.constData(), 0) == 0;

    // Opened and locked first, so a live job's lock is seen; the lock is held
    // until the entry is gone, so no job can take it up meanwhile.
    const int flags = partial ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                              : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd fd(::openat(folderFd, name.constData(), flags));
    struct stat opened;
    if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !sameItem(st, opened))
        return false;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    if (!partial) {
        StaleTemporaries::removeFolder(folderFd, name, fd.get());
        return ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    }
    struct stat now;
    if (::fstatat(folderFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameItem(now, opened))
        return false;
    return ::unlinkat(folderFd, name.constData(), 0) == 0;
}

// The names in an open folder, read from its start (the descriptor may
// have been read to its end already).
QList<QByteArray> namesIn(int folderFd) {
    ::lseek(folderFd, 0, SEEK_SET);
    return readDirectoryNames(folderFd);
}

// Removes everything in the open folder; true when nothing is left.
bool removeContents(int folderFd) {
    // The tree removal takes a path; "/proc/self/fd/N" reaches the folder
    // through its descriptor, whatever its name leads to now.
    const QByteArray through = "/proc/self/fd/" + QByteArray::number(folderFd) + '/';
    try {
        for (const QByteArray& child : namesIn(folderFd)) {
            try {
                removeTree(through + child);
            } catch (const std::exception&) {
                // What cannot go stays; the folder then stays too.
            }
        }
        return namesIn(folderFd).isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

// Gives every folder of ours below the open folder owner read, write and
// search permission, never following a link.
void openUpFolders(int folderFd) {
    const auto openUp = [](const FolderChain::Entry& entry) {
        struct stat st;
        if (entry.type != DT_DIR ||
            ::fstatat(entry.folderFd, entry.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & S_IRWXU) == S_IRWXU)
            return;
        UniqueFd fd(::openat(entry.folderFd, entry.name.constData(),
                             O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.valid())
            ::chmod(("/proc/self/fd/" + QByteArray::number(fd.get())).constData(),
                    (st.st_mode & 07777) | S_IRWXU);
    };
    try {
        FolderChain::walk(folderFd, namesIn(folderFd), openUp);
    } catch (const std::exception&) {
    }
}

} // namespace

namespace StaleTemporaries {

bool isPartialName(const QByteArray& name) {
    // "." NAME "." TAG ".partial", NAME at least one byte.
    const qsizetype minimum = 1 + 1 + 1 + tagLength + partialSuffix.size();
    if (name.size() < minimum || !name.startsWith('.') || !name.endsWith(partialSuffix))
        return false;
    const qsizetype tagStart = name.size() - partialSuffix.size() - tagLength;
    return name[tagStart - 1] == '.' && isTag(QByteArrayView(name).sliced(tagStart, tagLength));
}

bool isStagingName(const QByteArray& name) {
    return name.size() == stagingPrefix.size() + tagLength && name.startsWith(stagingPrefix) &&
           isTag(QByteArrayView(name).sliced(stagingPrefix.size()));
}

timespec processStart() {
    static const timespec start = measureProcessStart();
    return start;
}

int removeIn(const QByteArray& folder) {
    UniqueFd folderFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.valid())
        return 0;
    int removed = 0;
    try {
        QList<QByteArray> candidates;
        for (const QByteArray& name : readDirectoryNames(folderFd.get()))
            if (isPartialName(name) || isStagingName(name))
                candidates.append(name);
        for (const QByteArray& name : candidates)
            removed += removeIfStale(folderFd.get(), name) ? 1 : 0;
    } catch (const std::exception&) {
        // An unreadable folder has nothing we could remove.
    }
    return removed;
}

void removeBeside(const QList<Location>& items) {
    QSet<QByteArray> folders;
    for (const Location& item : items)
        if (item.isLocal() && !item.path().isEmpty())
            folders.insert(item.parent().path());
    for (const QByteArray& folder : folders)
        removeIn(folder);
}

void removeFolder(int parentFd, const QByteArray& name, int folderFd) {
    // An unpack gives folders the archive's modes, the folder itself
    // included; removing what a folder holds takes write permission on it.
    ::fchmod(folderFd, S_IRWXU);
    if (removeContents(folderFd))
        return void(::unlinkat(parentFd, name.constData(), AT_REMOVEDIR));
    openUpFolders(folderFd);
    removeContents(folderFd);
    ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR);
}

} // namespace StaleTemporaries
