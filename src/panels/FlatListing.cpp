/*
 * Walks a folder tree depth first in resumable steps, with a stack of levels in place of
 * recursion. Each level holds a folder's names and the index of the next one, and m_chain holds
 * the folders on the way down; the two grow and shrink together, so that names are examined
 * against the descriptor of their own folder. read() takes the next name, enters folders and
 * appends rows for other entries, while subfolders that fail are collected for notice().
 */
#include "panels/FlatListing.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "files/FolderListing.h"

#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

FlatListing::FlatListing(const QByteArray& folder)
    : m_folder(Location::local(folder))
    , m_chain(FolderChain::shareOfLimit()) {
    UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        throw Error::posix(errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        throw Error::posix(errno);
    m_device = st.st_dev;
    if (!m_chain.start(std::move(fd)))
        throw Error::posix(errno);
}

void FlatListing::readLevel(const QByteArray& path, bool hidden) {
    Level level;
    level.path = path;
    level.hidden = hidden;
    const int fd = m_chain.fd();
    level.hiddenNames = FolderListing::hiddenNames(fd);
    if (m_buffer.empty())
        m_buffer.resize(64 * 1024);
    DirectoryReader reader(fd, m_buffer);
    DirectoryReader::Entry entry;
    while (reader.next(entry))
        level.names.push_back(reader.name(entry));
    // Added only once everything is read: a throw above leaves m_levels as it was, and enter() has
    // just the chain to undo.
    m_levels.push_back(std::move(level));
}

void FlatListing::enter(const QByteArray& name, const QByteArray& path, bool hidden) {
    const int result = m_chain.push(name.constData());
    if (result == FolderChain::cycle)
        return; // the walk is inside it already
    if (result != 0) {
        m_unread.append({path, Error::posix(result).description()});
        return;
    }
    try {
        readLevel(path, hidden);
    } catch (const Error& e) {
        m_unread.append({path, e.description()});
        m_chain.pop();
    }
}

bool FlatListing::read(QList<FileItem>& items, qsizetype limit) {
    if (!m_started) {
        m_started = true;
        readLevel(QByteArray(), false);
    }
    // The limit counts names examined, not rows, so a call may append nothing and still return
    // true.
    for (qsizetype n = 0; n < limit; ++n) {
        // Several levels can end at once: after the last file of a/b, when b was also the last
        // name in a, both are popped before the next name is taken.
        while (!m_levels.empty() && m_levels.back().next == m_levels.back().names.size()) {
            m_levels.pop_back();
            m_chain.pop();
        }
        if (m_levels.empty())
            return false;
        // Coming back up, this checks that the folder is still the one entered.
        const int fd = m_chain.fd();
        // Valid only until enter(), which may grow m_levels and move its elements; name and path
        // are therefore values of their own.
        Level& level = m_levels.back();
        const QByteArray name = level.names[level.next++];
        const QByteArray path = level.path.isEmpty() ? name : level.path + '/' + name;
        const bool hidden =
            level.hidden || name.startsWith('.') || level.hiddenNames.contains(name);
        struct stat st;
        const bool examined = ::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!examined && errno == ENOENT)
            continue; // gone since the folder was read
        if (examined && S_ISDIR(st.st_mode)) {
            // Another device number means a mount point; it is skipped without an entry in
            // unread().
            if (st.st_dev == m_device)
                enter(name, path, hidden);
            continue;
        }
        FileItem item;
        item.name = path;
        item.url = m_folder.appending(path);
        item.isHidden = hidden;
        // An entry whose attributes cannot be read is listed bare, as in one folder.
        if (examined)
            FolderListing::describe(item, st, fd, name.constData());
        items.append(std::move(item));
    }
    return true;
}

QString FlatListing::notice(const QList<Unread>& unread) {
    const auto quoted = [](const QByteArray& path) {
        return QStringLiteral("\u201C") + QString::fromUtf8(path) + QStringLiteral("\u201D");
    };
    if (unread.isEmpty())
        return {};
    if (unread.size() == 1)
        return quoted(unread.first().path) + QStringLiteral(" could not be read: ") +
               unread.first().description;
    QStringList shown;
    // Three folders are all named; with four, the count says 4, three names follow and an ellipsis
    // stands for the last.
    for (qsizetype i = 0; i < unread.size() && i < 3; ++i)
        shown << quoted(unread[i].path);
    return QString::number(unread.size()) + QStringLiteral(" folders could not be read: ") +
           shown.join(QStringLiteral(", ")) +
           (unread.size() > 3 ? QStringLiteral("\u2026") : QString());
}
