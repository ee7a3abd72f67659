#pragma once

#include "base/Location.h"
#include "servers/RemoteEntry.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

class Error;
class TaskContext;

// How a panel reaches server folders: through the open server sessions
// (RemoteSession's table) unless something else is installed. Main thread
// only; the listing it hands out runs on a worker.
class ServerFolders {
public:
    // Lists one server folder; blocks, so it runs on a worker thread. Throws
    // Error or Cancelled.
    using Listing = std::function<QList<RemoteEntry>(TaskContext&)>;

    virtual ~ServerFolders() = default;

    // The listing of `folder` through the session open for its server, or
    // nothing when no session is open.
    virtual std::optional<Listing> listing(const Location& folder) const = 0;
    // The location of `path` on the session open for the server of
    // `location`, or nothing when no session is open.
    virtual std::optional<Location> sessionLocation(const Location& location,
                                                    const QByteArray& path) const = 0;

    // What panels use now. install(nullptr) goes back to the open sessions.
    static ServerFolders& current();
    static void install(std::shared_ptr<ServerFolders> folders);

    // "Not connected. Use Net ▸ Connect to Server." (domain Wexlo, code 2).
    static Error notConnected();
};
