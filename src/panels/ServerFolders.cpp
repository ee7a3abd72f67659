/*
 * Gives panels the object through which they reach server folders: a replacement held in one
 * static pointer if there is one, else a default built on the open sessions. The default completes
 * a location with its port, looks up the session, and then either wraps it in a listing to run
 * later or asks it for a location.
 */
#include "panels/ServerFolders.h"

#include "base/Error.h"
#include "servers/RemoteSession.h"

namespace {
// The open sessions of RemoteSession. A typed location may leave out the
// port; sessions are kept under their full address.
class OpenSessions : public ServerFolders {
public:
    std::optional<Listing> listing(const Location& folder) const override {
        const std::shared_ptr<RemoteSession> session = find(folder);
        if (!session)
            return std::nullopt;
        const QByteArray path = folder.path().isEmpty() ? QByteArray("/") : folder.path();
        // The closure holds the session and the path by value, so both stay alive while the worker
        // runs, even if the caller's location is gone by then.
        return Listing(
            [session, path](TaskContext& context) { return session->list(path, context); });
    }

    std::optional<Location> sessionLocation(const Location& location,
                                            const QByteArray& path) const override {
        const std::shared_ptr<RemoteSession> session = find(location);
        if (!session)
            return std::nullopt;
        return session->url(path);
    }

private:
    static std::shared_ptr<RemoteSession> find(const Location& location) {
        if (location.isLocal())
            return nullptr;
        Location full = location;
        // Port 0 means the port was left out. The default for the scheme is filled in and the rest
        // of the location carried over; a scheme that names no known protocol ends the search with
        // no session.
        if (full.port() == 0) {
            const auto proto = RemoteSession::protoFromRawText(location.scheme());
            if (!proto)
                return nullptr;
            full = Location::server(location.scheme(), location.user(), location.host(),
                                    RemoteSession::defaultPort(*proto), location.path());
        }
        return RemoteSession::session(full);
    }
};

std::shared_ptr<ServerFolders>& installed() {
    static std::shared_ptr<ServerFolders> folders;
    return folders;
}
} // namespace

ServerFolders& ServerFolders::current() {
    static OpenSessions sessions;
    // The caller gets a plain reference, with no share in the ownership. It should be used at once
    // and not stored, since a later install() may release the object behind it.
    ServerFolders* replaced = installed().get();
    return replaced ? *replaced : sessions;
}

void ServerFolders::install(std::shared_ptr<ServerFolders> folders) {
    installed() = std::move(folders);
}

Error ServerFolders::notConnected() {
    return Error::wexlo(Error::noSession,
                        QStringLiteral("Not connected. Use Net \u25B8 Connect to Server."));
}
