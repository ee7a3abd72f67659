#include "servers/FtpTransport.h"

#include "base/Error.h"
#include "base/PathNames.h"
#include "servers/RemoteListing.h"
#include "servers/RemoteTool.h"
#include "tasks/TaskContext.h"

#include <QDateTime>

namespace {

QByteArray configEscaped(const QString& text) {
    QByteArray out = text.toUtf8();
    out.replace('\\', "\\\\");
    out.replace('"', "\\\"");
    return out;
}

// curl's exit status for a command of -Q the server refused; curl prints only
// the reply's number ("QUOT command failed with 550"), not its text.
constexpr int curlQuoteError = 21;

// The replies a server may give for a name that is there: FTP has no code of
// its own for it. Most servers answer 550, as for a missing parent or a
// refusal; a few answer 521.
bool isNameTakenReply(const Error& error) {
    if (!error.isWexlo(curlQuoteError))
        return false;
    const QString text = error.description();
    return text.contains(QLatin1String("QUOT command failed with 550")) ||
           text.contains(QLatin1String("QUOT command failed with 521"));
}

} // namespace

FtpTransport::FtpTransport(RemoteLogin login)
    : m_login(std::move(login)) {}

QByteArray FtpTransport::url(const QByteArray& path, bool directory) const {
    // The path reaches the server in CWD/RETR/STOR commands once curl has
    // decoded it, so it is checked like any other path we send.
    checkPath(path);
    QByteArrayList segments;
    for (const QByteArray& segment : path.split('/'))
        if (!segment.isEmpty())
            segments.append(segment.toPercentEncoding());
    QByteArray out = "ftp://" + m_login.host.toUtf8() + ':' + QByteArray::number(m_login.port) +
                     '/' + segments.join('/');
    if (directory && !out.endsWith('/'))
        out += '/';
    return out;
}

QByteArray FtpTransport::commandPath(const QByteArray& path) {
    checkPath(path);
    qsizetype from = 0;
    qsizetype to = path.size();
    while (from < to && path[from] == '/')
        ++from;
    while (to > from && path[to - 1] == '/')
        --to;
    const QByteArray stripped = path.mid(from, to - from);
    return stripped.isEmpty() ? QByteArray(".") : stripped;
}

QByteArray FtpTransport::curl(const QByteArrayList& arguments, TaskContext& ctx) const {
    m_login.validate();
    const QString name = m_login.user.isEmpty() ? QStringLiteral("anonymous") : m_login.user;
    // validate refuses line breaks in the password, so this stays one
    // configuration line whatever the password holds.
    const QByteArray config =
        "user = \"" + configEscaped(name) + ':' + configEscaped(m_login.password) + "\"\n";
    // --globoff: curl would otherwise read brackets and braces in the URL and
    // in an upload's file name as its own patterns, so such names failed.
    QByteArrayList args = {"-sS", "--globoff", "--connect-timeout", "10", "-K", "-"};
    args += arguments;
    return RemoteTool::run(ctx, "/usr/bin/curl", "curl", args, {}, config);
}

void FtpTransport::commands(const QByteArrayList& commands, TaskContext& ctx) const {
    QByteArrayList args;
    for (const QByteArray& command : commands)
        args << "-Q" << command;
    args << "--list-only"
         << "-o"
         << "/dev/null" << url("/", true);
    curl(args, ctx);
}

QByteArray FtpTransport::connect(TaskContext& ctx) const {
    curl({url("/", true)}, ctx);
    return "/";
}

QList<RemoteEntry> FtpTransport::list(const QByteArray& path, TaskContext& ctx) const {
    // The parser drops every name that could not be one local component.
    return RemoteListing::parse(curl({url(path, true)}, ctx), QDateTime::currentDateTime());
}

void FtpTransport::get(const QByteArray& path, const QByteArray& localPath,
                       TaskContext& ctx) const {
    curl({"-o", localPath, url(path, false)}, ctx);
}

void FtpTransport::put(const QByteArray& localPath, const QByteArray& path,
                       TaskContext& ctx) const {
    curl({"-T", localPath, url(path, false)}, ctx);
}

void FtpTransport::putThrough(const QByteArray& localPath, const QByteArray& temporary,
                              const QByteArray& path, TaskContext& ctx) const {
    // One login for both: curl sends the commands after "-" once the upload
    // has ended well (never after a failed or cut one), in the folder the
    // upload went to, where both names lie.
    checkPath(path);
    const QByteArray from = PathNames::lastComponent(temporary);
    const QByteArray to = PathNames::lastComponent(path);
    try {
        curl({"-T", localPath, "-Q", "-RNFR " + from, "-Q", "-RNTO " + to, url(temporary, false)},
             ctx);
    } catch (const Error& e) {
        // A refused rename comes only after a whole upload.
        if (!e.isWexlo(curlQuoteError))
            throw;
        replace(temporary, path, ctx);
    }
}

void FtpTransport::rename(const QByteArray& from, const QByteArray& to, TaskContext& ctx) const {
    commands({"RNFR " + commandPath(from), "RNTO " + commandPath(to)}, ctx);
}

// Some servers refuse to rename onto a name that is there.
bool FtpTransport::refusedAsTaken(const Error& error) const {
    return isNameTakenReply(error);
}

void FtpTransport::removeQuietly(const QList<QByteArray>& paths, TaskContext& ctx) const {
    // A "*" lets curl go on past each one the server refuses.
    QByteArrayList deletions;
    for (const QByteArray& path : paths)
        deletions.append("*DELE " + commandPath(path));
    if (!deletions.isEmpty())
        commands(deletions, ctx);
}

void FtpTransport::removeFile(const QByteArray& path, TaskContext& ctx) const {
    commands({"DELE " + commandPath(path)}, ctx);
}

void FtpTransport::removeFolder(const QByteArray& path, TaskContext& ctx) const {
    commands({"RMD " + commandPath(path)}, ctx);
}

void FtpTransport::makeFolder(const QByteArray& path, TaskContext& ctx) const {
    try {
        commands({"MKD " + commandPath(path)}, ctx);
    } catch (const Error& e) {
        // The reply also means "no permission" or "no parent": only a folder
        // found there afterwards was already there.
        if (!isNameTakenReply(e) || !isFolder(path, ctx))
            throw;
        throw folderExists(path);
    }
}

bool FtpTransport::isFolder(const QByteArray& path, TaskContext& ctx) const {
    // With -I curl changes into each folder of a folder URL and transfers
    // nothing: it succeeds exactly when the server lets it into the folder.
    try {
        curl({"-I", url(path, true)}, ctx);
        return true;
    } catch (const Error&) {
        return false;
    }
}
