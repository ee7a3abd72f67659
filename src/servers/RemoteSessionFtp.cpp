// The FTP transport: curl, one run per operation, the login on standard input.
#include "servers/RemoteSession.h"

#include "servers/RemoteTool.h"
#include "tasks/TaskContext.h"

namespace {

QByteArray configEscaped(const QString& text) {
    QByteArray out = text.toUtf8();
    out.replace('\\', "\\\\");
    out.replace('"', "\\\"");
    return out;
}

} // namespace

QByteArray RemoteSession::ftpURL(const QByteArray& path, bool directory) const {
    // The path reaches the server in CWD/RETR/STOR commands once curl has
    // decoded it, so it is checked like any other path we send.
    checkPath(path);
    QByteArrayList segments;
    for (const QByteArray& segment : path.split('/'))
        if (!segment.isEmpty())
            segments.append(segment.toPercentEncoding());
    QByteArray url =
        "ftp://" + m_host.toUtf8() + ':' + QByteArray::number(m_port) + '/' + segments.join('/');
    if (directory && !url.endsWith('/'))
        url += '/';
    return url;
}

QByteArray RemoteSession::ftpPath(const QByteArray& path) {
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

QByteArray RemoteSession::curl(const QByteArrayList& arguments, TaskContext& ctx) const {
    validateLogin();
    const QString name = m_user.isEmpty() ? QStringLiteral("anonymous") : m_user;
    // validateLogin refuses line breaks in the password, so this stays one
    // configuration line whatever the password holds.
    const QByteArray config =
        "user = \"" + configEscaped(name) + ':' + configEscaped(m_password) + "\"\n";
    // --globoff: curl would otherwise read brackets and braces in the URL and
    // in an upload's file name as its own patterns, so such names failed.
    QByteArrayList args = {"-sS", "--globoff", "--connect-timeout", "10", "-K", "-"};
    args += arguments;
    return RemoteTool::run(ctx, "/usr/bin/curl", "curl", args, {}, config);
}

void RemoteSession::ftpCommands(const QByteArrayList& commands, TaskContext& ctx) const {
    QByteArrayList args;
    for (const QByteArray& command : commands)
        args << "-Q" << command;
    args << "--list-only"
         << "-o"
         << "/dev/null" << ftpURL("/", true);
    curl(args, ctx);
}
