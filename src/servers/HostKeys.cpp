/*
 * Looks up, fetches and stores SSH host keys by running OpenSSH's own tools and reading their
 * output. A name can be resolved to the host and port ssh would really use, looked up in the
 * known_hosts files, and, if absent, scanned for a key whose finished line is then appended.
 * Lookup and recording share the same file list and the same host pattern, so a recorded key is
 * found again next time.
 */
#include "servers/HostKeys.h"

#include "base/Error.h"
#include "servers/RemoteTool.h"
#include "servers/SftpTransport.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace HostKeys {
namespace {
// Turns "[::1]" into "::1", so the tools get the plain address and pattern() can add brackets of
// its own without doubling them.
QByteArray bareHost(const QString& host) {
    QByteArray bare = host.toUtf8();
    if (bare.startsWith('[') && bare.endsWith(']'))
        bare = bare.mid(1, bare.size() - 2);
    return bare;
}

// The client's preference among the key types a server may offer.
int rank(const QByteArray& type) {
    if (type == "ssh-ed25519")
        return 0;
    if (type.startsWith("ecdsa-sha2-"))
        return 1;
    if (type == "rsa-sha2-512" || type == "rsa-sha2-256" || type == "ssh-rsa")
        return 2;
    return 3;
}
} // namespace

QByteArray ownFile() {
    return SftpTransport::supportDirectory() + "/known_hosts";
}

// WEXLO_SSH_OPTIONS holds one option per line. The first UserKnownHostsFile line replaces the
// default files altogether. Order matters: record() writes to the first file, while isKnown()
// searches them all.
QByteArrayList files() {
    for (const QByteArray& line : qgetenv("WEXLO_SSH_OPTIONS").split('\n')) {
        static const QByteArray option = "UserKnownHostsFile=";
        if (line.startsWith(option)) {
            QByteArrayList named;
            for (const QByteArray& file : line.mid(option.size()).split(' '))
                if (!file.isEmpty())
                    named << file;
            // May be empty when the option names no file; isKnown() then finds nothing and
            // record() fails with ENOENT.
            return named;
        }
    }
    return {ownFile(), QFile::encodeName(QDir::homePath()) + "/.ssh/known_hosts"};
}

// The form known_hosts uses: "nas" on port 22 stays "nas", on port 2222 it becomes "[nas]:2222".
QByteArray pattern(const QString& host, int port) {
    const QByteArray bare = bareHost(host);
    return port == 22 ? bare : '[' + bare + "]:" + QByteArray::number(port);
}

// `ssh -G` prints the settings it would use, one "key value" pair per line, without connecting.
Target resolve(const QString& host, int port, TaskContext& ctx) {
    QByteArrayList args = {"-G", "-p", QByteArray::number(port)};
    for (const QByteArray& line : qgetenv("WEXLO_SSH_OPTIONS").split('\n'))
        if (!line.isEmpty())
            args << "-o" + line;
    // "--" ends the options, so the host cannot be read as one.
    args << "--" << bareHost(host);
    // Host and port keep the given values unless ssh prints others.
    Target target{host, port, true};
    const QByteArray out = RemoteTool::run(ctx, "/usr/bin/ssh", "openssh-client", args, {}, {});
    for (const QByteArray& line : out.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space < 0)
            continue;
        const QByteArray key = line.left(space);
        // Split at the first blank only, so a proxycommand keeps its whole command line as the
        // value.
        const QByteArray value = line.mid(space + 1).trimmed();
        // `direct` is cleared when a proxy stands in between, and also for a hostkeyalias, since
        // ssh then files the key under the alias instead of host and port.
        if (key == "hostname")
            target.host = QString::fromUtf8(value);
        else if (key == "port")
            target.port = value.toInt();
        else if ((key == "proxyjump" || key == "proxycommand") && value != "none")
            target.direct = false;
        else if (key == "hostkeyalias")
            target.direct = false;
    }
    return target;
}

bool isKnown(const QString& host, int port, TaskContext& ctx) {
    for (const QByteArray& file : files()) {
        if (::access(file.constData(), R_OK) != 0)
            continue;
        try {
            // Exit 0 when found, 1 when not.
            RemoteTool::run(ctx, "/usr/bin/ssh-keygen", "openssh-client",
                            {"-F", pattern(host, port), "-f", file}, {}, {});
            return true;
        } catch (const Error& e) {
            // A cancelled run must not pass for "not known", whatever code it ended with.
            if (ctx.isCancelled())
                throw;
            // Only the tool's own exit status 1 moves on to the next file; any other failure goes
            // to the caller, so it is not mistaken for an unknown host.
            if (e.domain() != Error::wexloDomain || e.code() != 1)
                throw;
        }
    }
    return false;
}

Offered scan(const QString& host, int port, TaskContext& ctx) {
    const QByteArray out = RemoteTool::run(ctx, "/usr/bin/ssh-keyscan", "openssh-client",
                                           {"-T", "10", "-p", QByteArray::number(port), "-t",
                                            "ed25519,ecdsa,rsa", "--", bareHost(host)},
                                           {}, {});
    QByteArray best;
    // One worse than the lowest rank, so even an unlisted key type beats having none. The strict
    // comparison below keeps the first of several keys of equal rank.
    int bestRank = 4;
    for (const QByteArray& line : out.split('\n')) {
        const QByteArrayList fields = line.trimmed().split(' ');
        // Skips comment lines and anything without the three fields host, type and key.
        if (line.startsWith('#') || fields.size() < 3)
            continue;
        const int r = rank(fields[1]);
        if (r < bestRank) {
            bestRank = r;
            best = fields[0] + ' ' + fields[1] + ' ' + fields[2];
        }
    }
    if (best.isEmpty())
        throw Error::wexlo(Error::noHostKey, QStringLiteral("The server offered no SSH host key."));
    // "256 SHA256:… host (ED25519)"
    const QByteArrayList parts = RemoteTool::run(ctx, "/usr/bin/ssh-keygen", "openssh-client",
                                                 {"-E", "sha256", "-l", "-f", "-"}, {}, best + '\n')
                                     .trimmed()
                                     .split(' ');
    if (parts.size() < 3)
        throw Error::wexlo(Error::noHostKey,
                           QStringLiteral("The server's SSH host key could not be read."));
    Offered key;
    // The type is taken from the last field, because the comment before it may contain blanks.
    key.fingerprint = QString::fromLatin1(parts[1]);
    key.type = QString::fromLatin1(parts.last()).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    // Recorded under exactly the name the client looks up.
    key.line = pattern(host, port) + ' ' + best.mid(best.indexOf(' ') + 1) + '\n';
    return key;
}

void record(const Offered& key) {
    const QByteArrayList known = files();
    if (known.isEmpty())
        throw Error::posix(ENOENT, QStringLiteral("known_hosts"));
    // O_APPEND leaves existing entries alone, and O_NOFOLLOW makes the open fail if the file
    // itself is a symbolic link. A new file is readable and writable by its owner only; its folder
    // has to exist already.
    const int fd = ::open(known.first().constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error::posix(errno, QString::fromUtf8(known.first()));
    const qsizetype written = ::write(fd, key.line.constData(), size_t(key.line.size()));
    // Saved at once, because close() may change errno.
    const int saved = errno;
    ::close(fd);
    if (written != key.line.size())
        throw Error::posix(saved, QString::fromUtf8(known.first()));
}
} // namespace HostKeys
