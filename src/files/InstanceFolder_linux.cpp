#include "files/InstanceFolder.h"

#include "base/Error.h"
#include "files/DirectoryReader.h"
#include "files/TreeRemoval.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cctype>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray instancePrefix = "instance-";
const QByteArray lockName = "lock";
constexpr int hexLength = 8;

Error refused(const QByteArray& path) {
    return Error(Error::posixDomain, EPERM,
                 QStringLiteral("\u201C") + QFile::decodeName(path) +
                     QStringLiteral("\u201D is a link or another user\u2019s folder, so it is not "
                                    "used for private files"));
}

// Opens `path` as a folder of this user, made (0700) when missing. A link,
// anything but a folder, or a folder of someone else is refused: in the
// shared temporary folder anyone may have made it first. O_NOFOLLOW and the
// owner check look at the very folder the descriptor holds, so a swap after
// the check cannot lead anywhere else.
UniqueFd openPrivateFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw Error::posix(errno, QFile::decodeName(path));
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ELOOP || errno == ENOTDIR)
            throw refused(path);
        throw Error::posix(errno, QFile::decodeName(path));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw Error::posix(errno, QFile::decodeName(path));
    if (st.st_uid != ::geteuid())
        throw refused(path);
    // Ours, so we may close it to others (a umask may have opened it up).
    if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0)
        throw Error::posix(errno, QFile::decodeName(path));
    return fd;
}

