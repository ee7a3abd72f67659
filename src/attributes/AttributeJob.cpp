/*
 * Applies one AttributeChange to a list of items and, where asked, to everything inside the
 * folders among them. start() hands perform() to the job center; perform() runs a single Changer
 * over the paths, which changes each item and then walks into it. Items are reached by name
 * relative to an open folder descriptor, and links are not followed at that last step. A failure
 * on an item becomes a line of text and the work goes on, so the result is the list of what could
 * not be done.
 */
#include "attributes/AttributeJob.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/FolderChain.h"
#include "jobs/JobCenter.h"
#include "tasks/TaskContext.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Bytes that are not UTF-8 are replaced here, which affects only the message: system calls get the
// original bytes.
QString shown(const QByteArray& path) {
    return QStringLiteral("\u201C") + QString::fromUtf8(path) + QStringLiteral("\u201D");
}

QString failure(const QString& what, const QByteArray& path, int err) {
    return QStringLiteral("Could not ") + what + QLatin1Char(' ') + shown(path) +
           QStringLiteral(": ") + Error::posix(err).description();
}

class Changer {
public:
    Changer(const AttributeChange& change, TaskContext& context)
        : m_change(change)
        , m_context(context) {}

    void item(const QByteArray& path) {
        m_context.checkCancelled();
        m_context.status(QString::fromUtf8(path));
        // "/etc/hosts" splits into "/etc" and "hosts", and "/hosts" into "/" and "hosts". A path
        // ending in a slash, "/" included, leaves an empty name and is reported as EINVAL.
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray("/");
        const QByteArray name = path.mid(slash + 1);
        // O_PATH: the items are only looked up and changed in it.
        const UniqueFd folderFd(::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!folderFd.valid() || name.isEmpty() ||
            ::fstatat(folderFd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            m_lines << failure(QStringLiteral("read the attributes of"), path,
                               name.isEmpty() ? EINVAL : errno);
            return;
        }
        if (!change(folderFd.get(), name, path, st, false))
            return;
        // `st` was brought up to date by change(); descend() uses its device and inode to
        // recognise the folder.
        if (S_ISDIR(st.st_mode) && m_change.entersFolders())
            descend(folderFd.get(), name, path, st);
    }

    QStringList lines() const { return m_lines; }

private:
    // One item; `st` is what it was and becomes what it is. False when it
    // could not be examined again after its owner changed.
    bool change(int folderFd, const QByteArray& name, const QByteArray& path, struct stat& st,
                bool inside) {
        // Counts items attempted, whether or not anything about them changes or succeeds.
        m_context.progress.setItemsDone(++m_done);
        const char* entry = name.constData();
        const uid_t owner = m_change.owner.value_or(st.st_uid);
        const gid_t group = m_change.group.value_or(st.st_gid);
        // The owner goes before the mode because a change of owner can clear mode bits. When the
        // change is refused, the line is noted and the mode is still tried.
        if (owner != st.st_uid || group != st.st_gid) {
            // An id of -1 tells the kernel to leave that one alone, so setting only the group does
            // not also ask for an owner.
            if (::fchownat(folderFd, entry, m_change.owner ? owner : uid_t(-1),
                           m_change.group ? group : gid_t(-1), AT_SYMLINK_NOFOLLOW) != 0) {
                m_lines << failure(QStringLiteral("change the owner or group of"), path, errno);
            } else if (::fstatat(folderFd, entry, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // Looked at again: a new owner clears set-user-ID and
                // set-group-ID, and the mode below must not bring them back.
                m_lines << failure(QStringLiteral("read the attributes of"), path, errno);
                return false;
            }
        }
        // A chosen item takes only the bits the user touched; items inside take the full set for
        // their kind.
        const ModeChange& mode = !inside               ? m_change.mode
                                 : S_ISDIR(st.st_mode) ? m_change.foldersMode
                                                       : m_change.filesMode;
        if (mode.isEmpty())
            return true;
        // Reached only when a mode was asked for, so a link whose owner alone changes produces no
        // line.
        if (S_ISLNK(st.st_mode)) {
            m_lines << linkSkipped(path);
            return true;
        }
        const mode_t now = st.st_mode & 07777;
        // The flag is true just for non-folders inside a chosen folder, the items whose execute
        // bits depend on what they already have.
        const mode_t wanted = mode.applied(now, inside && !S_ISDIR(st.st_mode));
        if (wanted == now)
            return true;
        if (::fchmodat(folderFd, entry, wanted, AT_SYMLINK_NOFOLLOW) != 0) {
            // EOPNOTSUPP: the name became a link after it was examined.
            m_lines << (errno == EOPNOTSUPP
                            ? linkSkipped(path)
                            : failure(QStringLiteral("change the permissions of"), path, errno));
            return true;
        }
        // Keeps the file type bits, which callers test afterwards: a folder at 040755 given 0700
        // becomes 040700 and still counts as a folder.
        st.st_mode = (st.st_mode & ~mode_t(07777)) | wanted;
        return true;
    }

    static QString linkSkipped(const QByteArray& path) {
        return shown(path) +
               QStringLiteral(" is a symbolic link: links have no permissions of their own on "
                              "Linux, so it was left as it is");
    }

    // Everything inside the folder `name`, which was changed as `entered`.
    void descend(int parentFd, const QByteArray& name, const QByteArray& path,
                 const struct stat& entered) {
        // O_NOFOLLOW makes the open fail if the name has become a link since it was examined.
        UniqueFd fd(::openat(parentFd, name.constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        struct stat st;
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
            m_lines << failure(QStringLiteral("open the folder"), path, errno);
            return;
        }
        // Another folder may have taken the name between the change and the open. Equal device and
        // inode numbers show that this is the one examined, so the walk does not enter a different
        // tree.
        if (st.st_dev != entered.st_dev || st.st_ino != entered.st_ino) {
            m_lines << shown(path) + QStringLiteral(" was replaced while it was changed");
            return;
        }
        FolderChain chain;
        if (!chain.start(std::move(fd))) {
            m_lines << failure(QStringLiteral("open the folder"), path, errno);
            return;
        }
        // An explicit stack instead of recursion, so deep trees do not use up the thread's stack.
        // `m_levels` and `chain` move in step: each level belongs to one folder of the chain, and
        // both are pushed and popped together.
        m_levels.clear();
        m_levels.push_back({path, names(chain.fd(), path)});
        while (!m_levels.empty()) {
            m_context.checkCancelled();
            int folderFd = -1;
            try {
                // The chain can fail to give a folder back; the names still waiting in that level
                // are then given up and the walk resumes in its parent.
                folderFd = chain.fd();
            } catch (const Error& error) {
                m_lines << shown(m_levels.back().path) + QStringLiteral(": ") + error.description();
                m_levels.pop_back();
                chain.pop();
                continue;
            }
            Level& level = m_levels.back();
            // With two names, `next` goes 0, 1, 2; at 2 the folder is finished.
            if (level.next == level.names.size()) {
                m_levels.pop_back();
                chain.pop();
                continue;
            }
            // The index advances and the name is copied before enter(), which may push a level and
            // so move the vector's storage: `level` must not be used after that call.
            const QByteArray entry = level.names[level.next++];
            const QByteArray entryPath = level.path + '/' + entry;
            m_context.status(QString::fromUtf8(entryPath));
            enter(chain, folderFd, entry, entryPath);
        }
    }

    void enter(FolderChain& chain, int folderFd, const QByteArray& name, const QByteArray& path) {
        struct stat st;
        if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) // removed meanwhile: nothing left to change
                m_lines << failure(QStringLiteral("read the attributes of"), path, errno);
            return;
        }
        // Folders are walked even when only files are to change, since files may lie deeper.
        if (!S_ISDIR(st.st_mode)) {
            if (m_change.files)
                change(folderFd, name, path, st, true);
            return;
        }
        // The folder is changed before it is opened, so owner permissions being added already
        // count for entering it. If it could not be examined again, its contents are left alone.
        if (m_change.folders && !change(folderFd, name, path, st, true))
            return;
        // Gives 0, the cycle marker or an error number. A cycle is skipped without a line; only on
        // 0 may a level be added, or the two stacks would no longer match.
        const int pushed = chain.push(name.constData());
        if (pushed == FolderChain::cycle)
            return;
        if (pushed != 0) {
            m_lines << failure(QStringLiteral("open the folder"), path, pushed);
            return;
        }
        m_levels.push_back({path, names(chain.fd(), path)});
    }

    // Reads the whole folder before any of its entries is changed, which frees the shared buffer
    // for the next folder. If reading fails midway, the names found so far are returned and still
    // processed.
    std::vector<QByteArray> names(int folderFd, const QByteArray& path) {
        std::vector<QByteArray> found;
        try {
            DirectoryReader reader(folderFd, m_buffer);
            DirectoryReader::Entry entry;
            while (reader.next(entry))
                found.push_back(reader.name(entry));
        } catch (const Error& error) {
            m_lines << shown(path) + QStringLiteral(": ") + error.description();
        }
        return found;
    }

    struct Level {
        QByteArray path;
        std::vector<QByteArray> names;
        std::size_t next = 0;
    };

    // Held by reference: the change and the context must outlive the Changer, as they do in
    // perform().
    const AttributeChange& m_change;
    TaskContext& m_context;
    QStringList m_lines;
    std::vector<Level> m_levels;
    std::vector<char> m_buffer = std::vector<char>(64 * 1024);
    qint64 m_done = 0;
};

} // namespace

namespace AttributeJob {

// One Changer serves all paths, so the item count runs on across them and the lines keep the order
// in which problems arose.
QStringList perform(const QByteArrayList& paths, const AttributeChange& change,
                    TaskContext& context) {
    Changer changer(change, context);
    for (const QByteArray& path : paths)
        changer.item(path);
    return changer.lines();
}

bool start(JobCenter& center, const QString& title, const QList<Location>& items,
           const AttributeChange& change, std::function<void()> completion) {
    QByteArrayList paths;
    for (const Location& item : items)
        paths << item.path();
    // The paths and the change are captured by value, so the job does not depend on the caller's
    // objects. The completion may be empty, and it is called whatever the outcome flag says.
    return center.start(
        title, {}, items, false,
        [paths, change](TaskContext& context) { return perform(paths, change, context); },
        [completion = std::move(completion)](bool) {
            if (completion)
                completion();
        });
}
} // namespace AttributeJob
