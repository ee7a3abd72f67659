#pragma once

#include "tasks/TaskContext.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

// The SSH host keys the program trusts. Before the first login to a host and
// port the server commands read the key the server offers (ssh-keyscan
// against exactly that host and port), show its fingerprint, and record it
// only when the user accepts; the client then checks every later login
// against it, so a changed key is refused by the client itself.
namespace HostKeys {
struct Offered {
    QString type;        // e.g. "ED25519"
    QString fingerprint; // "SHA256:…"
    QByteArray line;     // the known_hosts line that records it
};

// The known-hosts files the SSH client consults, the one keys are recorded
// in first: the program's own file in its support folder, then the user's
// ~/.ssh/known_hosts (or what WEXLO_SSH_OPTIONS names instead).
QByteArrayList files();
// The program's own known-hosts file.
QByteArray ownFile();
// "host" for port 22, else "[host]:port" (an IPv6 host without brackets
// inside), as known_hosts names a server.
QByteArray pattern(const QString& host, int port);

// Where the SSH client really goes for a host as typed, after the user's
// ssh configuration (an alias's HostName and Port). `direct` is false when
// the client reaches it through a proxy (ProxyJump, ProxyCommand), where no
// key can be read from here: the client's own rule applies then.
struct Target {
    QString host;
    int port = 22;
    bool direct = true;
};
Target resolve(const QString& host, int port, TaskContext& ctx);

// Whether any of files() holds a key for the host and port. Blocks.
bool isKnown(const QString& host, int port, TaskContext& ctx);
// The key the server offers, preferring Ed25519, then ECDSA, then RSA (the
// order the client prefers). Throws when the server offers none.
Offered scan(const QString& host, int port, TaskContext& ctx);
// Appends the accepted key to the first of files() (created 0600).
void record(const Offered& key);
} // namespace HostKeys
