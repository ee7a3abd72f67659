#include "archives/StagingFolder.h"

#include "base/Error.h"

#include <QRandomGenerator>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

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

std::optional<struct stat> lstatAt(int dirFd, const QByteArray& name) {
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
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
            Fd from(::openat(fromFd, n, directoryFlags));
            Fd to(::openat(toFd, n, directoryFlags));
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
        if (::renameat(fromFd, n, toFd, n) != 0 && !firstFailure)
            firstFailure = Error::posix(errno, QString::fromUtf8(name));
    }
}

} // namespace

void removeTreeQuietly(const QByteArray& path) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path.toStdString()), ignored);
}

StagingFolder::StagingFolder(const QByteArray& destination)
    : m_destination(destination) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = destination + "/.unpack-" + randomHex8();
        if (::mkdir(candidate.constData(), 0700) == 0) {
            m_path = candidate;
            return;
        }
        if (errno != EEXIST)
            throw Error::posix(errno, QString::fromUtf8(destination));
    }
    throw Error::posix(EEXIST, QString::fromUtf8(destination));
}

StagingFolder::~StagingFolder() {
    removeTreeQuietly(m_path);
}

void StagingFolder::moveContentsIntoDestination() {
    Fd from(::open(m_path.constData(), directoryFlags));
    Fd to(::open(m_destination.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (from.get() < 0 || to.get() < 0)
        throw Error::posix(errno, QString::fromUtf8(m_destination));
    std::optional<Error> firstFailure;
    merge(from.get(), to.get(), firstFailure);
    if (firstFailure)
        throw *firstFailure;
}
