/*
 * Walks a tree depth first with a stack of frames instead of recursion, calling the visitor on
 * each item before going into it. A frame holds its folder's items, a position among them, and the
 * device and inode that identify the folder. Entering a folder pushes a frame and may close
 * descriptors in the middle of the stack; leaving one pops it and reopens the parent through ".."
 * if its descriptor was closed. The last frame thus has an open descriptor whenever an item is
 * visited.
 */
#include "files/FolderWalk.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"

#include <cerrno>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Item {
    QByteArray name;
    unsigned char type;
};

struct Frame {
    QByteArray path; // relative to the top; empty for the top itself
    UniqueFd fd;
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<Item> items;
    std::size_t next = 0;
};

// A type the listing did not give is looked up without following links. Anything neither folder
// nor link then counts as DT_REG, and a failed lookup gives DT_UNKNOWN, which is visited but not
// entered.
unsigned char typeOf(int folderFd, const QByteArray& name, unsigned char reported) {
    if (reported != DT_UNKNOWN)
        return reported;
    struct stat st;
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
}

void identify(Frame& frame) {
    struct stat st;
    if (::fstat(frame.fd.get(), &st) != 0)
        throw Error::posix(errno);
    frame.device = st.st_dev;
    frame.inode = st.st_ino;
}

class Walker {
public:
    // At least 2, because the descriptors of the top and of the deepest folder are never given up.
    Walker(std::size_t openLimit, std::vector<char>& buffer)
        : m_openLimit(openLimit < 2 ? 2 : openLimit)
        , m_buffer(buffer) {}

    void run(int topFd, const QByteArrayList& names, const FolderWalk::Visit& visit) {
        Frame top;
        // The frame closes its descriptor when it goes, so it gets a duplicate and the caller's
        // stays open.
        top.fd = UniqueFd(::fcntl(topFd, F_DUPFD_CLOEXEC, 0));
        if (!top.fd.valid())
            throw Error::posix(errno);
        identify(top);
        for (const QByteArray& name : names)
            top.items.push_back({name, typeOf(topFd, name, DT_UNKNOWN)});
        m_stack.push_back(std::move(top));

        while (!m_stack.empty()) {
            Frame& frame = m_stack.back();
            if (frame.next == frame.items.size()) {
                leave();
                continue;
            }
            const Item item = frame.items[frame.next++];
            const QByteArray path = frame.path.isEmpty() ? item.name : frame.path + '/' + item.name;
            const unsigned char type = typeOf(frame.fd.get(), item.name, item.type);
            visit(FolderWalk::Entry{frame.fd.get(), item.name, path, type});
            // enter may grow m_stack and move its frames, so `frame` must not be used after it.
            if (type == DT_DIR)
                enter(item.name, path);
        }
    }

private:
    void enter(const QByteArray& name, const QByteArray& path) {
        Frame child;
        child.fd = UniqueFd(::openat(m_stack.back().fd.get(), name.constData(), folderFlags));
        if (!child.fd.valid())
            return;
        identify(child);
        child.path = path;
        DirectoryReader reader(child.fd.get(), m_buffer);
        DirectoryReader::Entry entry;
        while (reader.next(entry))
            child.items.push_back({reader.name(entry), entry.type});
        m_stack.push_back(std::move(child));
        giveUpDescriptors();
    }

    // The deepest folders keep their descriptors, the top keeps its own;
    // those in between are given up first.
    void giveUpDescriptors() {
        std::size_t open = 0;
        for (const Frame& f : m_stack)
            open += f.fd.valid() ? 1 : 0;
        // Starts past the top and stops before the last frame. With a limit of 2 and folders a and
        // a/b below the top, three are open: a's is closed, the other two stay.
        for (std::size_t i = 1; open > m_openLimit && i + 1 < m_stack.size(); ++i) {
            if (m_stack[i].fd.valid()) {
                m_stack[i].fd.reset();
                --open;
            }
        }
    }

    void leave() {
        // Kept until the return, since ".." is opened from its descriptor.
        Frame done = std::move(m_stack.back());
        m_stack.pop_back();
        if (m_stack.empty())
            return;
        Frame& parent = m_stack.back();
        if (parent.fd.valid())
            return;
        parent.fd = UniqueFd(::openat(done.fd.get(), "..", folderFlags));
        struct stat st;
        if (!parent.fd.valid() || ::fstat(parent.fd.get(), &st) != 0)
            throw Error::posix(errno, QString::fromUtf8(parent.path));
        // Moved away meanwhile: ".." is some other folder now.
        if (st.st_dev != parent.device || st.st_ino != parent.inode)
            throw Error::posix(ESTALE, QString::fromUtf8(parent.path));
    }

    std::size_t m_openLimit;
    std::vector<char>& m_buffer;
    std::vector<Frame> m_stack;
};

} // namespace

void FolderWalk::walk(int topFd, const QByteArrayList& names, const Visit& visit,
                      std::size_t openLimit) {
    std::vector<char> buffer(64 * 1024);
    Walker(openLimit, buffer).run(topFd, names, visit);
}
