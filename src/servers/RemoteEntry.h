#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// One entry of a server folder listing. The name is the server's bytes: a
// server need not use UTF-8, and the name must reach the server again as sent.
struct RemoteEntry {
    QByteArray name;
    bool isDirectory = false;
    // A link is never a directory here, whatever it points to, so recursive
    // operations remove the link instead of walking into its target.
    bool isSymlink = false;
    qint64 size = 0;
    std::optional<QDateTime> modified;

    friend bool operator==(const RemoteEntry&, const RemoteEntry&) = default;
};