// $XDG_RUNTIME_DIR as the freedesktop XDG Base Directory rules describe it: an
// absolute path to a folder of this user that only this user can enter.
// Anything else is not used (the temporary folder is used instead).
bool usableRuntimeFolder(const QByteArray& path) {
    if (!path.startsWith('/'))
        return false;
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

bool isInstanceName(const QByteArray& name) {
    if (name.size() != instancePrefix.size() + hexLength || !name.startsWith(instancePrefix))
        return false;
    for (qsizetype i = instancePrefix.size(); i < name.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

QByteArray newInstanceName() {
    const quint32 value = QRandomGenerator::system()->generate();
    return instancePrefix + QByteArray::number(value, 16).rightJustified(hexLength, '0');
}

// A path that reaches `name` through the open folder `fd`, for calls that
// take a path: the folder is not looked up again by its own path.
QByteArray throughDescriptor(int fd, const QByteArray& name) {
    return "/proc/self/fd/" + QByteArray::number(fd) + '/' + name;
}

// Making an instance folder and deciding which folders are abandoned take
// turns, by an exclusive lock on the per-user folder: without it a cleaner
// could see a new folder in the moment before its lock file exists and take
// it for an abandoned one. Both hold it only for a few system calls.
class UserFolderTurn {
public:
    explicit UserFolderTurn(int fd)
        : m_fd(fd) {
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                throw Error::posix(errno);
        }
    }
    ~UserFolderTurn() { ::flock(m_fd, LOCK_UN); }
    UserFolderTurn(const UserFolderTurn&) = delete;
    UserFolderTurn& operator=(const UserFolderTurn&) = delete;

private:
    int m_fd;
};

std::mutex currentLock;
std::shared_ptr<InstanceFolder> currentFolder;
} // namespace

InstanceFolder::InstanceFolder(const QByteArray& userFolder)
    : m_user(openPrivateFolder(userFolder)) {
    const UniqueFd& user = m_user;
    const UserFolderTurn turn(user.get());
    for (int attempt = 0; m_name.isEmpty(); ++attempt) {
        const QByteArray candidate = newInstanceName();
        if (::mkdirat(user.get(), candidate.constData(), 0700) == 0)
            m_name = candidate;
        else if (errno != EEXIST || attempt == 100)
            throw Error::posix(errno, QFile::decodeName(userFolder));
    }
    m_path = userFolder + '/' + m_name;
    m_folder.reset(
        ::openat(user.get(), m_name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (m_folder.valid()) {
        m_lock.reset(::openat(m_folder.get(), lockName.constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
    // Nobody else can have the lock of a file just made; the kernel releases
    // it when the process ends, however it ends. O_CLOEXEC keeps it from the
    // tools we start: one that outlives us must not keep our folder alive.
    if (!m_lock.valid() || ::flock(m_lock.get(), LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::unlinkat(user.get(), (m_name + '/' + lockName).constData(), 0);
        ::unlinkat(user.get(), m_name.constData(), AT_REMOVEDIR);
        throw Error::posix(err, QFile::decodeName(m_path));
    }
    // systemd-tmpfiles leaves a folder alone while someone holds a lock on
    // it; without one, a long-running instance's copies in /tmp could be aged
    // out under it. A failure only loses that protection.
    ::flock(m_folder.get(), LOCK_SH | LOCK_NB);
}

InstanceFolder::~InstanceFolder() {
    // A folder holding nothing but the lock and empty folders goes at once;
    // anything else in it waits for removeAbandoned at the next launch.
    if (!exists())
        return;
    try {
        const auto names = [this] {
            const UniqueFd listing(
                ::openat(m_folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            return readDirectoryNames(listing.get());
        };
        for (const QByteArray& name : names())
            if (name != lockName)
                ::unlinkat(m_folder.get(), name.constData(), AT_REMOVEDIR); // only if empty
        if (names() == QList<QByteArray>{lockName}) {
            ::unlinkat(m_folder.get(), lockName.constData(), 0);
            ::unlinkat(m_user.get(), m_name.constData(), AT_REMOVEDIR);
        }
    } catch (const Error&) {
        // Left for removeAbandoned.
    }
}

bool InstanceFolder::exists() const {
    struct stat st {};
    return ::fstat(m_folder.get(), &st) == 0 && st.st_nlink > 0;
}

void InstanceFolder::removeEntry(const QByteArray& entry) const {
    try {
        removeTree(throughDescriptor(m_folder.get(), entry));
    } catch (const Error&) {
        // Missing, or left for removeAbandoned.
    }
}

QByteArray InstanceFolder::userFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray folder =
        usableRuntimeFolder(runtime)
            ? runtime + "/quorvane"
            : QFile::encodeName(QDir::tempPath()) + "/quorvane-" + QByteArray::number(::geteuid());
    openPrivateFolder(folder);
    return folder;
}

int InstanceFolder::removeAbandoned(const QByteArray& userFolder) {
    const UniqueFd user = openPrivateFolder(userFolder);
    struct Claim {
        QByteArray name;
        UniqueFd lock; // held until the folder is gone, so no other cleaner takes it
    };
    std::vector<Claim> claims;
    {
        const UserFolderTurn turn(user.get());
        QList<QByteArray> names;
        try {
            names = readDirectoryNames(
                UniqueFd(::openat(user.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)).get());
        } catch (const Error&) {
            return 0;
        }
        for (const QByteArray& name : std::as_const(names)) {
            if (!isInstanceName(name))
                continue; // not ours to judge
            const UniqueFd folder(::openat(user.get(), name.constData(),
                                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st {};
            if (!folder.valid() || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid())
                continue;
            UniqueFd lock(::openat(folder.get(), lockName.constData(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!lock.valid()) {
                // Folders are made with their lock file while the turn is
                // held, so a folder without one was abandoned half made or
                // half removed.
                if (errno == ENOENT)
                    claims.push_back({name, UniqueFd()});
                continue;
            }
            if (::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
                continue; // its instance is running (this one's included)
            claims.push_back({name, std::move(lock)});
        }
    }
    int removed = 0;
    for (const Claim& claim : claims) {
        try {
            removeTree(throughDescriptor(user.get(), claim.name));
            ++removed;
        } catch (const Error&) {
            // What is left is tried again next time.
        }
    }
    return removed;
}

std::shared_ptr<InstanceFolder> InstanceFolder::current() {
    const std::lock_guard guard(currentLock);
    if (!currentFolder || !currentFolder->exists())
        currentFolder = std::make_shared<InstanceFolder>(userFolder());
    return currentFolder;
}

std::shared_ptr<InstanceFolder> InstanceFolder::currentIfMade() {
    const std::lock_guard guard(currentLock);
    return currentFolder;
}
