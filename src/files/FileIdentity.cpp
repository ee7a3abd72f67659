#include "files/FileIdentity.h"

#include "base/UniqueFd.h"

#include <QHashFunctions>

#include <fcntl.h>

size_t qHash(const FileIdentity& id, size_t seed) {
    return qHashMulti(seed, quint64(id.device), quint64(id.inode));
}

QSet<FileIdentity> identitiesUpFrom(int folderFd) {
    QSet<FileIdentity> found;
    struct stat st;
    if (::fstat(folderFd, &st) != 0)
        return found;
    FileIdentity current = FileIdentity::of(st);
    found.insert(current);
    // O_PATH: climbing needs the right to pass through a folder, not to read it.
    UniqueFd at(::openat(folderFd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (at.valid() && ::fstat(at.get(), &st) == 0) {
        const FileIdentity up = FileIdentity::of(st);
        // The root is its own parent.
        if (up == current)
            break;
        found.insert(up);
        current = up;
        at = UniqueFd(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return found;
}
