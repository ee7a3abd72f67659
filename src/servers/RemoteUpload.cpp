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

// What a local folder tree holds, for an upload as one recursive put.
struct RemoteSession::LocalTree {
    qint64 bytes = 0;
    // Links, which a recursive put leaves out: each is put on its own, as
    // the walk does, which sends what it leads to. Targets are below the
    // tree's root, each beginning with "/".
    QList<QByteArray> linkSources;
    QList<QByteArray> linkTargets;
    QList<qint64> linkSizes;
    // Whether the tree goes as one put: small files only (a large one is
    // sent alone, with its progress shown), not too much in all (the
    // progress moves once the put is done), nothing the put cannot send.
    bool whole = true;
};

namespace {

// The names in a local folder that an upload walks into. Not following a
// link: the folder was seen as a folder, not as a link to one.
QList<QByteArray> localNames(const QByteArray& folder) {
    const UniqueFd fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid())
        throw Error::posix(errno, shown(folder));
    return readDirectoryNames(fd.get());
}

// The most a tree sent as one put may hold, and the deepest it may be (the
// client's own limit).
constexpr qint64 wholeTreeBytes = 64 << 20;
constexpr int wholeTreeDepth = 60;

QByteArray serverParent(const QByteArray& path) {
    QByteArray folder = path.left(path.size() - PathNames::lastComponent(path).size());
    while (folder.size() > 1 && folder.endsWith('/'))
        folder.chop(1);
    return folder.isEmpty() ? QByteArray("/") : folder;
}

QList<QByteArray> namesOf(const QList<RemoteEntry>& entries) {
    QList<QByteArray> names;
    for (const RemoteEntry& entry : entries)
        names.append(entry.name);
    return names;
}

const RemoteEntry* entryNamed(const QList<RemoteEntry>& entries, const QByteArray& name) {
    for (const RemoteEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// Where an upload to `path` goes until it is whole: a hidden name with a
// random tag, so that neither a name the user has nor another upload's is
// ever written to.
QByteArray temporaryBeside(const QByteArray& path, const QList<QByteArray>& taken) {
    for (;;) {
        QByteArray temporary = PathNames::partialName(path);
        if (!taken.contains(PathNames::lastComponent(temporary)))
            return temporary;
    }
}

} // namespace

void RemoteSession::scanLocalTree(const QByteArray& folder, const QByteArray& relative, int depth,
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
            scanLocalTree(from, relative + '/' + name, depth + 1, tree);
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            if (::stat(from.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
                tree.whole = false;
                return;
            }
            tree.linkSources.append(from);
            tree.linkTargets.append(relative + '/' + name);
            tree.linkSizes.append(st.st_size);
        } else if (!S_ISREG(st.st_mode)) {
            tree.whole = false;
            return;
        }
        tree.bytes += st.st_size;
        if (st.st_size >= largeFileSize || tree.bytes > wholeTreeBytes)
            tree.whole = false;
    }
}

void RemoteSession::upload(const QByteArray& localPath, const QByteArray& path, TaskContext& ctx) {
    const Batch batch(*this);
    ctx.checkCancelled();
    ctx.status(shown(localPath));
    struct stat st {};
    if (::lstat(localPath.constData(), &st) != 0)
        return; // vanished since it was chosen
    if (!S_ISDIR(st.st_mode)) {
        uploadFile(localPath, path, st.st_size, ctx);
        return;
    }
    forgetUploadFolders();
    if (transport()->putsTrees()) {
        LocalTree tree;
        scanLocalTree(localPath, {}, 0, tree);
        if (tree.whole && uploadWhole(localPath, path, tree, ctx))
            return;
    }
    // What is already there: a file is never put onto a folder's name (a
    // put onto a folder's name lands inside it), and no temporary name is
    // one of these.
    QList<RemoteEntry> there;
    try {
        withLogin([&](const RemoteTransport& t) { t.makeFolder(path, ctx); });
    } catch (const Error& e) {
        // A folder already there is merged into; any other refusal stops the
        // upload here instead of failing once for every item inside.
        if (!e.isPosix(EEXIST))
            throw;
        there = list(path, ctx);
    }
    const QList<QByteArray> taken = namesOf(there);
    ctx.checkCancelled();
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
            const RemoteEntry* existing = entryNamed(there, name);
            if (existing && existing->isDirectory) {
                copyFiles();
                throw Error::posix(EISDIR, shown(to));
            }
            files.append({from, to, temporaryBeside(to, taken)});
            sizes.append(entry.st_size);
            continue;
        }
        copyFiles();
        upload(from, to, ctx);
    }
    copyFiles();
}

void RemoteSession::uploadFile(const QByteArray& localPath, const QByteArray& path, qint64 size,
                               TaskContext& ctx) {
    // The folder's listing tells a folder of the name there and the names
    // a temporary one must not take. Without one the random tag alone keeps
    // the temporary name apart, and the rename refuses a folder.
    const QList<RemoteEntry> siblings = uploadFolder(serverParent(path), ctx);
    const RemoteEntry* existing = entryNamed(siblings, PathNames::lastComponent(path));
    if (existing && existing->isDirectory)
        throw Error::posix(EISDIR, shown(path));
    uploadFiles({{localPath, path, temporaryBeside(path, namesOf(siblings))}}, {size}, ctx);
}

