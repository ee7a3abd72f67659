/*
 * Supplies the behaviour a protocol gets without overriding it, built from its own get, put,
 * rename and removeFile. The calls that take a list run one item after another and report each
 * index to `done`, so a failed item does not stop the rest unless `done` throws. A put with a
 * temporary name goes through putThrough and replace, which turns to replaceAfter when the server
 * refuses a name already taken.
 */
#include "servers/RemoteTransport.h"

#include "base/Error.h"
#include "tasks/TaskContext.h"

#include <cerrno>

void RemoteTransport::checkPath(const QByteArray& path) {
    if (path.contains('\0') || path.contains('\n') || path.contains('\r'))
        throw Error::wexlo(Error::lineBreakInPath,
                           QStringLiteral("The name contains a line break, which cannot be sent "
                                          "to a server safely."));
}

void RemoteTransport::getTree(const QByteArray&, const QByteArray&, TaskContext&) const {
    throw Error::posix(ENOTSUP);
}

void RemoteTransport::putTree(const QByteArray&, const QByteArray&, TaskContext&) const {
    throw Error::posix(ENOTSUP);
}

Error RemoteTransport::folderExists(const QByteArray& path) {
    return Error::posix(EEXIST, QString::fromUtf8(path));
}

namespace {
template <typename Copy>
void eachInTurn(const QList<RemoteTransport::FileCopy>& files, const RemoteTransport::Done& done,
                Copy copy) {
    // With three files and the second failing, `done` gets (0, null), (1, error), (2, null).
    for (qsizetype i = 0; i < files.size(); ++i) {
        try {
            copy(files[i]);
        } catch (const Error& e) {
            done(i, &e);
            continue;
        }
        // Outside the try, so an Error thrown by `done` itself ends the loop instead of being
        // reported as this file's failure.
        done(i, nullptr);
    }
}
} // namespace

void RemoteTransport::getEach(const QList<FileCopy>& files, TaskContext& ctx,
                              const Done& done) const {
    eachInTurn(files, done, [&](const FileCopy& file) { get(file.path, file.localPath, ctx); });
}

void RemoteTransport::putEach(const QList<FileCopy>& files, TaskContext& ctx,
                              const Done& done) const {
    eachInTurn(files, done, [&](const FileCopy& file) {
        if (file.temporary.isEmpty())
            put(file.localPath, file.path, ctx);
        else
            putThrough(file.localPath, file.temporary, file.path, ctx);
    });
}

void RemoteTransport::putThrough(const QByteArray& localPath, const QByteArray& temporary,
                                 const QByteArray& path, TaskContext& ctx) const {
    put(localPath, temporary, ctx);
    replace(temporary, path, ctx);
}

void RemoteTransport::replace(const QByteArray& from, const QByteArray& to,
                              TaskContext& ctx) const {
    try {
        rename(from, to, ctx);
    } catch (const Error& e) {
        if (!refusedAsTaken(e))
            throw;
        replaceAfter(e, from, to, ctx);
    }
}

void RemoteTransport::replaceAfter(const Error& refusal, const QByteArray& from,
                                   const QByteArray& to, TaskContext& ctx) const {
    try {
        removeFile(to, ctx);
    } catch (const Error&) {
        // The removal's own error is dropped: the caller learns why the rename was refused.
        throw refusal;
    }
    // The old file is gone by now, and an error here reaches the caller with no further fallback.
    rename(from, to, ctx);
}

void RemoteTransport::replaceEach(const QList<Move>& moves, TaskContext& ctx,
                                  const Done& done) const {
    for (qsizetype i = 0; i < moves.size(); ++i) {
        try {
            replace(moves[i].from, moves[i].to, ctx);
        } catch (const Error& e) {
            done(i, &e);
            continue;
        }
        done(i, nullptr);
    }
}

void RemoteTransport::removeQuietly(const QList<QByteArray>& paths, TaskContext& ctx) const {
    for (const QByteArray& path : paths) {
        // The try is inside the loop so that one file that cannot be removed does not keep the
        // later ones from being tried.
        try {
            removeFile(path, ctx);
        } catch (const Error&) {
        }
    }
}
