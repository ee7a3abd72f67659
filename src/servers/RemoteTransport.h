#pragma once

#include "servers/RemoteEntry.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>

class Error;
class TaskContext;

// What one protocol does on a server, one step at a time: RemoteSession
// builds the walks over trees, the temporary download names and the session
// table on top. Server paths are bytes beginning with "/"; local paths are
// bytes. Each operation blocks on a worker thread; a transport holds no
// mutable state, so several tasks may use one at once.
//
// Every operation throws Error (or Cancelled) and refuses a server path a
// protocol line could not carry (code 3) before it sends anything.
class RemoteTransport {
public:
    virtual ~RemoteTransport() = default;

    // A transport for the operations of one job on one thread that keeps
    // what it can between them (a running client), or none where each
    // operation costs no more on its own. Not shared between threads.
    virtual std::unique_ptr<RemoteTransport> batch() const { return nullptr; }

    // Logs in once to prove the login works; returns the start folder.
    virtual QByteArray connect(TaskContext& ctx) const = 0;
    // A folder's entries, without "." and ".." and without names that could
    // not become one component of a local path.
    virtual QList<RemoteEntry> list(const QByteArray& path, TaskContext& ctx) const = 0;
    // Copies a server file to a local file, replacing what is there.
    virtual void get(const QByteArray& path, const QByteArray& localPath,
                     TaskContext& ctx) const = 0;
    // Whether getTree is there: the protocol's client fetches a folder tree
    // in one command.
    virtual bool getsTrees() const { return false; }
    // Copies a server folder tree (regular files and folders; links are left
    // out) to a local path that does not exist yet. A file that could not be
    // fetched fails the whole call, with what was fetched left there.
    virtual void getTree(const QByteArray& path, const QByteArray& localPath,
                         TaskContext& ctx) const;
    // Whether putTree is there.
    virtual bool putsTrees() const { return false; }
    // Copies what a local folder holds (regular files and folders; links are
    // left out) into a server folder that exists, merging with what is
    // there. A file that could not be sent fails the whole call.
    virtual void putTree(const QByteArray& localFolder, const QByteArray& path,
                         TaskContext& ctx) const;
    // Several gets or puts in order, each reported to `done` as it ends:
    // with null once its file is whole, or with its error. A transport that
    // can have the next under way while one ends does so; by default they go
    // one after the other. Throws only Cancelled, or what `done` throws.
    struct FileCopy {
        QByteArray path;
        QByteArray localPath;
        // For a put: when given, the file goes up under this name in the
        // same folder and is renamed onto `path` once it is whole (putThrough).
        QByteArray temporary = {};
    };
    using Done = std::function<void(qsizetype, const Error*)>;
    virtual void getEach(const QList<FileCopy>& files, TaskContext& ctx, const Done& done) const;
    virtual void putEach(const QList<FileCopy>& files, TaskContext& ctx, const Done& done) const;
    // Copies a local file to a server path, replacing what is there.
    virtual void put(const QByteArray& localPath, const QByteArray& path,
                     TaskContext& ctx) const = 0;
    // Copies a local file to `temporary`, a name beside `path` that nothing
    // holds, then renames it onto `path`, replacing the file there, so that
    // `path` only ever holds the old file or the whole new one. What is left
    // at `temporary` on failure is the caller's to remove.
    virtual void putThrough(const QByteArray& localPath, const QByteArray& temporary,
                            const QByteArray& path, TaskContext& ctx) const;
    virtual void rename(const QByteArray& from, const QByteArray& to, TaskContext& ctx) const = 0;
    // A rename onto a file that is there, replacing it. A server whose
    // rename refuses a name that is there (refusedAsTaken) has the old file
    // removed first, with the whole new one already beside it: a moment
    // without the name, never one with half a file.
    void replace(const QByteArray& from, const QByteArray& to, TaskContext& ctx) const;
    // The same after `refusal`, such a rename's refusal: the removal, then
    // the rename again. Anything but a file there (a folder) keeps the
    // refusal.
    void replaceAfter(const Error& refusal, const QByteArray& from, const QByteArray& to,
                      TaskContext& ctx) const;
    // Whether `error` is this server's refusal of a rename onto a name that
    // is there.
    virtual bool refusedAsTaken(const Error&) const { return false; }
    // Several replaces in order, each reported to `done` as it ends, as
    // putEach reports its files; a transport that can have the next under
    // way while one ends does so.
    struct Move {
        QByteArray from;
        QByteArray to;
    };
    virtual void replaceEach(const QList<Move>& moves, TaskContext& ctx, const Done& done) const;
    // Removes files that may or may not be there, ignoring every failure:
    // what is left of uploads that did not finish.
    virtual void removeQuietly(const QList<QByteArray>& paths, TaskContext& ctx) const;
    // A file or a link (never followed).
    virtual void removeFile(const QByteArray& path, TaskContext& ctx) const = 0;
    // An empty folder.
    virtual void removeFolder(const QByteArray& path, TaskContext& ctx) const = 0;
    // Makes one folder. A folder already there throws folderExists(path);
    // every other refusal (a file of that name, no permission, no parent)
    // throws the server's answer.
    virtual void makeFolder(const QByteArray& path, TaskContext& ctx) const = 0;

    // Throws Error code 3 for a path holding NUL, LF or CR.
    static void checkPath(const QByteArray& path);
    // The error for a folder that is already there: POSIX EEXIST.
    static Error folderExists(const QByteArray& path);
};
