/*
 * Creates folders from the top of a path downwards, after one stat that settles the case where the
 * path already exists.
 */
#include "files/FolderCreation.h"

#include "base/Error.h"
#include "base/PathNames.h"

#include <cerrno>

#include <sys/stat.h>

namespace FolderCreation {

void makeFolders(const QByteArray& path) {
    const QByteArray clean = PathNames::standardized(path);
    struct stat st;
    if (::stat(clean.constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw Error::posix(ENOTDIR);
        return;
    }
    // Searching from 1 skips a leading slash: "/a/b" gives "/a", then, with no slash left, the
    // whole path.
    for (qsizetype slash = clean.indexOf('/', 1);; slash = clean.indexOf('/', slash + 1)) {
        const QByteArray prefix = slash < 0 ? clean : clean.left(slash);
        // EEXIST is the usual answer for parents already there.
        if (::mkdir(prefix.constData(), 0777) != 0 && errno != EEXIST)
            throw Error::posix(errno);
        if (slash < 0)
            return;
    }
}
} // namespace FolderCreation
