// The SFTP transport: OpenSSH's sftp in batch mode, one run per operation.
#include "servers/RemoteSession.h"

#include "servers/RemoteTool.h"
#include "tasks/TaskContext.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <sys/stat.h>
#include <sys/un.h>

namespace {

QByteArray cacheFolder() {
    const QByteArray xdg = qgetenv("XDG_CACHE_HOME");
    if (xdg.startsWith('/'))
        return xdg;
    return qgetenv("HOME") + "/.cache";
}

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

} // namespace

QByteArray RemoteSession::supportDirectory() {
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

QByteArray RemoteSession::askpass() {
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

QByteArrayList RemoteSession::sftpArguments() const {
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
    args << "-P" << QByteArray::number(m_port) << "-b"
         << "-";
    args.append(m_user.isEmpty() ? m_host.toUtf8() : m_user.toUtf8() + '@' + m_host.toUtf8());
    return args;
}

QByteArray RemoteSession::sftp(const QByteArray& script, TaskContext& ctx) const {
    validateLogin();
    const TaskContext::Environment environment = {
        {"SSH_ASKPASS", askpass()},
        {"SSH_ASKPASS_REQUIRE", "force"},
        {"WEXLO_PASSWORD", m_password.toUtf8()},
        {"DISPLAY", ":0"},
    };
    return RemoteTool::run(ctx, "/usr/bin/sftp", "openssh-client", sftpArguments(), environment,
                           script);
}
