#include "archives/StagingFolder.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "files/DirectoryReader.h"
#include "files/FolderChain.h"
#include "files/StaleTemporaries.h"

#include <QRandomGenerator>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Padding keeps the length fixed: the value 0x1f becomes "0000001F".
QByteArray randomHex8() {
    return QByteArray::number(QRandomGenerator::system()->generate(), 16)
        .rightJustified(8, '0')
        .toUpper();
}

std::vector<QByteArray> entryNames(int dirFd) {
    std::vector<QByteArray> names;
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        throw Error::posix(errno);
    // The copy shares the reading position, which an earlier read left at the end.
    ::lseek(copy, 0, SEEK_SET);
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        throw Error::posix(errno);
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Describes a link itself, so merge treats a link to a folder as a non-folder. No value comes back
// for any failure, not just for a missing name.
std::optional<struct stat> lstatAt(int dirFd, const QByteArray& name) {
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
}

// Sets the mode of the folder `name` without following a link, through a
// descriptor that needs no permission on the folder itself.
bool setFolderMode(int parentFd, const char* name, mode_t mode) {
    UniqueFd fd(::openat(parentFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return fd.valid() &&
           ::chmod(("/proc/self/fd/" + QByteArray::number(fd.get())).constData(), mode) == 0;
}

// The tool gives folders the archive's modes. Moving a folder to another
// parent rewrites its "..", and moving entries out of it changes it, and
// either takes write permission on it even for its owner: a folder of ours
// without it is opened up for the moment. True when its mode was changed.
bool openUp(int parentFd, const char* name, const struct stat& st) {
    return (st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == ::geteuid() &&
           setFolderMode(parentFd, name, (st.st_mode & 07777) | S_IRWXU);
}

// Every step is relative to folder descriptors opened without following
// links, so a name swapped for a link along the way cannot redirect a write.
void merge(int fromFd, int toFd, std::optional<Error>& firstFailure) {
    for (const QByteArray& name : entryNames(fromFd)) {
        const auto source = lstatAt(fromFd, name);
        if (!source)
            continue;
        const auto existing = lstatAt(toFd, name);
        const char* n = name.constData();
        const bool sourceIsDir = S_ISDIR(source->st_mode);
        if (existing && S_ISDIR(existing->st_mode)) {
            if (!sourceIsDir) {
                if (!firstFailure)
                    firstFailure = Error::posix(EISDIR, QString::fromUtf8(name));
                continue;
            }
            // Emptied and removed afterwards: its mode need not come back.
            openUp(fromFd, n, *source);
            UniqueFd from(::openat(fromFd, n, directoryFlags));
            UniqueFd to(::openat(toFd, n, directoryFlags));
            if (from.get() < 0 || to.get() < 0) {
                if (!firstFailure)
                    firstFailure = Error::posix(errno, QString::fromUtf8(name));
                continue;
            }
            merge(from.get(), to.get(), firstFailure);
            continue;
        }
        // rename never follows a link at either end; a folder cannot replace
        // a file by rename, so that file (or link) goes first.
        if (existing && sourceIsDir && ::unlinkat(toFd, n, 0) != 0) {
            if (!firstFailure)
                firstFailure = Error::posix(errno, QString::fromUtf8(name));
            continue;
        }
        const bool openedUp = sourceIsDir && openUp(fromFd, n, *source);
        const mode_t mode = source->st_mode & 07777;
        if (::renameat(fromFd, n, toFd, n) != 0) {
            if (!firstFailure)
                firstFailure = Error::posix(errno, QString::fromUtf8(name));
            if (openedUp)
                setFolderMode(fromFd, n, mode);
        } else if (openedUp) {
            setFolderMode(toFd, n, mode);
        }
    }
}

QByteArray linkTarget(int folderFd, const QByteArray& name) {
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n =
            ::readlinkat(folderFd, name.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return {};
        if (n < target.size()) {
            target.truncate(n);
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// In our own folder, so a plain remove and create does; the link keeps its
// times, and so does the folder holding it.
void replaceLink(int folderFd, const QByteArray& name, const QByteArray& target) {
    struct stat link;
    struct stat folder;
    if (::fstatat(folderFd, name.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(folderFd, &folder) != 0)
        return;
    if (::unlinkat(folderFd, name.constData(), 0) == 0 &&
        ::symlinkat(target.constData(), folderFd, name.constData()) == 0) {
        const timespec linkTimes[2] = {link.st_atim, link.st_mtim};
        ::utimensat(folderFd, name.constData(), linkTimes, AT_SYMLINK_NOFOLLOW);
    }
    const timespec folderTimes[2] = {folder.st_atim, folder.st_mtim};
    ::futimens(folderFd, folderTimes);
}

} // namespace

void removeTreeQuietly(const QByteArray& path) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path.toStdString()), ignored);
}

StagingFolder::StagingFolder(const QByteArray& destination)
    : m_destination(destination)
    , m_destinationFd(::open(destination.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!m_destinationFd.valid())
        throw Error::posix(errno, QString::fromUtf8(destination));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = ".unpack-" + randomHex8();
        if (::mkdirat(m_destinationFd.get(), name.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            throw Error::posix(errno, QString::fromUtf8(destination));
        }
        // Locked at once: a folder this young is never taken for a
        // leftover, and from here on the lock says it is in use.
        m_folderFd = UniqueFd(::openat(m_destinationFd.get(), name.constData(), directoryFlags));
        struct stat st;
        if (!m_folderFd.valid() || ::fstat(m_folderFd.get(), &st) != 0 ||
            st.st_uid != ::geteuid() || ::flock(m_folderFd.get(), LOCK_EX | LOCK_NB) != 0) {
            const int err = m_folderFd.valid() ? EPERM : errno;
            m_folderFd.reset();
            ::unlinkat(m_destinationFd.get(), name.constData(), AT_REMOVEDIR);
            throw Error::posix(err, QString::fromUtf8(destination));
        }
        m_name = name;
        m_path = destination + '/' + name;
        return;
    }
    throw Error::posix(EEXIST, QString::fromUtf8(destination));
}

StagingFolder::~StagingFolder() {
    StaleTemporaries::removeFolder(m_destinationFd.get(), m_name, m_folderFd.get());
}

void StagingFolder::restoreAbsoluteLinks() {
    ::lseek(m_folderFd.get(), 0, SEEK_SET);
    const QList<QByteArray> names = readDirectoryNames(m_folderFd.get());
    FolderChain::walk(m_folderFd.get(), names, [this](const FolderChain::Entry& entry) {
        if (entry.type != DT_LNK)
            return;
        const QByteArray target = linkTarget(entry.folderFd, entry.name);
        if (!PathNames::isBelowOrAt(target, m_path))
            return;
        const QByteArray inside = target.mid(m_path.size());
        replaceLink(entry.folderFd, entry.name, inside.isEmpty() ? QByteArray("/") : inside);
    });
}

void StagingFolder::moveContentsIntoDestination() {
    // An archive entry "./" gives this folder a mode of its own; the
    // destination keeps its mode, and this folder its privacy.
    ::fchmod(m_folderFd.get(), 0700);
    std::optional<Error> firstFailure;
    merge(m_folderFd.get(), m_destinationFd.get(), firstFailure);
    if (firstFailure)
        throw *firstFailure;
}
