#include "servers/SftpTransport.h"

#include "base/Error.h"
#include "base/UniqueFd.h"
#include "files/DirectoryReader.h"
#include "servers/HostKeys.h"
#include "servers/RemoteListing.h"
#include "servers/RemoteSession.h"
#include "servers/RemoteTool.h"
#include "servers/SftpClient.h"
#include "tasks/TaskContext.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray cacheFolder() {
    const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
    if (xdg.startsWith('/'))
        return xdg;
    return qgetenv("HOME") + "/.cache";
}

// Missing base folders are made 0700, as the XDG base directory rules ask
// (FolderCreation gives the umask's modes). Failure shows when the folder
// itself cannot be made.
void makeParents(const QByteArray& path) {
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
}

// The ControlPath value for sockets in `folder`: ssh splits option values at
// spaces unless quoted, and expands "%" sequences, so a cache folder holding
// either would otherwise break every run.
QByteArray controlPath(const QByteArray& folder) {
    QByteArray quoted = "\"";
    for (char c : folder) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    return quoted + "/%C\"";
}

// The client's line for a status the server sent as SSH_FX_FAILURE, the one
// code protocol version 3 has for everything without a code of its own; the
// client prints its own text for the code, whatever server sent it. ssh ends
// its lines with CR LF.
bool isGenericFailure(const Error& error) {
    return error.isWexlo(1) && error.description().trimmed().endsWith(QLatin1String("\": Failure"));
}

// The client's line for a rename the server refused with the generic
// failure, as a server without the replacing rename refuses one onto a name
// that is there: the put before it in the script had ended well.
bool isRefusedRename(const Error& error) {
    return isGenericFailure(error) &&
           error.description().contains(QLatin1String("Couldn't rename file"));
}

QByteArray putThroughScript(const QByteArray& localPath, const QByteArray& temporary,
                            const QByteArray& path) {
    const QByteArray through = SftpTransport::quoted(temporary);
    return "put " + SftpTransport::quoted(localPath) + ' ' + through + "\nrename " + through + ' ' +
           SftpTransport::quoted(path) + '\n';
}

} // namespace

SftpTransport::SftpTransport(RemoteLogin login)
    : m_login(std::move(login)) {}

SftpTransport::SftpTransport(RemoteLogin login, std::unique_ptr<SftpClient> client)
    : m_login(std::move(login))
    , m_client(std::move(client)) {}

SftpTransport::~SftpTransport() = default;

std::unique_ptr<RemoteTransport> SftpTransport::batch() const {
    // The login is checked before it goes into the client's environment.
    m_login.validate();
    return std::unique_ptr<RemoteTransport>(
        new SftpTransport(m_login, std::make_unique<SftpClient>(arguments(), environment())));
}

void SftpTransport::checkLines(const QByteArray& script) {
    for (const QByteArray& line : script.split('\n'))
        if (!SftpClient::fitsLine(line))
            throw Error::wexlo(Error::lineBreakInPath,
                               QStringLiteral("The path is too long to be sent to the server "
                                              "safely."));
}

QByteArray SftpTransport::quoted(const QByteArray& path) {
    checkPath(path);
    // Inside double quotes OpenSSH's sftp takes glob characters literally by
    // itself; a backslash put before one would become part of the name. Only
    // the backslash and the quote need escaping.
    QByteArray out = "\"";
    for (char c : path) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

QByteArray SftpTransport::supportDirectory() {
    static std::once_flag once;
    static QByteArray folder;
    std::call_once(once, [] {
        folder = cacheFolder() + "/wexlo";
        makeParents(folder);
        // Control sockets let anyone who can reach them use the logged-in
        // connection: the folder is the owner's alone.
        if (::mkdir(folder.constData(), 0700) == 0)
            ::chmod(folder.constData(), 0700);
    });
    return folder;
}

QByteArray SftpTransport::askpass() {
    static std::once_flag once;
    static QByteArray path;
    std::call_once(once, [] {
        path = supportDirectory() + "/askpass.sh";
        // The script holds no secret: ssh runs it with the password in the
        // child's environment, so it never appears on a command line.
        QSaveFile file(QFile::decodeName(path));
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\nprintf '%s\\n' \"$WEXLO_PASSWORD\"\n");
            if (file.commit())
                ::chmod(path.constData(), 0700);
        }
    });
    return path;
}

