#include "files/TreeRemoval.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
class Remover {
public:
    explicit Remover(const std::function<bool()>& isCancelled)
        : m_isCancelled(isCancelled) {}

    // Removes `name` in the folder `parentFd`, whatever it is.
    void removeAt(int parentFd, const char* name, unsigned char type) {
        if (type != DT_DIR) {
            if (::unlinkat(parentFd, name, 0) == 0)
                return;
            // EISDIR: the entry turned out to be a folder (DT_UNKNOWN, or a race).
            if (errno != EISDIR && errno != EPERM) {
                note(errno);
                return;
            }
            struct stat st;
            if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
                note(EPERM);
                return;
            }
        }
        if (m_isCancelled && m_isCancelled())
            throw Cancelled();
        {
            UniqueFd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd.valid()) {
                note(errno);
                return;
            }
            // Removed in inode order: on ext4 and similar file systems that
            // walks the inode table instead of jumping about in it, which
            // makes removing a large folder several times faster.
            struct Child {
                std::uint64_t inode;
                unsigned char type;
                QByteArray name;
            };
            std::vector<Child> children;
            try {
                // A small buffer per level: deep trees hold one per folder on the way down.
                DirectoryReader reader(fd.get(), 32 * 1024);
                DirectoryReader::Entry entry;
                while (reader.next(entry))
                    children.push_back({entry.inode, entry.type, reader.name(entry)});
            } catch (const Error& e) {
                note(e.code());
            }
            std::sort(children.begin(), children.end(),
                      [](const Child& a, const Child& b) { return a.inode < b.inode; });
            for (const Child& child : children)
                removeAt(fd.get(), child.name.constData(), child.type);
        }
        if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0)
            note(errno);
    }

    void finish() const {
        if (m_firstError)
            throw Error::posix(m_firstError);
    }

private:
    void note(int err) {
        if (!m_firstError)
            m_firstError = err;
    }

    const std::function<bool()>& m_isCancelled;
    int m_firstError = 0;
};
} // namespace

void removeTree(const QByteArray& path, const std::function<bool()>& isCancelled) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        throw Error::posix(errno);
    Remover remover(isCancelled);
    remover.removeAt(AT_FDCWD, path.constData(), S_ISDIR(st.st_mode) ? DT_DIR : DT_REG);
    remover.finish();
}
