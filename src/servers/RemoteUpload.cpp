#include "servers/RemoteSession.h"

#include "base/PathNames.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "servers/RemoteSessionLogin.h"
#include "servers/ShownPath.h"
#include "tasks/TaskContext.h"

#include <numeric>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names in a local folder that an upload walks into. Not following a
// link: the folder was seen as a folder, not as a link to one.
QList<QByteArray> localNames(const QByteArray& folder) {
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        throw Error::posix(errno, shown(folder));
    return readDirectoryNames(fd.get());
}

// What a local folder tree holds, for an upload as one recursive put.
struct LocalTree {
    qint64 bytes = 0;
    // Links, which a recursive put leaves out: each is put on its own, as
    // the walk does, which sends what it leads to.
    QList<QByteArray> linkSources;
    QList<QByteArray> linkTargets;
    QList<qint64> linkSizes;
    // Whether the tree goes as one put: small files only (a large one is
    // sent alone, with its progress shown), not too much in all (the
    // progress moves once the put is done), nothing the put cannot send.
    bool whole = true;
};

// The most a tree sent as one put may hold, and the deepest it may be (the
// client's own limit).
constexpr qint64 wholeTreeBytes = 64 << 20;
constexpr int wholeTreeDepth = 60;

void scanLocalTree(const QByteArray& folder, const QByteArray& path, int depth, qint64 largeFile,
                   LocalTree& tree) {
    if (depth > wholeTreeDepth) {
        tree.whole = false;
        return;
    }
    for (const QByteArray& name : localNames(folder)) {
        if (!tree.whole)
            return;
        const QByteArray from = PathNames::joined(folder, name);
        struct stat st {};
        if (::lstat(from.constData(), &st) != 0)
            continue; // vanished since the folder was read
        if (S_ISDIR(st.st_mode)) {
            scanLocalTree(from, PathNames::joined(path, name), depth + 1, largeFile, tree);
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            if (::stat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
                tree.whole = false;
                return;
            }
            tree.linkSources.append(from);
            tree.linkTargets.append(PathNames::joined(path, name));
            tree.linkSizes.append(st.st_size);
        } else if (!S_ISREG(st.st_mode)) {
            tree.whole = false;
            return;
        }
        tree.bytes += st.st_size;
        if (st.st_size >= largeFile || tree.bytes > wholeTreeBytes)
            tree.whole = false;
    }
}

} // namespace

void RemoteSession::upload(const QByteArray& localPath, const QByteArray& path, TaskContext& ctx) {
    const Batch batch(*this);
    ctx.checkCancelled();
    ctx.status(shown(localPath));
    struct stat st {};
    if (::lstat(localPath.constData(), &st) != 0)
        return; // vanished since it was chosen
    if (!S_ISDIR(st.st_mode)) {
        withLogin([&](const RemoteTransport& t) { t.put(localPath, path, ctx); });
        ctx.progress.setBytesDone(ctx.progress.snapshot().bytesDone + st.st_size);
        return;
    }
    // The folders already there, which a file of the same name must not be
    // put into (a put onto a folder's name lands inside it).
    QList<QByteArray> folders;
    try {
        withLogin([&](const RemoteTransport& t) { t.makeFolder(path, ctx); });
    } catch (const Error& e) {
        // A folder already there is merged into; any other refusal stops the
        // upload here instead of failing once for every item inside.
        if (!e.isPosix(EEXIST))
            throw;
        for (const RemoteEntry& entry : list(path, ctx))
            if (entry.isDirectory)
                folders.append(entry.name);
    }
    ctx.checkCancelled();
    if (transport()->putsTrees() && uploadWhole(localPath, path, ctx))
        return;
    // The files go to the transport together, so that the next is under way
    // while one ends; each folder is made before what is inside it.
    QList<FileCopy> files;
    QList<qint64> sizes;
    const auto copyFiles = [&] {
        uploadFiles(files, sizes, ctx);
        files.clear();
        sizes.clear();
    };
    for (const QByteArray& name : localNames(localPath)) {
        const QByteArray from = PathNames::joined(localPath, name);
        const QByteArray to = PathNames::joined(path, name);
        struct stat entry {};
        if (::lstat(from.constData(), &entry) != 0)
            continue; // vanished since the folder was read
        if (!S_ISDIR(entry.st_mode)) {
            if (folders.contains(name)) {
                copyFiles();
                throw Error::posix(EISDIR, shown(to));
            }
            files.append({from, to});
            sizes.append(entry.st_size);
            continue;
        }
        copyFiles();
        upload(from, to, ctx);
    }
    copyFiles();
}

bool RemoteSession::uploadWhole(const QByteArray& localPath, const QByteArray& path,
                                TaskContext& ctx) {
    LocalTree tree;
    scanLocalTree(localPath, path, 0, largeFileSize, tree);
    if (!tree.whole)
        return false;
    try {
        withLogin([&](const RemoteTransport& t) { t.putTree(localPath, path, ctx); });
    } catch (const Error& e) {
        // Which file failed the walk finds out file by file, stopping there
        // as it does; a local failure is the upload's own.
        if (e.domain() == Error::posixDomain)
            throw;
        return false;
    }
    const qint64 links = std::accumulate(tree.linkSizes.cbegin(), tree.linkSizes.cend(), qint64(0));
    ctx.progress.setBytesDone(ctx.progress.snapshot().bytesDone + tree.bytes - links);
    QList<FileCopy> files;
    for (qsizetype i = 0; i < tree.linkSources.size(); ++i)
        files.append({tree.linkSources[i], tree.linkTargets[i]});
    uploadFiles(files, tree.linkSizes, ctx);
    return true;
}

void RemoteSession::uploadFiles(const QList<FileCopy>& files, const QList<qint64>& sizes,
                                TaskContext& ctx) {
    if (files.isEmpty())
        return;
    qsizetype next = 0; // the first file still to send
    withLogin([&](const RemoteTransport& t) {
        const qsizetype first = next;
        QList<RemoteTransport::FileCopy> puts;
        for (qsizetype i = first; i < files.size(); ++i)
            puts.append({files[i].to, files[i].from});
        t.putEach(puts, ctx, [&](qsizetype i, const Error* error) {
            // The first failure ends the folder, as it would one by one.
            if (error)
                throw *error;
            ctx.status(shown(files[first + i].from));
            ctx.progress.setBytesDone(ctx.progress.snapshot().bytesDone + sizes[first + i]);
            next = first + i + 1;
        });
    });
}
