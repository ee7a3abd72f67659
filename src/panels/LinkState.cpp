#include "panels/LinkState.h"

#include "base/UniqueFd.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LinkState LinkState::read(const QByteArray& folder, const QByteArray& name) {
    LinkState state;
    UniqueFd dirFd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid())
        return state;
    // readlinkat truncates silently: grow until the text fits with room to spare.
    QByteArray text(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n =
            ::readlinkat(dirFd.get(), name.constData(), text.data(), size_t(text.size()));
        if (n < 0)
            return state; // gone, or not a link any more
        if (n < text.size()) {
            text.truncate(n);
            break;
        }
        text.resize(text.size() * 2);
    }
    state.target = text;
    struct stat st;
    if (::fstatat(dirFd.get(), name.constData(), &st, 0) != 0)
        state.broken = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
    return state;
}
