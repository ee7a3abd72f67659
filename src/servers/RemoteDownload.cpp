#include "servers/RemoteSession.h"

#include "base/PathNames.h"
#include "files/FolderCreation.h"
#include "platform/Quarantine.h"
#include "servers/RemoteListing.h"
#include "servers/RemoteProgressTimer.h"
#include "servers/RemoteSessionLogin.h"
#include "servers/ShownPath.h"
#include "tasks/TaskContext.h"

#include <QUrl>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::optional<qint64> sizeOf(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_size);
}

} // namespace

void RemoteSession::download(const QByteArray& path, bool isDirectory,
                             const QByteArray& localTarget, TaskContext& ctx,
                             const StagedTree::OnConflict& onConflict) {
    const Batch batch(*this);
    ctx.checkCancelled();
    ctx.status(shown(path));
    if (!isDirectory) {
        downloadFile(path, localTarget, ctx, onConflict);
        return;
    }
    try {
        FolderCreation::makeFolders(localTarget);
    } catch (const Error& e) {
        if (e.domain() != Error::posixDomain)
            throw;
        throw Error::posix(e.code(), shown(localTarget));
    }
    const QByteArray base = PathNames::standardized(localTarget);
    if (!transport()->getsTrees() || !downloadStaged(path, base, ctx, onConflict))
        downloadWalking(path, base, ctx, onConflict);
}

QList<StagedTree::Node> RemoteSession::listTree(const QByteArray& path, const QByteArray& relative,
                                                TaskContext& ctx,
                                                QList<RemoteTransport::FileCopy>& links) {
    QList<StagedTree::Node> nodes;
    for (const RemoteEntry& entry : list(path, ctx)) {
        // The listing already leaves such names out; a name that still got
        // through must not lead the download out of its target.
        if (!RemoteListing::isSafeName(entry.name))
            throw Error::wexlo(Error::unsafeName,
                               QStringLiteral("The server sent an unsafe file name: ") +
                                   shown(entry.name));
        StagedTree::Node node{entry.name, entry.isDirectory, entry.size, {}};
        const QByteArray from = PathNames::joined(path, entry.name);
        const QByteArray below = relative + '/' + entry.name;
        // A tree get leaves links out; a get of each fetches what it leads
        // to, as the walk does.
        if (entry.isSymlink)
            links.append({from, below});
        else if (entry.isDirectory)
            node.children = listTree(from, below, ctx, links);
        nodes.append(node);
    }
    return nodes;
}

bool RemoteSession::downloadStaged(const QByteArray& path, const QByteArray& localTarget,
                                   TaskContext& ctx, const StagedTree::OnConflict& onConflict) {
    QList<RemoteTransport::FileCopy> links;
    QList<StagedTree::Node> listing;
    std::optional<StagedTree> staged;
    const qint64 base = ctx.progress.snapshot().bytesDone;
    try {
        listing = listTree(path, {}, ctx, links);
        staged.emplace(localTarget);
        RemoteProgressTimer timer(ctx.progress, staged->root(), base);
        withLogin([&](const RemoteTransport& t) { t.getTree(path, staged->root(), ctx); });
        timer.stop();
        for (RemoteTransport::FileCopy& link : links)
            link.localPath = staged->root() + link.localPath;
        if (!links.isEmpty())
            withLogin([&](const RemoteTransport& t) {
                t.getEach(links, ctx, [](qsizetype, const Error* error) {
                    if (error)
                        throw *error;
                });
            });
    } catch (const Error& e) {
        // Which item failed, and whether the others are whole, the walk
        // finds out item by item, keeping what came before it (a server
        // refusing a file and one refusing the login can read alike). A
        // local failure is the download's own.
        if (e.domain() == Error::posixDomain)
            throw;
        ctx.progress.setBytesDone(base);
        return false;
    }
    const qint64 bytes = staged->settle(
        listing, onConflict,
        [&](const QByteArray& file, const QByteArray& relative) {
            // The mark is a courtesy to the desktop: a file system that
            // refuses it still gets the file.
            Quarantine::write(file, url(PathNames::joined(path, relative))
                                        .toUrl()
                                        .toString(QUrl::FullyEncoded)
                                        .toUtf8());
        },
        ctx);
    ctx.progress.setBytesDone(base + bytes);
    return true;
}

