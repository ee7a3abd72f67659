#include "files/TreeRemoval.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/FolderChain.h"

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
    // `folder` is the open folder holding what is to go.
    Remover(UniqueFd folder, const std::function<bool()>& isCancelled)
        : m_isCancelled(isCancelled)
        , m_chain(FolderChain::shareOfLimit()) {
        if (!m_chain.start(std::move(folder)))
            throw Error::posix(errno);
    }

    // Removes `name` in the folder the walk is in, whatever it is.
    void remove(const QByteArray& name, unsigned char type) {
        if (!removeNonFolder(name, type))
            return;
        enter(name);
        while (!m_folders.empty()) {
            Folder& folder = m_folders.back();
            if (folder.next < folder.children.size()) {
                const Child& child = folder.children[folder.next++];
                // A copy: entering adds a folder, which may move this one.
                const QByteArray childName = child.name;
                if (removeNonFolder(childName, child.type))
                    enter(childName);
                continue;
            }
            const QByteArray done = std::move(folder.name);
            m_folders.pop_back();
            // Without its parent the walk cannot go on: fd() throws, which ends it.
            m_chain.pop();
            if (::unlinkat(m_chain.fd(), done.constData(), AT_REMOVEDIR) != 0)
                note(errno);
        }
    }

    void finish() const {
        if (m_firstError)
            throw Error::posix(m_firstError);
    }

private:
    struct Child {
        std::uint64_t inode;
        unsigned char type;
        QByteArray name;
    };
    struct Folder {
        QByteArray name;
        std::vector<Child> children;
        std::size_t next = 0;
    };

    // Unlinks `name` unless it is a folder; true when it is one (to be entered).
    bool removeNonFolder(const QByteArray& name, unsigned char type) {
        if (type == DT_DIR)
            return true;
        if (::unlinkat(m_chain.fd(), name.constData(), 0) == 0)
            return false;
        // EISDIR: the entry turned out to be a folder (DT_UNKNOWN, or a race).
        if (errno != EISDIR && errno != EPERM) {
            note(errno);
            return false;
        }
        struct stat st;
        if (::fstatat(m_chain.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode)) {
            note(EPERM);
            return false;
        }
        return true;
    }

    // Reads the folder's entries whole before removing any, so removing
    // never disturbs the reading.
    void enter(const QByteArray& name) {
        if (m_isCancelled && m_isCancelled())
            throw Cancelled();
        // A folder the walk is already inside (a bind mount of one above)
        // is not walked again.
        if (const int result = m_chain.push(name.constData())) {
            note(result == FolderChain::cycle ? ELOOP : result);
            return;
        }
        Folder folder{name, {}, 0};
        try {
            DirectoryReader reader(m_chain.fd(), m_buffer);
            DirectoryReader::Entry entry;
            while (reader.next(entry))
                folder.children.push_back({entry.inode, entry.type, reader.name(entry)});
        } catch (const Error& e) {
            note(e.code());
        }
        // Removed in inode order: on ext4 and similar file systems that
        // walks the inode table instead of jumping about in it, which makes
        // removing a large folder several times faster.
        std::sort(folder.children.begin(), folder.children.end(),
                  [](const Child& a, const Child& b) { return a.inode < b.inode; });
        m_folders.push_back(std::move(folder));
    }

    void note(int err) {
        if (!m_firstError)
            m_firstError = err;
    }

    const std::function<bool()>& m_isCancelled;
    FolderChain m_chain;
    std::vector<Folder> m_folders;
    // One reading buffer for the whole walk, however deep.
    std::vector<char> m_buffer = std::vector<char>(32 * 1024);
    int m_firstError = 0;
};
} // namespace

void removeTreeAt(int folderFd, const QByteArray& name, const std::function<bool()>& isCancelled) {
    // "a/b/.." names the folder a as the kernel resolves it: deleting it
    // would empty a and then fail on a name that is not a's own, and "/"
    // is everything. Refused as rm refuses them.
    QByteArray last = name;
    while (last.endsWith('/'))
        last.chop(1);
    last = last.mid(last.lastIndexOf('/') + 1);
    if (last.isEmpty() || last == "." || last == "..")
        throw Error::wexlo(Error::refused,
                           QStringLiteral("\"/\", \".\" and \"..\" cannot be deleted"));
    struct stat st;
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw Error::posix(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(folderFd, name.constData(), 0) != 0)
            throw Error::posix(errno);
        return;
    }
    // The chain's start is its own; the caller's descriptor stays the caller's.
    UniqueFd start(folderFd == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                        : ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!start.valid())
        throw Error::posix(errno);
    Remover remover(std::move(start), isCancelled);
    remover.remove(name, DT_DIR);
    remover.finish();
}

void removeTree(const QByteArray& path, const std::function<bool()>& isCancelled) {
    // The path is the first name: relative to the working folder when not absolute.
    removeTreeAt(AT_FDCWD, path, isCancelled);
}
