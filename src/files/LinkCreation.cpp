/*
 * Makes one link in an open folder and turns the system's refusals into sentences for people.
 * make() checks the name, opens the folder and from then on creates through its descriptor. A hard
 * link is first screened by refuseHardLink(), while a relative symbolic link gets its text from
 * realFolder() and relativePath(). Both kinds leave their outcome in one variable, so a failed
 * call is translated in a single place at the end.
 */
#include "files/LinkCreation.h"

#include "base/Error.h"
#include "base/UniqueFd.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString quoted(const QByteArray& name) {
    return QStringLiteral("\u201C") + QFile::decodeName(name) + QStringLiteral("\u201D");
}

UniqueFd openFolder(const QByteArray& path) {
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        throw Error::posix(errno, QFile::decodeName(path));
    return fd;
}

// The folder's path with every link in it resolved, as the kernel will walk
// it when the relative link is followed.
QByteArray realFolder(const QByteArray& path) {
    // Given a null buffer, realpath() allocates the result itself, so the path is copied and the
    // buffer freed here.
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        throw Error::posix(errno, QFile::decodeName(path));
    const QByteArray real(resolved);
    std::free(resolved);
    return real;
}

QList<QByteArray> components(const QByteArray& path) {
    QList<QByteArray> parts;
    // The leading slash yields an empty part; dropping such parts makes "/" an empty list and the
    // "//name" built from a root folder harmless.
    for (const QByteArray& part : path.split('/')) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts;
}

void refuseHardLink(int sourceFolder, const QByteArray& sourceName, int into) {
    struct stat source {};
    if (::fstatat(sourceFolder, sourceName.constData(), &source, AT_SYMLINK_NOFOLLOW) != 0)
        throw Error::posix(errno, QFile::decodeName(sourceName));
    if (S_ISDIR(source.st_mode))
        throw Error::wexlo(1, QStringLiteral("A hard link to a folder is not possible: make a "
                                             "symbolic link instead."));
    struct stat folder {};
    if (::fstat(into, &folder) != 0)
        throw Error::posix(errno);
    // Equal device numbers do not settle it: linkat() still answers EXDEV between two mounts of
    // one file system, so make() handles that error too.
    if (folder.st_dev != source.st_dev)
        throw Error::wexlo(1, QStringLiteral("A hard link cannot reach another file system: "
                                             "make a symbolic link instead."));
}

} // namespace

namespace LinkCreation {

QByteArray relativePath(const QByteArray& from, const QByteArray& to) {
    const QList<QByteArray> base = components(from);
    const QList<QByteArray> goal = components(to);
    qsizetype common = 0;
    // Whole components are compared, so "/ab" and "/a" share nothing. From "/x/a" to "/x/b/c" the
    // count stops at 1: "a" becomes "..", then "b" and "c" follow.
    while (common < base.size() && common < goal.size() && base[common] == goal[common])
        ++common;
    QList<QByteArray> steps;
    for (qsizetype i = common; i < base.size(); ++i)
        steps << QByteArray("..");
    for (qsizetype i = common; i < goal.size(); ++i)
        steps << goal[i];
    return steps.isEmpty() ? QByteArray(".") : steps.join('/');
}

void make(const Location& target, const Location& folder, const QByteArray& name, Kind kind) {
    // A slash, "." or ".." would let the name lead away from the folder opened below.
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
        throw Error::wexlo(1, quoted(name) + QStringLiteral(" is not a name for a link."));
    const UniqueFd into = openFolder(folder.path());
    const QByteArray targetName = target.lastComponent();
    int made = 0;
    if (kind == Kind::hard) {
        const UniqueFd sourceFolder = openFolder(target.parent().path());
        refuseHardLink(sourceFolder.get(), targetName, into.get());
        // No AT_SYMLINK_FOLLOW: a link item gets a second name itself, as it
        // shows in the panel, not the file it points to.
        made =
            ::linkat(sourceFolder.get(), targetName.constData(), into.get(), name.constData(), 0);
    } else {
        // The absolute path is stored unresolved. For a relative one only the two folders are
        // resolved, never the last component, so a target that is itself a link stays the thing
        // pointed to.
        QByteArray held = target.path();
        if (kind == Kind::symbolicRelative) {
            // From the real folders, so that the link leads where the panels
            // show even when either folder is reached through a link.
            held = relativePath(realFolder(folder.path()),
                                realFolder(target.parent().path()) + '/' + targetName);
        }
        made = ::symlinkat(held.constData(), into.get(), name.constData());
    }
    if (made == 0)
        return;
    // Saved before the messages are built, since that work may change errno.
    const int err = errno;
    // Neither call replaces an existing name, so the kernel's answer serves as the check and
    // leaves no gap between looking and creating.
    if (err == EEXIST)
        throw Error::wexlo(1, quoted(name) + QStringLiteral(" already exists in ") +
                                  quoted(folder.path()) + QLatin1Char('.'));
    if (err == EXDEV)
        throw Error::wexlo(1, QStringLiteral("A hard link cannot reach another file system: "
                                             "make a symbolic link instead."));
    throw Error::posix(err);
}

} // namespace LinkCreation
