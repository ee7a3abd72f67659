#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TaskContext;

// The steps before an SMB share is browsed as a local folder: checking the
// server address, listing the shares a login may see (smbclient), and
// mounting one share through gvfs (gio mount), which hands back a local
// folder under $XDG_RUNTIME_DIR/gvfs.
//
// listShares and mount block on a task's background thread and stop the
// tool when the task is cancelled.
namespace SMB {

// The server wants a (different) user name and password. Callers test for
// this type, not for its text.
class LoginNeeded : public Error {
public:
    LoginNeeded();
};

// Throws code 6 "Invalid server address." for an empty host, one beginning
// with "-", or one with a character other than letters, digits and ".-_:[]%".
void validate(const QString& host);

// The disk shares visible to this login, in the server's order; guest when
// `password` is absent. Throws LoginNeeded when the login is refused.
QStringList listShares(const QString& host, int port, const QString& user,
                       const std::optional<QString>& password, TaskContext& context);

// Share names from a share listing: smbclient's "-g" lines ("Disk|name|comment")
// or a table whose rows read "name  Disk  comment". Disk shares only; hidden
// shares (names ending in "$") are left out.
QStringList parseShares(const QString& text);

// Mounts the share and returns its local folder (bytes, as the file system
// names it). An already mounted share returns its existing folder.
QByteArray mount(const QString& host, int port, const QString& share, const QString& user,
                 const std::optional<QString>& password, TaskContext& context);

// The error for a failure status (an errno value, or 0 and below for
// failures without one).
Error error(int status);

} // namespace SMB
