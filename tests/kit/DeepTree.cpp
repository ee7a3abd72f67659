/*
 * Builds and removes chains of nested folders too deep to name by path, stepping one level at a
 * time with calls relative to an open folder. The constructor goes down with mkdirat and openat,
 * and on a failure removes what stands before it rethrows. The destructor hands the top folder to
 * removeDeepTree, which empties each folder in turn and climbs back through "..". Both directions
 * close the old folder once the next is open, so depth costs no descriptors.
 */
#include "kit/DeepTree.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// O_NOFOLLOW makes the open fail on a symbolic link, so removal never descends through one into a
// folder outside the tree.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Every name in the open folder, read through a descriptor of its own so the
// folder's offset is left alone.
bool namesIn(int folderFd, std::vector<std::string>& names) {
    // A dup() would share the offset with folderFd; opening "." gives an independent one.
    const int copy = ::openat(folderFd, ".", folderFlags);
    if (copy < 0)
        return false;
    // On success the stream owns the descriptor and closedir closes it; on failure it must be
    // closed here.
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return false;
    }
    names.clear();
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return true;
}
} // namespace

DeepTree::DeepTree(const QByteArray& parent, int depth, const Fill& fill, const std::string& name)
    : m_parent(parent)
    , m_name(name)
    , m_depth(depth) {
    int folder = ::open(parent.constData(), folderFlags);
    if (folder < 0)
        fail("open " + parent.toStdString());
    try {
        for (int level = 1; level <= depth; ++level) {
            if (::mkdirat(folder, name.c_str(), 0755) != 0)
                fail("mkdirat at depth " + std::to_string(level));
            const int next = ::openat(folder, name.c_str(), folderFlags);
            if (next < 0)
                fail("openat at depth " + std::to_string(level));
            // The folder above gets its entries after its subfolder.
            if (level > 1 && fill)
                fill(folder, level - 1);
            ::close(folder);
            folder = next;
        }
        // The loop fills a folder only on the way to the next, so the bottom one is left: with
        // depth 3 it fills 1 and 2, and this call fills 3.
        if (fill && depth > 0)
            fill(folder, depth);
    } catch (...) {
        ::close(folder);
        // A constructor that throws gets no destructor call, so the levels made so far are removed
        // here.
        removeDeepTree(path());
        throw;
    }
    ::close(folder);
}

DeepTree::~DeepTree() {
    removeDeepTree(path());
}

QByteArray DeepTree::path(int depth) const {
    QByteArray path = m_parent;
    const QByteArray step = '/' + QByteArray::fromStdString(m_name);
    // With parent "/t" and name "d", depth 3 gives "/t/d/d/d", and depth 0 gives the parent alone.
    path.reserve(path.size() + step.size() * depth);
    for (int level = 0; level < depth; ++level)
        path += step;
    return path;
}

bool removeDeepTree(const QByteArray& path) {
    int folder = ::open(path.constData(), folderFlags);
    if (folder < 0) {
        if (errno == ENOTDIR || errno == ELOOP)
            return ::unlink(path.constData()) == 0;
        // A path that does not exist counts as removed.
        return errno == ENOENT;
    }
    // The names from the top down to `folder`; ".." climbs back, which is
    // safe in a tree the test alone changes.
    std::vector<std::string> below;
    std::vector<std::string> names;
    // Each round lists the folder afresh, so one climbed back to is scanned again until no
    // subfolder is left to enter.
    for (;;) {
        ::fchmod(folder, 0700);
        if (!namesIn(folder, names)) {
            ::close(folder);
            return false;
        }
        std::string subfolder;
        for (const std::string& name : names) {
            struct stat st;
            if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode)) {
                // An empty one goes at once; a full one is entered.
                if (subfolder.empty() && ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
                    subfolder = name;
            } else if (::unlinkat(folder, name.c_str(), 0) != 0) {
                ::close(folder);
                return false;
            }
        }
        if (!subfolder.empty()) {
            ::fchmodat(folder, subfolder.c_str(), 0700, 0);
            const int next = ::openat(folder, subfolder.c_str(), folderFlags);
            ::close(folder);
            if (next < 0)
                return false;
            folder = next;
            below.push_back(subfolder);
            continue;
        }
        // Nothing below the top means the open folder is the top itself, now empty.
        if (below.empty()) {
            ::close(folder);
            return ::rmdir(path.constData()) == 0;
        }
        const int up = ::openat(folder, "..", folderFlags);
        ::close(folder);
        if (up < 0 || ::unlinkat(up, below.back().c_str(), AT_REMOVEDIR) != 0) {
            if (up >= 0)
                ::close(up);
            return false;
        }
        below.pop_back();
        folder = up;
    }
}

void writeFileAt(int folderFd, const char* name, const std::string& bytes) {
    // O_EXCL refuses a name that already exists instead of overwriting it.
    const int fd = ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(std::string("create ") + name);
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::close(fd);
    if (!written)
        fail(std::string("write ") + name);
}
