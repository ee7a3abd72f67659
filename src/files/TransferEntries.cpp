/*
 * Resolves a path once into an open folder and a name, then works on entries relative to such
 * descriptors, so a folder renamed meanwhile is still the one worked in. renameEntry() hands its
 * errno back as a value; renameInPlace() builds on it, turning EXDEV into false and other failures
 * into a thrown Error.
 */
#include "files/TransferEntries.h"

#include "base/Location.h"
#include "files/CopyName.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace TransferEntries {
Place placeOf(const QByteArray& path) {
    const Location location = Location::local(path);
    Place place;
    place.folderPath = location.parent().path();
    place.name = location.lastComponent();
    if (place.name.isEmpty())
        place.name = "."; // the root
    // O_PATH: names are looked up and made in it; it need not be readable.
    place.folder = UniqueFd(::open(place.folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place.folder.valid())
        throw Error::posix(errno);
    return place;
}

int renameEntry(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to,
                bool noReplace) {
    // A taken name gives EEXIST here and does not reach the plain rename, which would replace it.
    if (noReplace) {
        if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) ==
            0)
            return 0;
        // EINVAL: a file system that does not know the flag.
        if (errno != EINVAL)
            return errno;
    }
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0 ? 0 : errno;
}

UniqueFd lockEntry(int folder, const QByteArray& name, const struct stat& st) {
    if (!S_ISREG(st.st_mode))
        return {};
    // The name may have changed hands since `st` was read: O_NOFOLLOW refuses a link, and
    // O_NONBLOCK keeps a pipe from hanging the open.
    UniqueFd fd(::openat(folder, name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.valid())
        ::flock(fd.get(), LOCK_EX | LOCK_NB);
    // The lock lasts only while this descriptor is open, so the caller must hold on to it.
    return fd;
}

Error replacedFolder() {
    return Error::wexlo(Error::folderReplaced,
                        QStringLiteral("the folder was moved or replaced while it was copied"));
}

Error destinationRefused(const QByteArray& folderPath, int err) {
    return Error::posix(err, QStringLiteral("cannot write to ") +
                                 Location::local(folderPath).displayPath());
}

QByteArray freeCopyName(int folder, const QByteArray& name, bool isFolder) {
    // Takes the first gap: with copies 1 and 3 present, the second name is returned. A dangling
    // link counts as taken, as links are not followed.
    for (int n = 1;; ++n) {
        const QByteArray candidate = CopyName::nth(name, isFolder, n);
        struct stat st;
        if (::fstatat(folder, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return candidate;
            throw Error::posix(errno);
        }
    }
}

bool renameInPlace(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to,
                   bool noReplace) {
    const int err = renameEntry(fromFolder, from, toFolder, to, noReplace);
    if (err == 0)
        return true;
    if (err == EXDEV)
        return false;
    throw Error::posix(err);
}
} // namespace TransferEntries