bool RemoteSession::uploadWhole(const QByteArray& localPath, const QByteArray& path,
                                const LocalTree& tree, TaskContext& ctx) {
    QList<RemoteEntry> siblings;
    try {
        siblings = list(serverParent(path), ctx);
    } catch (const Error&) {
        return false;
    }
    // Onto anything but a plain folder the walk goes as it always has.
    const RemoteEntry* existing = entryNamed(siblings, PathNames::lastComponent(path));
    if (existing && (!existing->isDirectory || existing->isSymlink))
        return false;
    const QList<RemoteEntry> inside = existing ? list(path, ctx) : QList<RemoteEntry>();
    const QByteArray staged = temporaryBeside(path, namesOf(siblings));
    try {
        withLogin([&](const RemoteTransport& t) { t.makeFolder(staged, ctx); });
    } catch (const Cancelled&) {
        // The server may have made it before the cancel cut the answer off;
        // its random name is this upload's alone.
        dropTemporaryFolder(staged);
        throw;
    }
    try {
        try {
            withLogin([&](const RemoteTransport& t) { t.putTree(localPath, staged, ctx); });
        } catch (const Error& e) {
            // Which file failed the walk finds out file by file, stopping
            // there as it does; a local failure is the upload's own.
            if (e.domain() == Error::posixDomain)
                throw;
            dropTemporaryFolder(staged);
            return false;
        }
        QList<FileCopy> links;
        for (qsizetype i = 0; i < tree.linkSources.size(); ++i)
            links.append({tree.linkSources[i], staged + tree.linkTargets[i]});
        uploadFiles(links, tree.linkSizes, ctx);
        ctx.checkCancelled();
        if (existing) {
            mergeStaged(localPath, staged, path, inside, ctx);
            dropTemporaryFolder(staged);
        } else {
            withLogin([&](const RemoteTransport& t) { t.rename(staged, path, ctx); });
        }
    } catch (...) {
        dropTemporaryFolder(staged);
        throw;
    }
    const qint64 links = std::accumulate(tree.linkSizes.cbegin(), tree.linkSizes.cend(), qint64(0));
    ctx.progress.setBytesDone(ctx.progress.snapshot().bytesDone + tree.bytes - links);
    return true;
}

void RemoteSession::mergeStaged(const QByteArray& localFolder, const QByteArray& staged,
                                const QByteArray& target, const QList<RemoteEntry>& inside,
                                TaskContext& ctx) {
    // The files of a folder go in together, so that the next rename is under
    // way while one ends; each folder that is there is merged into after.
    QList<RemoteTransport::Move> files;
    QList<QByteArray> folders;
    for (const QByteArray& name : localNames(localFolder)) {
        struct stat st {};
        if (::lstat(PathNames::joined(localFolder, name).constData(), &st) != 0)
            continue; // vanished since the put
        const QByteArray arrived = PathNames::joined(staged, name);
        const QByteArray to = PathNames::joined(target, name);
        const RemoteEntry* existing = entryNamed(inside, name);
        if (S_ISDIR(st.st_mode)) {
            if (existing && existing->isDirectory && !existing->isSymlink)
                folders.append(name);
            else if (existing)
                throw Error::posix(ENOTDIR, shown(to));
            else
                withLogin([&](const RemoteTransport& t) { t.rename(arrived, to, ctx); });
            continue;
        }
        if (existing && existing->isDirectory)
            throw Error::posix(EISDIR, shown(to));
        files.append({arrived, to});
    }
    qsizetype next = 0;
    withLogin([&](const RemoteTransport& t) {
        const qsizetype first = next;
        t.replaceEach(files.mid(first), ctx, [&](qsizetype i, const Error* error) {
            if (error)
                throw *error;
            next = first + i + 1;
        });
    });
    for (const QByteArray& name : folders) {
        const QByteArray to = PathNames::joined(target, name);
        mergeStaged(PathNames::joined(localFolder, name), PathNames::joined(staged, name), to,
                    list(to, ctx), ctx);
    }
}

void RemoteSession::uploadFiles(const QList<FileCopy>& files, const QList<qint64>& sizes,
                                TaskContext& ctx) {
    if (files.isEmpty())
        return;
    qsizetype next = 0; // the first file still to send
    try {
        withLogin([&](const RemoteTransport& t) {
            const qsizetype first = next;
            QList<RemoteTransport::FileCopy> puts;
            for (qsizetype i = first; i < files.size(); ++i)
                puts.append({files[i].to, files[i].from, files[i].temporary});
            t.putEach(puts, ctx, [&](qsizetype i, const Error* error) {
                // The first failure ends the folder, as it would one by one.
                if (error)
                    throw *error;
                ctx.status(shown(files[first + i].from));
                ctx.progress.setBytesDone(ctx.progress.snapshot().bytesDone + sizes[first + i]);
                next = first + i + 1;
            });
        });
    } catch (...) {
        // The files after the last one that arrived may have begun.
        QList<QByteArray> left;
        for (qsizetype i = next; i < files.size(); ++i)
            if (!files[i].temporary.isEmpty())
                left.append(files[i].temporary);
        dropTemporaries(left);
        throw;
    }
}

void RemoteSession::dropTemporaries(const QList<QByteArray>& paths) const {
    if (paths.isEmpty())
        return;
    // A context of its own: the job's may be cancelled, which is often why
    // they are left.
    TaskContext cleanup;
    try {
        transport()->removeQuietly(paths, cleanup);
    } catch (...) {
        // The connection is gone: what is left stays under its hidden name.
    }
}

void RemoteSession::dropTemporaryFolder(const QByteArray& path) {
    TaskContext cleanup;
    try {
        remove(path, true, cleanup);
    } catch (...) {
    }
}
