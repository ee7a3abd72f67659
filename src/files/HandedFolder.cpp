/*
 * Opens a subfolder relative to a folder of the chain and fills in what another thread needs to
 * walk it; `handed` is left untouched unless the result is 0.
 */
#include "files/HandedFolder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

int HandedFolder::open(FolderChain& chain, std::size_t index, const char* name,
                       const QByteArray& folderPath, HandedFolder& handed) {
    // O_NONBLOCK: opening must never wait, whatever has taken the name's place.
    UniqueFd fd(chain.openEntryAt(index, name,
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return errno;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    FolderChain::Identities inside = chain.insideUpTo(index);
    // Entering a folder the walk is already inside would never end.
    if (inside.contains({quint64(st.st_dev), quint64(st.st_ino)}))
        return FolderChain::cycle;
    handed.fd = HandedFd(std::move(fd));
    handed.path = folderPath;
    // A folder path of "/" gives "/a", not "//a".
    if (!handed.path.endsWith('/'))
        handed.path += '/';
    handed.path += name;
    handed.inside = std::move(inside);
    return 0;
}
