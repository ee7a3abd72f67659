/*
 * Turns the items of one folder into a flat list of files with their sizes, plus lines for what
 * could not be listed. A regular file goes straight into the list, while a folder is walked with
 * an explicit stack of sorted name lists. Paths are resolved from the root descriptor, which stays
 * the caller's to close. A failure on one path becomes an error line and the collection goes on; a
 * cancel throws and drops what was gathered.
 */
#include "checksums/ChecksumTree.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "checksums/BeneathOpen.h"
#include "files/DirectoryReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString shown(const QByteArray& path) {
    return QStringLiteral("\u201C") + QString::fromUtf8(path) + QStringLiteral("\u201D");
}

class TreeCollector {
public:
    TreeCollector(int root, const std::function<bool(const QByteArray&)>& skip,
                  const std::function<bool()>& isCancelled)
        : m_root(root)
        , m_skip(skip)
        , m_isCancelled(isCancelled) {}

    void item(const QByteArray& name) {
        struct stat st;
        // The link itself is examined, not its target, so a link to a folder is reported below and
        // not walked.
        if (::fstatat(m_root, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(name, errno);
        if (S_ISREG(st.st_mode))
            m_tree.files.append({name, qint64(st.st_size)});
        else if (S_ISDIR(st.st_mode))
            walk(name);
        else if (S_ISLNK(st.st_mode))
            m_tree.errors << shown(name) + QStringLiteral(" is a symbolic link: not listed");
        else
            m_tree.errors << shown(name) + QStringLiteral(" is not a regular file: not listed");
    }

    ChecksumTree take() { return std::move(m_tree); }

private:
    // Depth first without recursion, so that no depth overflows the stack;
    // only names are held, never descriptors, so none runs out either.
    struct Level {
        QByteArray path;
        QList<QByteArray> names;
        // Index of the next name to visit, kept so that a parent resumes where it was once its
        // subfolder is popped.
        qsizetype next = 0;
    };

    // With top "d" holding a file a, a folder b with x inside and a file c, the list becomes d/a,
    // d/b/x, d/c, because b is pushed and finished before the next name of d is taken.
    void walk(const QByteArray& top) {
        std::vector<Level> stack;
        enter(top, stack);
        while (!stack.empty()) {
            Level& level = stack.back();
            if (level.next == level.names.size()) {
                stack.pop_back();
                continue;
            }
            // The index moves on before the open, so each continue below goes to the next name
            // instead of repeating this one.
            const QByteArray path = level.path + '/' + level.names[level.next++];
            struct stat st;
            // Relative to the root and refused through links, like every open.
            const UniqueFd fd(openBeneath(m_root, path, O_PATH));
            if (!fd.valid()) {
                if (errno == EXDEV)
                    m_tree.errors << shown(path) +
                                         QStringLiteral(" is on another file system: not entered");
                else if (errno != ELOOP)
                    fail(path, errno);
                continue;
            }
            if (::fstat(fd.get(), &st) != 0) {
                fail(path, errno);
                continue;
            }
            // Other kinds, such as a pipe, are passed over without a line here; item() reports
            // them when they are named directly.
            if (S_ISREG(st.st_mode)) {
                if (!m_skip || !m_skip(path))
                    m_tree.files.append({path, qint64(st.st_size)});
            } else if (S_ISDIR(st.st_mode))
                enter(path, stack); // invalidates `level`
        }
    }

    void enter(const QByteArray& path, std::vector<Level>& stack) {
        if (m_isCancelled && m_isCancelled())
            throw Cancelled();
        const UniqueFd fd(openBeneath(m_root, path, O_RDONLY | O_DIRECTORY));
        // A folder that fails is not pushed, so walk() carries on with its parent, or ends if it
        // was the top.
        if (!fd.valid())
            return fail(path, errno);
        Level level;
        level.path = path;
        try {
            level.names = readDirectoryNames(fd.get());
        } catch (const Error& e) {
            m_tree.errors << shown(path) + QStringLiteral(": ") + e.description();
            return;
        }
        std::sort(level.names.begin(), level.names.end());
        stack.push_back(std::move(level));
    }

    void fail(const QByteArray& path, int err) {
        m_tree.errors << shown(path) + QStringLiteral(": ") + Error::posix(err).description();
    }

    int m_root;
    // References to the caller's functions, so the collector must not outlive them. An empty
    // function is allowed: then nothing is skipped, or the walk cannot be cancelled.
    const std::function<bool(const QByteArray&)>& m_skip;
    const std::function<bool()>& m_isCancelled;
    ChecksumTree m_tree;
};

} // namespace

ChecksumTree ChecksumTree::collect(int root, const QList<QByteArray>& items,
                                   const std::function<bool(const QByteArray&)>& skip,
                                   const std::function<bool()>& isCancelled) {
    TreeCollector collector(root, skip, isCancelled);
    for (const QByteArray& name : items)
        collector.item(name);
    return collector.take();
}
