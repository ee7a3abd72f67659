#pragma once

#include "files/Location.h"

#include <QDateTime>
#include <QList>

#include <memory>
#include <optional>

class Error;
class TaskContext;

// How a panel reaches server folders. The server code installs one
// implementation over its table of open sessions at start-up; while none is
// installed, or no session is open for a location, listing fails with the
// "Not connected" error and paths typed as server addresses stay as typed.
class ServerFolders {
public:
    struct Entry {
        QByteArray name;
        bool isDirectory = false;
        bool isSymlink = false;
        qint64 size = 0;
        std::optional<QDateTime> modified;
    };

    virtual ~ServerFolders() = default;

    // The entries of the server folder `folder`, in the server's order. Runs on
    // a worker thread; cancellation and status go through `context`. Throws
    // Error (notConnected() without an open session) or Cancelled.
    virtual QList<Entry> list(const Location& folder, TaskContext& context) = 0;

    // The open session's location for `path` when a session is open for the
    // server of `location`; nothing otherwise. Main thread.
    virtual std::optional<Location> sessionLocation(const Location& location,
                                                    const QByteArray& path) const = 0;

    // Installed once by the server code; may be read from any thread.
    static void install(std::shared_ptr<ServerFolders> folders);
    static std::shared_ptr<ServerFolders> installed();

    // "Not connected. Use Net ▸ Connect to Server." (domain Wexlo, code 2).
    static Error notConnected();
    // What people see for a server location: scheme "://" [user "@"] host path,
    // "/" for an empty path, no port.
    static QString display(const Location& location);
};
