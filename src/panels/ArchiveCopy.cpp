#include "panels/ArchiveCopy.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "files/TreeRemoval.h"
#include "tasks/TaskContext.h"

#include <QFile>
#include <QUuid>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Unlike the other two helpers, this one also fails on EEXIST, which is how createRoot insists on
// a private folder that did not exist before.
void makeFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0)
        throw Error::posix(errno, QFile::decodeName(path));
}

// The folder of all copies of this instance: made if missing, and refused
// when it is a link or someone else's.
void ensureSharedFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw Error::posix(errno, QFile::decodeName(path));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        throw Error::posix(errno, QFile::decodeName(path));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw Error::posix(EPERM, QFile::decodeName(path));
}
} // namespace

QByteArray ArchiveCopy::newRoot(const QByteArray& archiveName) {
    const QByteArray id = QUuid::createUuid().toByteArray(QUuid::WithoutBraces).left(8);
    return PathNames::standardized(Archiver::temporaryFolder()) + '/' + id + '/' + archiveName;
}

void ArchiveCopy::createRoot(const QByteArray& root) {
    const QByteArray privateFolder = PathNames::standardized(root + "/..");
    // The instance folder above is made (and checked) by InstanceFolder; if
    // something deleted it, making the copy fails instead of recreating a
    // path nobody checked.
    const QByteArray shared = PathNames::standardized(privateFolder + "/..");
    ensureSharedFolder(shared);
    makeFolder(privateFolder);
    makeFolder(root);
}

void ArchiveCopy::removeRoot(const QByteArray& root) {
    try {
        removeTree(PathNames::standardized(root + "/.."));
    } catch (const Error&) {
        // Left for the clean-up at the next launch or quit.
    }
}

void ArchiveCopy::make(const Location& archive, const Location& root, const Archiver::Ask& ask,
                       TaskContext& context) {
    createRoot(root.path());
    std::optional<QString> password;
    Archiver::unpack(archive, root, password, ask, context);
}