void RemoteSession::downloadWalking(const QByteArray& path, const QByteArray& base,
                                    TaskContext& ctx, const StagedTree::OnConflict& onConflict) {
    // Small files go to the transport together, so that the next is under
    // way while one ends; a large one goes alone, with its progress shown
    // as it grows.
    QList<FileCopy> small;
    const auto copySmall = [&] {
        downloadFiles(small, ctx, onConflict);
        small.clear();
    };
    for (const RemoteEntry& entry : list(path, ctx)) {
        if (!RemoteListing::isSafeName(entry.name))
            throw Error::wexlo(Error::unsafeName,
                               QStringLiteral("The server sent an unsafe file name: ") +
                                   shown(entry.name));
        const QByteArray from = PathNames::joined(path, entry.name);
        const QByteArray to = PathNames::joined(base, entry.name);
        if (!entry.isDirectory && entry.size < largeFileSize) {
            small.append({from, to});
            continue;
        }
        copySmall();
        if (!entry.isDirectory) {
            downloadFile(from, to, ctx, onConflict);
            continue;
        }
        try {
            FolderCreation::makeFolders(to);
        } catch (const Error& e) {
            if (e.domain() != Error::posixDomain)
                throw;
            throw Error::posix(e.code(), shown(to));
        }
        downloadWalking(from, to, ctx, onConflict);
    }
    copySmall();
}

void RemoteSession::arrived(const QByteArray& path, const QByteArray& temporary,
                            const QByteArray& localTarget, qint64 base, TaskContext& ctx,
                            const StagedTree::OnConflict& onConflict) const {
    if (const auto size = sizeOf(temporary))
        ctx.progress.setBytesDone(base + *size);
    // The mark is a courtesy to the desktop: a file system that refuses it
    // still gets the file.
    Quarantine::write(temporary, url(path).toUrl().toString(QUrl::FullyEncoded).toUtf8());
    if (onConflict) {
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, localTarget.constData(),
                        RENAME_NOREPLACE) == 0)
            return;
        if (errno != EEXIST)
            throw Error::posix(errno);
        if (onConflict(localTarget) == StagedTree::Answer::skip) {
            ::unlink(temporary.constData());
            return;
        }
    }
    if (::rename(temporary.constData(), localTarget.constData()) != 0)
        throw Error::posix(errno);
}

void RemoteSession::downloadFiles(const QList<FileCopy>& files, TaskContext& ctx,
                                  const StagedTree::OnConflict& onConflict) {
    if (files.isEmpty())
        return;
    qsizetype next = 0; // the first file still to move into place
    // Each file's temporary name, kept: a cleanup that made the names anew
    // would miss the files the client left.
    QByteArrayList temporaries;
    for (const FileCopy& file : files)
        temporaries.append(PathNames::partialName(file.to));
    try {
        withLogin([&](const RemoteTransport& t) {
            const qsizetype first = next;
            QList<RemoteTransport::FileCopy> gets;
            for (qsizetype i = first; i < files.size(); ++i)
                gets.append({files[i].from, temporaries[i]});
            t.getEach(gets, ctx, [&](qsizetype i, const Error* error) {
                // The first failure ends the folder, as it would one by one.
                if (error)
                    throw *error;
                const FileCopy& file = files[first + i];
                ctx.status(shown(file.from));
                arrived(file.from, gets[i].localPath, file.to, ctx.progress.snapshot().bytesDone,
                        ctx, onConflict);
                next = first + i + 1;
            });
        });
    } catch (...) {
        for (qsizetype i = next; i < files.size(); ++i)
            ::unlink(temporaries[i].constData());
        throw;
    }
}

void RemoteSession::downloadFile(const QByteArray& path, const QByteArray& localTarget,
                                 TaskContext& ctx, const StagedTree::OnConflict& onConflict) {
    const QByteArray temporary = PathNames::partialName(localTarget);
    const qint64 base = ctx.progress.snapshot().bytesDone;
    RemoteProgressTimer timer(ctx.progress, temporary, base);
    try {
        withLogin([&](const RemoteTransport& t) { t.get(path, temporary, ctx); });
        timer.stop();
        arrived(path, temporary, localTarget, base, ctx, onConflict);
    } catch (...) {
        timer.stop();
        ::unlink(temporary.constData());
        throw;
    }
}
