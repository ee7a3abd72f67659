#include "platform/Trash.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "base/UniqueFd.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qsizetype nameMax = 255;
const QByteArray infoSuffix = ".trashinfo";

Error noTrash(int err) {
    return Error::posix(err, QStringLiteral("no Trash can be used on this volume"));
}

QByteArray dataHome() {
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    // A relative, empty or unset XDG_DATA_HOME falls back to the default under HOME.
    if (xdg.startsWith('/'))
        return xdg;
    return qgetenv("HOME") + "/.local/share";
}

// Creates the missing ancestors, then path itself: /a/b gives /a, then /a/b. The search starts at
// index 1 to skip the root slash. Results are ignored because existing ancestors fail with EEXIST;
// the caller's next stat shows whether it worked.
void makePrivateFolders(const QByteArray& path) {
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray prefix = slash < 0 ? path : path.left(slash);
        ::mkdir(prefix.constData(), 0700);
        if (slash < 0)
            return;
    }
}

// O_PATH: a folder we only walk through or rename into needs no read
// permission, and every *at call takes such a descriptor.
UniqueFd openFolder(int at, const QByteArray& path, int extraFlags = 0) {
    return UniqueFd(::openat(at, path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | extraFlags));
}

// Where the kernel says an open folder is: links and ".." resolved as they
// were when it was opened.
QByteArray pathOf(int fd) {
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray buffer(PATH_MAX, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            throw Error::posix(errno);
        if (n < buffer.size()) {
            buffer.truncate(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // A folder outside our root reads "(unreachable)/..."; no Path= can name it.
    if (!buffer.startsWith('/'))
        throw Error::posix(ENOENT);
    return buffer;
}

// Where a folder lies: which mount (a bind mount is a mount of its own
// though it shares the device) and which device (a btrfs subvolume has a
// device of its own though it shares the mount). A rename crosses neither.
struct Place {
    quint64 mount = 0;
    dev_t device = 0;
    ino_t inode = 0;
    bool sameVolume(const Place& other) const {
        return mount == other.mount && device == other.device;
    }
};

quint64 mountIdOf(int fd) {
    struct statx stx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) == 0 && (stx.stx_mask & STATX_MNT_ID))
        return stx.stx_mnt_id;
    // Kernels before 5.8 name the mount only in the descriptor's fdinfo.
    QFile info(QString::fromLatin1("/proc/self/fdinfo/" + QByteArray::number(fd)));
    if (info.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("mnt_id:"))
                return line.mid(7).trimmed().toULongLong();
    throw noTrash(ENOSYS);
}

Place placeOf(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0)
        throw Error::posix(errno);
    return {mountIdOf(fd), st.st_dev, st.st_ino};
}

// The top directory of the volume holding `folder`: the highest folder
// still on its mount and device. Climbing by "..", which the kernel takes
// across mount points, so no path is looked up again on the way.
UniqueFd topOf(int folder, const Place& place) {
    UniqueFd top(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!top.valid())
        throw Error::posix(errno);
    Place current = place;
    for (;;) {
        UniqueFd up = openFolder(top.get(), "..");
        // A folder we may not look above counts as the top, as it would for
        // anyone climbing by paths.
        if (!up.valid())
            return top;
        const Place above = placeOf(up.get());
        // At the root ".." is the root itself.
        if (!above.sameVolume(place) ||
            (above.device == current.device && above.inode == current.inode))
            return top;
        current = above;
        top = std::move(up);
    }
}

// The folder holding the item, opened the way the kernel resolves the given
// path (a ".." after a link climbs from where the link leads), and the
// item's name in it. Everything after this works on that descriptor.
struct Item {
    UniqueFd parent;
    QByteArray name;
    QByteArray absolute; // the resolved parent's path and the name
};

