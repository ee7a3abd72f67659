/*
 * Moves an item into a trash folder on its own file system and records its old path and deletion
 * date. Both entry points take the item's device from lstat and pass it to chooseTrash, which
 * picks the home trash or one at the volume's top and creates its folders. moveToTrash then keeps
 * a fixed order: claim a name by creating the info file exclusively, write and close it, and
 * rename the item last, so a failure on the way leaves the item in place and removes the info
 * file.
 */
#include "platform/Trash.h"

#include "files/PathNames.h"
#include "tasks/Error.h"
#include "tasks/UniqueFd.h"

#include <QDateTime>

#include <cerrno>
#include <climits>
#include <cstdlib>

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

// A folder we own and may write into, made private when it is new.
bool ensurePrivateFolder(const QByteArray& path, int& err) {
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST) {
        err = errno;
        return false;
    }
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        err = errno;
        return false;
    }
    // A link or someone else's folder here could redirect what we trash.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        err = EPERM;
        return false;
    }
    return true;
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

bool ensureTrashFolders(const QByteArray& trash, int& err) {
    return ensurePrivateFolder(trash, err) && ensurePrivateFolder(trash + "/files", err) &&
           ensurePrivateFolder(trash + "/info", err);
}

// The top of the file system that holds `folder` (a resolved path): the
// highest ancestor still on the same device.
QByteArray topDirectory(const QByteArray& folder, dev_t device) {
    QByteArray top = folder;
    // With folder /mnt/usb/a/b and a volume mounted at /mnt/usb, top climbs to /mnt/usb and stops
    // there, since /mnt has another st_dev.
    while (top != "/") {
        QByteArray up = top.left(top.lastIndexOf('/'));
        if (up.isEmpty())
            up = "/";
        struct stat st;
        if (::stat(up.constData(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    return top;
}

QByteArray resolvedFolderOf(const QByteArray& path) {
    // Only the parent is resolved, so an item that is itself a link is not followed; a bare name
    // gives ".".
    QByteArray folder = path.left(path.size() - PathNames::lastComponent(path).size());
    if (folder.isEmpty())
        folder = ".";
    char resolved[PATH_MAX];
    if (!::realpath(folder.constData(), resolved))
        throw Error::posix(errno);
    return QByteArray(resolved);
}

struct Choice {
    QByteArray trash;
    QByteArray top; // empty for the home trash, whose Path= is absolute
};

Choice chooseTrash(const QByteArray& absolute, dev_t device) {
    int err = 0;
    const QByteArray home = dataHome();
    struct stat st;
    // A new account may not have its data folder yet; without it every item
    // would look as if it lay on another file system.
    if (::stat(home.constData(), &st) != 0 && errno == ENOENT) {
        makePrivateFolders(home);
        ::stat(home.constData(), &st);
    }
    if (::stat(home.constData(), &st) == 0 && st.st_dev == device) {
        // Once the device matches, a home trash that cannot be made is an error; the volume
        // trashes below are not tried.
        if (ensureTrashFolders(home + "/Trash", err))
            return {home + "/Trash", {}};
        throw noTrash(err);
    }
    const QByteArray top = topDirectory(resolvedFolderOf(absolute), device);
    const QByteArray uid = QByteArray::number(::geteuid());
    // Emptied for the root so that the joins below give /.Trash and not //.Trash.
    const QByteArray base = top == "/" ? QByteArray() : top;
    // An administrator's shared trash: a real folder with the sticky bit.
    struct stat shared;
    if (::lstat((base + "/.Trash").constData(), &shared) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX)) {
        const QByteArray trash = base + "/.Trash/" + uid;
        // Failure here falls through to .Trash-$uid, and only a failure there is reported.
        if (ensureTrashFolders(trash, err))
            return {trash, top};
    }
    const QByteArray trash = base + "/.Trash-" + uid;
    if (ensureTrashFolders(trash, err))
        return {trash, top};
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
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        throw Error::posix(errno);
    return chooseTrash(path, st.st_dev).trash;
}

QByteArray moveToTrash(const QByteArray& givenPath) {
    QByteArray path = PathNames::standardized(givenPath);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        throw Error::posix(errno);
    const QByteArray absolute = PathNames::resolvedParent(path);
    const Choice choice = chooseTrash(absolute, st.st_dev);
    // Catches the trash folder itself and any folder above it, such as the home folder when the
    // home trash is chosen.
    if (PathNames::isBelow(choice.trash, absolute) || choice.trash == absolute)
        throw Error::wexlo(Error::refused, QStringLiteral("the Trash cannot go into the Trash"));

    QByteArray recorded = absolute;
    // A volume's trash records the path relative to its top, so it holds wherever the volume is
    // mounted: with top /mnt/usb, /mnt/usb/a/b.txt becomes a/b.txt through mid(9). For the root
    // only the leading slash goes.
    if (!choice.top.isEmpty() && PathNames::isBelow(absolute, choice.top))
        recorded = absolute.mid(choice.top == "/" ? 1 : choice.top.size() + 1);
    const QByteArray info =
        "[Trash Info]\nPath=" + encodePath(recorded) + "\nDeletionDate=" +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() +
        "\n";

    const QByteArray name = PathNames::lastComponent(absolute);
    // The info file claims the name: made exclusively first, so two trashings
    // of the same name never meet in files/.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const QByteArray entry = trashName(name, attempt);
        const QByteArray infoPath = choice.trash + "/info/" + entry + infoSuffix;
        UniqueFd fd(::open(infoPath.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST)
                continue;
            throw noTrash(errno);
        }
        const QByteArray target = choice.trash + "/files/" + entry;
        try {
            writeAll(fd.get(), info);
            // release gives up the descriptor so that UniqueFd does not close it again, and a
            // write error reported only at close still stops the move.
            if (::close(fd.release()) != 0)
                throw Error::posix(errno);
            // files/ may hold a leftover without its info file.
            struct stat existing;
            // rename would replace a file lying there, so the claim is given up and the next
            // suffix tried.
            if (::lstat(target.constData(), &existing) == 0) {
                ::unlink(infoPath.constData());
                continue;
            }
            if (::rename(absolute.constData(), target.constData()) != 0)
                throw Error::posix(errno);
        } catch (...) {
            ::unlink(infoPath.constData());
            throw;
        }
        return target;
    }
    throw Error::posix(EEXIST);
}

} // namespace Trash