void SftpTransport::endSharedConnections() {
    const UniqueFd folder(
        ::open(supportDirectory().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid())
        return;
    QList<QByteArray> names;
    try {
        names = readDirectoryNames(folder.get());
    } catch (const Error&) {
        return;
    }
    for (const QByteArray& name : names)
        if (name != "askpass.sh")
            ::unlinkat(folder.get(), name.constData(), 0);
}

QByteArrayList SftpTransport::arguments() const {
    // -oBatchMode=no must come before -b: "-b" alone turns batch mode on,
    // which forbids the password prompt that askpass answers.
    // Not "-q": it silences ssh entirely, so a refused login would read only
    // "Connection closed" and could not be told from a dropped connection.
    // Errors only, so "Permission denied" still reaches the error text.
    QByteArrayList args = {"-oLogLevel=ERROR", "-oBatchMode=no",
                           "-oStrictHostKeyChecking=accept-new", "-oConnectTimeout=10",
                           "-oNumberOfPasswordPrompts=1"};
    const QByteArray folder = supportDirectory();
    // ssh binds the master's socket under a temporary name: the folder, "/",
    // 40 hexadecimal digits, "." and 16 more characters. Where that does not
    // fit a socket address, ssh would fail every run, so the runs go without
    // a shared connection (each one logs in) instead.
    constexpr qsizetype socketPathMax = sizeof(sockaddr_un::sun_path) - 1;
    if (folder.size() + 58 <= socketPathMax)
        args << "-oControlMaster=auto"
             << "-oControlPath=" + controlPath(folder) << "-oControlPersist=120";
    else
        args << "-oControlMaster=no"
             << "-oControlPath=none";
    for (const QByteArray& line : qgetenv("WEXLO_SSH_OPTIONS").split('\n'))
        if (!line.isEmpty())
            args.append("-o" + line);
    // After the overrides above, which win as the first value given: the
    // program's own file first, where an accepted host key is recorded.
    QByteArray known;
    for (const QByteArray& file : HostKeys::files())
        known += (known.isEmpty() ? "\"" : " \"") + file + '"';
    args.append("-oUserKnownHostsFile=" + known);
    // At the default port the user's ~/.ssh/config decides, as it does for
    // ssh itself: a Host alias there may name another port, and "-P" would
    // override it. Nothing else here touches what the configuration sets
    // for the host (HostName, User, IdentityFile, ProxyJump, the agent).
    if (m_login.port != RemoteSession::defaultPort(RemoteSession::Proto::sftp))
        args << "-P" << QByteArray::number(m_login.port);
    args << "-b"
         << "-";
    const QByteArray host = m_login.host.toUtf8();
    args.append(m_login.user.isEmpty() ? host : m_login.user.toUtf8() + '@' + host);
    return args;
}

TaskContext::Environment SftpTransport::environment() const {
    return {
        {"SSH_ASKPASS", askpass()},
        {"SSH_ASKPASS_REQUIRE", "force"},
        {"WEXLO_PASSWORD", m_login.password.toUtf8()},
        {"DISPLAY", ":0"},
    };
}

QByteArray SftpTransport::run(const QByteArray& script, TaskContext& ctx) const {
    // The client reads each line into a fixed buffer and would take the
    // rest of a longer one for a command of its own.
    checkLines(script);
    if (m_client)
        return m_client->run(script, ctx);
    m_login.validate();
    return RemoteTool::run(ctx, "/usr/bin/sftp", "openssh-client", arguments(), environment(),
                           script);
}

QByteArray SftpTransport::connect(TaskContext& ctx) const {
    const QByteArray out = run("pwd\n", ctx);
    static const QByteArray marker = "Remote working directory: ";
    const qsizetype at = out.indexOf(marker);
    if (at < 0)
        return "/";
    const qsizetype from = at + marker.size();
    const qsizetype end = out.indexOf('\n', from);
    return RemoteListing::decodeClientEscapes(out.mid(from, end < 0 ? -1 : end - from));
}

QList<RemoteEntry> SftpTransport::list(const QByteArray& path, TaskContext& ctx) const {
    const QByteArray out = run("cd " + quoted(path) + "\nls -lan\n", ctx);
    QList<RemoteEntry> entries;
    for (RemoteEntry entry : RemoteListing::parse(out, QDateTime::currentDateTime())) {
        // The client shows unprintable bytes escaped; the server's bytes are
        // what later commands must send back.
        entry.name = RemoteListing::decodeClientEscapes(entry.name);
        if (RemoteListing::isSafeName(entry.name))
            entries.append(entry);
    }
    return entries;
}

void SftpTransport::get(const QByteArray& path, const QByteArray& localPath,
                        TaskContext& ctx) const {
    run("get " + quoted(path) + ' ' + quoted(localPath) + '\n', ctx);
}

void SftpTransport::getTree(const QByteArray& path, const QByteArray& localPath,
                            TaskContext& ctx) const {
    // The client fetches the files of a recursive get with the attributes
    // its folder listing brought: no lookup of each name and no stat of each
    // file before its open, two round trips a file fewer than a get each.
    run("get -r " + quoted(path) + ' ' + quoted(localPath) + '\n', ctx);
}

void SftpTransport::putTree(const QByteArray& localFolder, const QByteArray& path,
                            TaskContext& ctx) const {
    // A recursive put onto a folder that exists goes inside it under the
    // source's name; the source's "." has no name of its own, so the put
    // lands in the folder itself and merges there. No check of each target
    // name before its open either, a round trip a file fewer than a put each.
    run("put -r " + quoted(localFolder + "/.") + ' ' + quoted(path) + '\n', ctx);
}

void SftpTransport::getEach(const QList<FileCopy>& files, TaskContext& ctx,
                            const Done& done) const {
    if (m_client)
        eachLine(files, true, ctx, done);
    else
        RemoteTransport::getEach(files, ctx, done);
}

void SftpTransport::putEach(const QList<FileCopy>& files, TaskContext& ctx,
                            const Done& done) const {
    if (m_client)
        eachLine(files, false, ctx, done);
    else
        RemoteTransport::putEach(files, ctx, done);
}

void SftpTransport::eachLine(const QList<FileCopy>& files, bool get, TaskContext& ctx,
                             const Done& done) const {
    // Each line is checked before any is sent; one the client cannot carry
    // fails alone and is left out of the client's lines.
    QByteArrayList scripts;
    QList<qsizetype> sent;
    QList<std::optional<Error>> refusals(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        try {
            const QByteArray script =
                get ? "get " + quoted(files[i].path) + ' ' + quoted(files[i].localPath) + '\n'
                : files[i].temporary.isEmpty()
                    ? "put " + quoted(files[i].localPath) + ' ' + quoted(files[i].path) + '\n'
                    : putThroughScript(files[i].localPath, files[i].temporary, files[i].path);
            checkLines(script);
            scripts.append(script);
            sent.append(i);
        } catch (const Error& e) {
            refusals[i] = e;
        }
    }
    qsizetype reported = 0;
    const auto reportRefusalsBefore = [&](qsizetype index) {
        for (; reported < index; ++reported)
            if (refusals[reported])
                done(reported, &*refusals[reported]);
    };
    m_client->runEach(scripts, ctx, [&](qsizetype i, const Error* error) {
        reportRefusalsBefore(sent[i]);
        reported = sent[i] + 1;
        const FileCopy& file = files[sent[i]];
        if (!get && !file.temporary.isEmpty())
            reportReplace(sent[i], error, file.temporary, file.path, ctx, done);
        else
            done(sent[i], error);
    });
    reportRefusalsBefore(files.size());
}

void SftpTransport::put(const QByteArray& localPath, const QByteArray& path,
                        TaskContext& ctx) const {
    // The client puts a file onto a folder's name inside that folder; a
    // file never merges into a folder.
    if (isFolderQuietly(path, ctx))
        throw Error::posix(EISDIR, QString::fromUtf8(path));
    run("put " + quoted(localPath) + ' ' + quoted(path) + '\n', ctx);
}

void SftpTransport::putThrough(const QByteArray& localPath, const QByteArray& temporary,
                               const QByteArray& path, TaskContext& ctx) const {
    // One script: the rename follows the put without a wait of ours.
    try {
        run(putThroughScript(localPath, temporary, path), ctx);
    } catch (const Error& e) {
        if (!isRefusedRename(e))
            throw;
        replaceAfter(e, temporary, path, ctx);
    }
}

void SftpTransport::rename(const QByteArray& from, const QByteArray& to, TaskContext& ctx) const {
    run("rename " + quoted(from) + ' ' + quoted(to) + '\n', ctx);
}

// The client's rename replaces through the server's posix-rename extension;
// without it the plain SFTP rename refuses a name that is there.
bool SftpTransport::refusedAsTaken(const Error& error) const {
    return isRefusedRename(error);
}

void SftpTransport::reportReplace(qsizetype index, const Error* error, const QByteArray& from,
                                  const QByteArray& to, TaskContext& ctx, const Done& done) const {
    if (!error || !isRefusedRename(*error)) {
        done(index, error);
        return;
    }
    try {
        replaceAfter(*error, from, to, ctx);
    } catch (const Error& again) {
        done(index, &again);
        return;
    }
    done(index, nullptr);
}

void SftpTransport::replaceEach(const QList<Move>& moves, TaskContext& ctx,
                                const Done& done) const {
    if (!m_client) {
        RemoteTransport::replaceEach(moves, ctx, done);
        return;
    }
    // A line too long for the client refuses them all before any is sent.
    QByteArrayList scripts;
    for (const Move& move : moves) {
        scripts.append("rename " + quoted(move.from) + ' ' + quoted(move.to) + '\n');
        checkLines(scripts.last());
    }
    m_client->runEach(scripts, ctx, [&](qsizetype i, const Error* error) {
        reportReplace(i, error, moves[i].from, moves[i].to, ctx, done);
    });
}

void SftpTransport::removeQuietly(const QList<QByteArray>& paths, TaskContext& ctx) const {
    // A "-" keeps the client going past each one that is not there.
    QByteArray script;
    for (const QByteArray& path : paths)
        script += "-rm " + quoted(path) + '\n';
    if (!script.isEmpty())
        run(script, ctx);
}

void SftpTransport::removeFile(const QByteArray& path, TaskContext& ctx) const {
    run("rm " + quoted(path) + '\n', ctx);
}

void SftpTransport::removeFolder(const QByteArray& path, TaskContext& ctx) const {
    run("rmdir " + quoted(path) + '\n', ctx);
}

void SftpTransport::makeFolder(const QByteArray& path, TaskContext& ctx) const {
    try {
        run("mkdir " + quoted(path) + '\n', ctx);
    } catch (const Error& e) {
        // OpenSSH's server sends an existing name (folder or file) as the
        // generic failure, as it does a full disk or a read-only file system:
        // only a folder found there afterwards was already there.
        if (!isGenericFailure(e) || !isFolder(path, ctx))
            throw;
        throw folderExists(path);
    }
}

bool SftpTransport::isFolder(const QByteArray& path, TaskContext& ctx) const {
    // The client's cd looks at what the path is and refuses anything but a
    // folder.
    try {
        run("cd " + quoted(path) + '\n', ctx);
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool SftpTransport::isFolderQuietly(const QByteArray& path, TaskContext& ctx) const {
    // A "-" before a command keeps the client running when it fails, so the
    // batch's client goes on; where the cd went tells whether it worked.
    const QByteArray out = run("cd \"/\"\n-cd " + quoted(path) + "\npwd\n", ctx);
    static const QByteArray marker = "Remote working directory: ";
    const qsizetype at = out.lastIndexOf(marker);
    if (at < 0)
        return false;
    const qsizetype from = at + marker.size();
    const qsizetype end = out.indexOf('\n', from);
    const QByteArray folder = out.mid(from, end < 0 ? -1 : end - from).trimmed();
    return folder != "/" || path == "/";
}