Item locate(const QByteArray& given) {
    QByteArray path = given;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (path.isEmpty())
        throw Error::posix(ENOENT);
    Item item;
    item.name = PathNames::lastComponent(path);
    // The kernel would not rename these either; rm refuses them too.
    if (item.name.isEmpty() || item.name == "." || item.name == "..")
        throw Error::wexlo(Error::refused,
                           QStringLiteral("\"/\", \".\" and \"..\" cannot be moved to the Trash"));
    QByteArray folder = path.left(path.size() - item.name.size());
    if (folder.isEmpty())
        folder = ".";
    item.parent = openFolder(AT_FDCWD, folder);
    if (!item.parent.valid())
        throw Error::posix(errno);
    struct stat st;
    if (::fstatat(item.parent.get(), item.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw Error::posix(errno);
    item.absolute = PathNames::joined(pathOf(item.parent.get()), item.name);
    return item;
}

// `name` in `at`, a folder of ours that we may write into, made private when
// it is new. Opened without following a link and checked on the descriptor,
// so a link or someone else's folder planted there cannot redirect what we
// trash, not even between the check and the use.
UniqueFd privateFolder(int at, const QByteArray& name, int& err) {
    if (::mkdirat(at, name.constData(), 0700) != 0 && errno != EEXIST) {
        err = errno;
        return {};
    }
    UniqueFd fd = openFolder(at, name, O_NOFOLLOW);
    if (!fd.valid()) {
        err = errno == ENOTDIR || errno == ELOOP ? EPERM : errno;
        return {};
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        err = errno;
        return {};
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        err = EPERM;
        return {};
    }
    return fd;
}

struct Choice {
    QByteArray trash;    // as callers see it
    QByteArray resolved; // as the kernel resolved it
    QByteArray top;      // empty for the home trash, whose Path= is absolute
    UniqueFd files;
    UniqueFd info;
};

bool openTrash(int at, const QByteArray& name, Choice& choice, int& err) {
    const UniqueFd trash = privateFolder(at, name, err);
    if (!trash.valid())
        return false;
    choice.files = privateFolder(trash.get(), "files", err);
    if (!choice.files.valid())
        return false;
    choice.info = privateFolder(trash.get(), "info", err);
    if (!choice.info.valid())
        return false;
    choice.resolved = pathOf(trash.get());
    return true;
}

// The trash is chosen by the volume the item's folder is on, mount and
// device both: a bind mount shares the home's device, yet a rename from it
// into the home trash fails with EXDEV.
Choice chooseTrash(int parent) {
    int err = 0;
    const Place place = placeOf(parent);
    Choice choice;
    const QByteArray home = dataHome();
    // A new account may not have its data folder yet; without it every item
    // would look as if it lay on another volume.
    struct stat st;
    if (::stat(home.constData(), &st) != 0 && errno == ENOENT)
        makePrivateFolders(home);
    const UniqueFd homeFd = openFolder(AT_FDCWD, home);
    if (homeFd.valid() && placeOf(homeFd.get()).sameVolume(place)) {
        choice.trash = home + "/Trash";
        if (openTrash(homeFd.get(), "Trash", choice, err))
            return choice;
        throw noTrash(err);
    }

    const UniqueFd top = topOf(parent, place);
    choice.top = pathOf(top.get());
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray base = choice.top == "/" ? QByteArray() : choice.top;
    // An administrator's shared trash: a real folder with the sticky bit.
    const UniqueFd shared = openFolder(top.get(), ".Trash", O_NOFOLLOW);
    if (shared.valid() && ::fstat(shared.get(), &st) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX)) {
        choice.trash = base + "/.Trash/" + uid;
        if (openTrash(shared.get(), uid, choice, err))
            return choice;
    }
    choice.trash = base + "/.Trash-" + uid;
    if (openTrash(top.get(), ".Trash-" + uid, choice, err))
        return choice;
    throw noTrash(err);
}

QByteArray trashName(const QByteArray& name, int attempt) {
    QByteArray base = name;
    const QByteArray suffix = attempt == 0 ? QByteArray() : '.' + QByteArray::number(attempt + 1);
    const qsizetype room = nameMax - infoSuffix.size() - suffix.size();
    if (base.size() > room)
        base.truncate(room);
    return base + suffix;
}

void writeAll(int fd, const QByteArray& data) {
    for (qsizetype done = 0; done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw Error::posix(errno);
        }
        done += n;
    }
}
} // namespace

namespace Trash {

QByteArray encodePath(const QByteArray& path) {
    return path.toPercentEncoding("/");
}

QByteArray trashFor(const QByteArray& path) {
    const Item item = locate(path);
    return chooseTrash(item.parent.get()).trash;
}

QByteArray moveToTrash(const QByteArray& path) {
    const Item item = locate(path);
    const Choice choice = chooseTrash(item.parent.get());
    if (PathNames::isBelowOrAt(choice.resolved, item.absolute))
        throw Error::wexlo(Error::refused, QStringLiteral("the Trash cannot go into the Trash"));

    QByteArray recorded = item.absolute;
    if (!choice.top.isEmpty() && PathNames::isBelow(item.absolute, choice.top))
        recorded = item.absolute.mid(choice.top == "/" ? 1 : choice.top.size() + 1);
    const QByteArray info =
        "[Trash Info]\nPath=" + encodePath(recorded) + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        "\n";

    // The info file claims the name: made exclusively first, so two trashings
    // of the same name never meet in files/. It is complete before the item
    // moves, so a trash that cannot take the record leaves the item alone.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const QByteArray entry = trashName(item.name, attempt);
        const QByteArray infoName = entry + infoSuffix;
        UniqueFd fd(::openat(choice.info.get(), infoName.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            throw noTrash(errno);
        }
        try {
            writeAll(fd.get(), info);
            if (::close(fd.release()) != 0)
                throw Error::posix(errno);
            // files/ may hold a leftover without its info file.
            struct stat existing;
            if (::fstatat(choice.files.get(), entry.constData(), &existing, AT_SYMLINK_NOFOLLOW) ==
                0) {
                ::unlinkat(choice.info.get(), infoName.constData(), 0);
                continue;
            }
            if (::renameat(item.parent.get(), item.name.constData(), choice.files.get(),
                           entry.constData()) != 0)
                throw Error::posix(errno);
        } catch (...) {
            ::unlinkat(choice.info.get(), infoName.constData(), 0);
            throw;
        }
        return choice.trash + "/files/" + entry;
    }
    throw Error::posix(EEXIST);
}

} // namespace Trash
