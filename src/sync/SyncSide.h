#pragma once

#include "base/Location.h"

#include <QByteArray>

#include <memory>

class RemoteSession;

// One of the two folders of a synchronization: a local folder, or a folder
// on a server with the session that reaches it.
struct SyncSide {
    Location location;
    std::shared_ptr<RemoteSession> session; // null for a local folder

    bool isLocal() const { return !session; }
    // The full path of an item given by its path below the folder.
    QByteArray pathOf(const QByteArray& relative) const {
        const QByteArray& root = location.path();
        return root.endsWith('/') ? root + relative : root + '/' + relative;
    }
};
